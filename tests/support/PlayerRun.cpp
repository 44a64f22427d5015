/*
 * Drives one end-to-end run of the player and reads what it left behind. The constructor points
 * the program's audio output at a wav file. heard() reloads that wav, finds loud stretches and
 * splits them at pitch changes into Heard tones; waitForTones polls it until enough tones have
 * ended. setting() and the stats readers open settings.ini and stats.db in the copied program
 * folder.
 */
#include "PlayerRun.h"

#include "Tools.h"
#include "settings/SettingsStore.h"
#include "stats/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace velmora::test {

PlayerRun::PlayerRun()
{
    QDir().mkpath(musicFolder());
    wav_ = runner_.homeFolder() + "/heard.wav";
    // This must be set before start(), which hands the environment to the process.
    runner_.setEnvironment("VELMORA_AUDIO_OUTPUT", "wav:" + wav_);
}

QString PlayerRun::addTone(const QString& name, double frequency, double seconds)
{
    const QString path = musicFolder() + "/" + name;
    makeTone(path, frequency, seconds);
    return path;
}

QString PlayerRun::addFile(const QString& name, const QByteArray& bytes)
{
    const QString path = musicFolder() + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
    }
    return path;
}

void PlayerRun::writeSettings(const QStringList& lines)
{
    QFile f(dataFolder() + "settings.ini");
    if (f.open(QIODevice::WriteOnly)) {
        f.write("[Settings]\r\n");
        for (const QString& line : lines) {
            f.write(line.toUtf8() + "\r\n");
        }
    }
}

std::vector<Heard> PlayerRun::heard() const
{
    std::vector<Heard> tones;
    Pcm pcm;
    // A missing or unreadable recording gives no tones rather than an error.
    if (!readWav(wav_, pcm) || pcm.rate <= 0) {
        return tones;
    }
    const std::vector<double> mono = extract(pcm);
    auto frequency = [&](int64_t first, int64_t count) {
        const std::vector<double> part(mono.begin() + first, mono.begin() + first + count);
        return dominantFrequency(part, pcm.rate);
    };
    // The tolerance is relative to the larger value: 400 and 410 differ by 10, which is under 0.03
    // * 410 = 12.3, so they count as the same pitch.
    auto differ = [](double a, double b) { return std::abs(a - b) > 0.03 * std::max(a, b); };
    // Tracks joined with no gap make one loud stretch: it is cut where the pitch changes to
    // another that then holds (a window across the join is neither), half a hop before the
    // first window wholly in the new pitch.
    constexpr int64_t kWindow = 1024;
    constexpr int64_t kHop = 512;
    for (const Segment& s : loudSegments(mono)) {
        std::vector<int64_t> cuts{s.first};
        double current = 0;
        // Two windows must fit, so that the look-ahead window at at + kHop stays inside the
        // segment.
        for (int64_t at = s.first; at + 2 * kWindow <= s.first + s.count; at += kHop) {
            const double f = frequency(at, kWindow);
            if (current == 0) {
                current = f;
            } else if (differ(f, current) && !differ(f, frequency(at + kHop, kWindow))) {
                // Cuts never go below the one before; a change found at window start 4096 cuts at
                // 3840.
                cuts.push_back(std::max(cuts.back(), at - kHop / 2));
                current = f;
            }
        }
        cuts.push_back(s.first + s.count);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const int64_t count = cuts[i + 1] - cuts[i];
            // Each piece's frequency is measured over the whole piece; its start and length are
            // converted from frames to seconds.
            tones.push_back(
                {double(cuts[i]) / pcm.rate, double(count) / pcm.rate, frequency(cuts[i], count)});
        }
    }
    return tones;
}

double PlayerRun::recordedSeconds() const
{
    Pcm pcm;
    return readWav(wav_, pcm) && pcm.rate > 0 ? double(pcm.frames()) / pcm.rate : 0.0;
}

bool PlayerRun::waitForTones(int count, int timeoutMs)
{
    return runner_.waitFor(
        [&] {
            // Every poll of waitFor reloads and re-analyses the whole wav.
            const std::vector<Heard> tones = heard();
            // The last tone counts once a quarter second of quiet follows it.
            return int(tones.size()) >= count &&
                   recordedSeconds() >
                       tones[size_t(count - 1)].start + tones[size_t(count - 1)].seconds + 0.25;
        },
        timeoutMs);
}

bool PlayerRun::stop()
{
    // waitForExit gives no value on a timeout or a crash; that compares unequal to 0, so those
    // cases also return false.
    return runner_.sendSignal(SIGTERM) && runner_.waitForExit() == 0;
}

QString PlayerRun::setting(const QString& key) const
{
    const SettingsStore settings(dataFolder() + "settings.ini");
    return settings.readString(key, QString());
}

std::optional<StatsRow> PlayerRun::stats(const QString& fileName) const
{
    sqlite::Database db;
    if (!db.open(dataFolder() + "stats.db")) {
        return std::nullopt;
    }
    auto s = db.prepare("select START, FINISH from FILES where FILENAME = ?;");
    // A missing row gives no value, just like a failed prepare or bind.
    if (!s.isValid() || !s.bind(1, fileName) || s.step() != sqlite::Statement::Step::Row) {
        return std::nullopt;
    }
    return StatsRow{s.columnInt64(0), s.columnInt64(1)};
}

qint64 PlayerRun::statsRowCount() const
{
    sqlite::Database db;
    if (!db.open(dataFolder() + "stats.db")) {
        return -1;
    }
    auto s = db.prepare("select count(*) from FILES;");
    // Returning -1 tells a missing or unreadable database apart from an empty table.
    return s.isValid() && s.step() == sqlite::Statement::Step::Row ? s.columnInt64(0) : -1;
}

std::vector<int> toneOrder(const std::vector<Heard>& heard, const std::vector<int>& known)
{
    std::vector<int> order;
    for (const Heard& h : heard) {
        int match = 0;
        for (int f : known) {
            // The tolerance is 3 % of the known frequency; when several known frequencies are in
            // range, the last one in `known` wins.
            if (std::abs(h.frequency - f) < f * 0.03) {
                match = f;
            }
        }
        order.push_back(match);
    }
    return order;
}

std::string describe(const std::vector<Heard>& heard)
{
    std::string text;
    for (const Heard& h : heard) {
        // std::to_string prints six decimals, so 1.234000 is cut to 1.234 and 0.500000 to 0.50.
        text += std::to_string(int(h.frequency)) + "Hz@" + std::to_string(h.start).substr(0, 5) +
                "+" + std::to_string(h.seconds).substr(0, 4) + " ";
    }
    return text;
}

} // namespace velmora::test
