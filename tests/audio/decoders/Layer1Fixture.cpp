#include "Layer1Fixture.h"

#include <cmath>
#include <cstdint>

namespace velmora::test {

namespace {

constexpr int kRate = 48000;
constexpr int kFrameBits = 384 * 8; // 12 * 384000 / 48000 slots of 4 bytes: no padding
constexpr int kAllocation = 14;     // 15-bit samples
constexpr int kScaleFactorOne = 3;  // scale factor 2^(1 - 3/3) = 1.0

class BitWriter
{
public:
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A zero byte is appended whenever the bit count reaches a byte boundary, so each byte
            // exists before any of its bits is set.
            if (count_ % 8 == 0) {
                bytes_.append('\0');
            }
            if ((value >> i) & 1) {
                // Bits fill from the high end, so the third bit of a byte (count_ % 8 == 2) ORs in
                // 0x20.
                bytes_[bytes_.size() - 1] = char(bytes_.back() | (0x80 >> (count_ % 8)));
            }
            ++count_;
        }
    }
    int count() const { return count_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    int count_ = 0;
};

} // namespace

QByteArray mpeg1Layer1Tone(double frequencyHz, double seconds, double amplitude)
{
    // Subband k covers k..k+1 times rate/64; in an odd subband frequencies run backwards.
    const double bandWidth = kRate / 64.0;
    // For 1000 Hz: bandWidth is 750, so subband is 1, which is odd, and offset is 2 * 750 - 1000 =
    // 500 Hz.
    const int subband = int(frequencyHz / bandWidth);
    const double offset = subband % 2 == 0 ? frequencyHz - subband * bandWidth
                                           : (subband + 1) * bandWidth - frequencyHz;
    const double subbandRate = kRate / 32.0;
    // For 2.5 s: 2.5 * 48000 / 384 = 312.5, which rounds up to 313 frames.
    const int frames = int(std::ceil(seconds * kRate / 384));
    // With full = 16383, codes run from 0 for -1.0 to 32766 for +1.0, which fits the 15-bit field
    // written below.
    const int full = (1 << kAllocation) - 1; // codes 0..2*full; full is zero

    QByteArray stream;
    int64_t t = 0;
    for (int frame = 0; frame < frames; ++frame) {
        BitWriter out;
        out.put(0xfff, 12); // sync
        out.put(1, 1);      // MPEG-1
        out.put(3, 2);      // Layer I
        out.put(1, 1);      // no CRC
        out.put(12, 4);     // 384 kbit/s
        out.put(1, 2);      // 48 kHz
        out.put(0, 2);      // no padding, private bit
        out.put(0, 2);      // stereo
        out.put(0, 6);      // mode extension, copyright, original, emphasis
        for (int band = 0; band < 32; ++band) {
            for (int channel = 0; channel < 2; ++channel) {
                out.put(band == subband ? kAllocation : 0, 4);
            }
        }
        for (int channel = 0; channel < 2; ++channel) {
            out.put(kScaleFactorOne, 6);
        }
        // t is not reset per frame, so the cosine's phase carries on across frame boundaries.
        for (int sample = 0; sample < 12; ++sample, ++t) {
            const double x = amplitude * std::cos(2 * M_PI * offset * double(t) / subbandRate);
            const long code = std::lround(x * full) + full;
            for (int channel = 0; channel < 2; ++channel) {
                out.put(uint32_t(code), kAllocation + 1);
            }
        }
        // The header, allocations, scale factors and samples take 32 + 256 + 12 + 360 = 660 bits,
        // so every frame is padded to exactly kFrameBits.
        while (out.count() < kFrameBits) {
            out.put(0, 1); // ancillary data
        }
        stream += out.bytes();
    }
    return stream;
}

} // namespace velmora::test
