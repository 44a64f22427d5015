#pragma once
// The "MPlayer" engine: the system media player (QMediaPlayer with its own audio output), in
// units of 1000 to the second. UI thread only; every call returns at once, the media stack
// loads and plays on its own threads and reports back through signals on the UI thread.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace velmora::playback {

class MediaPlayerEngine : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlayerEngine(QObject* parent = nullptr);
    ~MediaPlayerEngine() override;

    // Gives the player `path` and loads it from position 0. The length is known once the
    // media has loaded (lengthChanged); a failure arrives as failed().
    void open(const QString& path);
    // Forgets the file.
    void close();
    bool isOpen() const { return !path_.isEmpty(); }
    QString path() const { return path_; }

    void play();
    void pause();
    void stop();

    // In milliseconds. The length is 0 until the media has loaded.
    int64_t length() const;
    int64_t position() const;
    // A position asked for before the media has loaded is applied when it has.
    void setPosition(int64_t ms);
    bool loaded() const;
    // The media is loaded and the media stack can move in it.
    bool seekable() const;

    // Linear, 0..1.
    void setVolume(float volume);

signals:
    // The length became known (ms).
    void lengthChanged(qint64 length);
    // The media could not be opened or played; `message` is the media stack's reason.
    void failed(const QString& message);
    // The player played to the end of the media (NotifyProc's "successful" notice).
    void endOfMedia();

private:
    QMediaPlayer& player();
    void onStatusChanged();

    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QString path_;
    int64_t pendingPosition_ = -1;
    float volume_ = 1.0f;
};

} // namespace velmora::playback
