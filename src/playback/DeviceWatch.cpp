#include "playback/DeviceWatch.h"

namespace velmora::playback {

namespace {

constexpr int kOutputRate = 44100;

} // namespace

DeviceWatch::DeviceWatch(Player player)
    : player_(std::move(player)), outputDeviceName_(firstDeviceName()),
      changeCount_(audio::deviceChangeCount())
{}

QString DeviceWatch::firstDeviceName()
{
    return QString::fromStdString(audio::firstDeviceName());
}

QStringList DeviceWatch::ListWaveOutDeviceList()
{
    QStringList names;
    for (const std::string& name : audio::deviceNames()) {
        names << QString::fromStdString(name);
    }
    return names;
}

int DeviceWatch::deviceNumber(const QString& name, int hint)
{
    const QStringList names = ListWaveOutDeviceList();
    if (hint >= 1 && hint <= names.size() && names.at(hint - 1) == name) {
        return hint;
    }
    const qsizetype at = names.indexOf(name);
    return at < 0 ? 0 : int(at) + 1;
}

bool DeviceWatch::chooseDevice(int entry, const QString& name)
{
    if (entry <= 0) {
        return false;
    }
    // The list shown may be older than the server's: the name decides, not the position.
    const int number = deviceNumber(name, entry);
    if (number == 0) {
        return false;
    }
    // What the watch compares with is the default output, which this choice leaves alone.
    outputDeviceName_ = firstDeviceName();
    changeCount_ = audio::deviceChangeCount();
    if (!player_.libraryEngine()) {
        // The media player has an output of its own; the library's stays where it is.
        return true;
    }
    chosen_ = name;
    chosenNumber_ = number;
    audio::free();
    if (!audio::init(number, kOutputRate)) {
        // The device went between the look-up and the opening: the default output serves.
        chosen_.clear();
        chosenNumber_ = 0;
        audio::init(-1, kOutputRate);
    }
    changeCount_ = audio::deviceChangeCount();
    player_.reopenFromStart();
    return true;
}

void DeviceWatch::TimerDetectAudioPlugTimer()
{
    const QString first = firstDeviceName();
    bool reopen = false;
    if (first != outputDeviceName_) {
        outputDeviceName_ = first;
        reopen = true;
    }
    // Looking the chosen output up costs a round trip; only when the outputs changed.
    const uint32_t changes = audio::deviceChangeCount();
    if (changes != changeCount_) {
        changeCount_ = changes;
        if (!chosen_.isEmpty() && deviceNumber(chosen_, chosenNumber_) == 0) {
            reopen = true;
        }
    }
    if (!reopen) {
        return;
    }
    chosen_.clear();
    chosenNumber_ = 0;
    if (player_.libraryEngine()) {
        player_.reopenOnDefault();
        changeCount_ = audio::deviceChangeCount();
    }
}

} // namespace velmora::playback
