#include "playback/MediaPlayerEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace velmora::playback {

MediaPlayerEngine::MediaPlayerEngine(QObject* parent)
    : QObject(parent), output_(std::make_unique<QAudioOutput>()),
      player_(std::make_unique<QMediaPlayer>())
{
    player_->setAudioOutput(output_.get());
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            &MediaPlayerEngine::onStatusChanged);
    connect(player_.get(), &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit lengthChanged(ms); });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& message) {
                if (error != QMediaPlayer::NoError && isOpen()) {
                    emit failed(message);
                }
            });
}

MediaPlayerEngine::~MediaPlayerEngine()
{
    // The player lets go of the output before the output goes.
    player_.reset();
}

void MediaPlayerEngine::open(const QString& path)
{
    path_ = path;
    pendingPosition_ = -1;
    player_->setSource(QUrl::fromLocalFile(path));
}

void MediaPlayerEngine::close()
{
    path_.clear();
    pendingPosition_ = -1;
    player_->stop();
    player_->setSource(QUrl());
}

void MediaPlayerEngine::play()
{
    player_->play();
}

void MediaPlayerEngine::pause()
{
    player_->pause();
}

void MediaPlayerEngine::stop()
{
    player_->stop();
}

int64_t MediaPlayerEngine::length() const
{
    return player_->duration();
}

int64_t MediaPlayerEngine::position() const
{
    return player_->position();
}

bool MediaPlayerEngine::loaded() const
{
    switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    default:
        return false;
    }
}

void MediaPlayerEngine::setPosition(int64_t ms)
{
    if (!loaded()) {
        pendingPosition_ = ms;
        return;
    }
    player_->setPosition(ms);
}

void MediaPlayerEngine::setVolume(float volume)
{
    output_->setVolume(volume);
}

void MediaPlayerEngine::onStatusChanged()
{
    const QMediaPlayer::MediaStatus status = player_->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia && pendingPosition_ >= 0) {
        player_->setPosition(pendingPosition_);
        pendingPosition_ = -1;
    }
    if (status == QMediaPlayer::EndOfMedia && isOpen()) {
        emit endOfMedia();
    }
}

} // namespace velmora::playback
