#include "ModuleFixture.h"

#include <cmath>

namespace velmora::test {

namespace {

constexpr int kCycle = 32; // samples in one cycle of the sine

void put16be(QByteArray& b, int at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

void put16le(QByteArray& b, int at, int v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

void put32le(QByteArray& b, int at, int v)
{
    put16le(b, at, v & 0xffff);
    put16le(b, at + 2, v >> 16);
}

void putText(QByteArray& b, int at, const char* text)
{
    for (int i = 0; text[i]; ++i) {
        b[at + i] = text[i];
    }
}

signed char sineSample(int i)
{
    return static_cast<signed char>(std::lround(100 * std::sin(2 * M_PI * i / kCycle)));
}

} // namespace

double protrackerToneHz()
{
    return 3546895.0 / 254 / kCycle;
}

double screamTrackerToneHz()
{
    return 8363.0 * std::pow(2.0, 9.0 / 12.0) / kCycle;
}

QByteArray protrackerModule(int rows)
{
    QByteArray m(1084 + 1024, '\0');
    putText(m, 0, "velmora");
    // Sample 1: 16 words, full volume, looped whole.
    const int s1 = 20;
    putText(m, s1, "sine");
    put16be(m, s1 + 22, kCycle / 2);
    m[s1 + 25] = 64;
    put16be(m, s1 + 26, 0);
    put16be(m, s1 + 28, kCycle / 2);
    for (int s = 1; s < 31; ++s) {
        put16be(m, 20 + s * 30 + 28, 1); // unused samples: loop length 1 word, as trackers write
    }
    m[950] = 1;   // one position in the song
    m[951] = 127; // restart byte
    m[952] = 0;   // position 0 plays pattern 0
    putText(m, 1080, "M.K.");
    // Pattern 0, row 0, channel 0: sample 1 at period 254. A cell packs the sample number's
    // high nibble with the period's top bits, then the period, then the low nibble with
    // the effect, then the effect's parameter.
    const int p = 1084;
    const int period = 254;
    const int sampleNumber = 1;
    m[p] = char((sampleNumber & 0xf0) | (period >> 8));
    m[p + 1] = char(period & 0xff);
    m[p + 2] = char((sampleNumber & 0x0f) << 4);
    // Row rows-1, channel 1: pattern break (D00) ends the song there.
    const int brk = p + (rows - 1) * 16 + 4;
    m[brk + 2] = 0x0d;
    m[brk + 3] = 0;
    QByteArray sample;
    for (int i = 0; i < kCycle; ++i) {
        sample.append(char(sineSample(i)));
    }
    return m + sample;
}

QByteArray screamTrackerModule(int rows)
{
    // Header (0x60), orders (2), instrument pointer (2), pattern pointer (2), padded to
    // 0x70; instrument at 0x70 (0x50 bytes); pattern at 0xC0; sample data after it.
    QByteArray m(0x70, '\0');
    putText(m, 0, "velmora");
    m[0x1c] = 0x1a;
    m[0x1d] = 16;        // module type: S3M
    put16le(m, 0x20, 2); // orders
    put16le(m, 0x22, 1); // instruments
    put16le(m, 0x24, 1); // patterns
    put16le(m, 0x28, 0x1320);
    put16le(m, 0x2a, 2); // unsigned samples
    putText(m, 0x2c, "SCRM");
    m[0x30] = 64;         // global volume
    m[0x31] = 6;          // speed
    m[0x32] = char(125);  // tempo
    m[0x33] = char(0xb0); // stereo, master volume 48
    for (int c = 0; c < 32; ++c) {
        m[0x40 + c] = char(c < 4 ? (c % 2 ? 8 + c : c) : 255);
    }
    m[0x60] = 0;         // order 0: pattern 0
    m[0x61] = char(255); // end of song
    put16le(m, 0x62, 0x70 / 16);
    put16le(m, 0x64, 0xc0 / 16);

    QByteArray ins(0x50, '\0');
    ins[0] = 1; // sample
    putText(ins, 1, "sine.raw");
    put32le(ins, 0x10, kCycle); // length
    put32le(ins, 0x14, 0);      // loop begin
    put32le(ins, 0x18, kCycle); // loop end
    ins[0x1c] = 64;             // volume
    ins[0x1f] = 1;              // looped
    put32le(ins, 0x20, 8363);   // C-4 speed
    putText(ins, 0x30, "sine");
    putText(ins, 0x4c, "SCRS");

    QByteArray pattern(2, '\0');
    for (int row = 0; row < 64; ++row) {
        if (row == 0) {
            pattern.append(char(0x20 | 0)); // channel 0: note and instrument
            pattern.append(char(0x49));     // octave 4, note A
            pattern.append(char(1));
        }
        if (row == rows - 1) {
            pattern.append(char(0x80 | 1)); // channel 1: command
            pattern.append(char(3));        // C: pattern break
            pattern.append(char(0));
        }
        pattern.append(char(0)); // end of row
    }
    put16le(pattern, 0, pattern.size());
    while ((0xc0 + pattern.size()) % 16) {
        pattern.append(char(0));
    }
    const int sampleAt = 0xc0 + pattern.size();
    ins[0x0d] = char((sampleAt / 16) >> 16);
    put16le(ins, 0x0e, (sampleAt / 16) & 0xffff);

    m += ins;
    m += pattern;
    for (int i = 0; i < kCycle; ++i) {
        m.append(char(sineSample(i) + 128));
    }
    return m;
}

} // namespace velmora::test
