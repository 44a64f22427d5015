#include "playback/MediaPlayerEngine.h"

#include "library/FileNames.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace velmora::playback {

MediaPlayerEngine::MediaPlayerEngine(QObject* parent) : QObject(parent) {}

MediaPlayerEngine::~MediaPlayerEngine()
{
    // The player lets go of the output before the output goes.
    player_.reset();
}

// Made on first use: the media stack is slow to start and most runs never use it.
QMediaPlayer& MediaPlayerEngine::player()
{
    if (player_) {
        return *player_;
    }
    output_ = std::make_unique<QAudioOutput>();
    output_->setVolume(volume_);
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            &MediaPlayerEngine::onStatusChanged);
    connect(player_.get(), &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        // The stack ignores a move made before the media can seek, even once it has loaded.
        if (seekable && pendingPosition_ >= 0) {
            player_->setPosition(pendingPosition_);
            pendingPosition_ = -1;
        }
    });
    connect(player_.get(), &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit lengthChanged(ms); });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& message) {
                if (error != QMediaPlayer::NoError && isOpen()) {
                    emit failed(message);
                }
            });
    return *player_;
}

void MediaPlayerEngine::open(const QString& path)
{
    path_ = path;
    pendingPosition_ = -1;
    if (path.isEmpty()) {
        // An empty source is no error to the media stack; to the player it is one.
        player().setSource(QUrl());
        emit failed(QStringLiteral("No file name was given."));
        return;
    }
    player().setSource(library::urlFromFileName(path));
}

void MediaPlayerEngine::close()
{
    path_.clear();
    pendingPosition_ = -1;
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
}

void MediaPlayerEngine::play()
{
    player().play();
}

void MediaPlayerEngine::pause()
{
    if (player_) {
        player_->pause();
    }
}

void MediaPlayerEngine::stop()
{
    if (player_) {
        player_->stop();
    }
}

int64_t MediaPlayerEngine::length() const
{
    return player_ ? player_->duration() : 0;
}

int64_t MediaPlayerEngine::position() const
{
    return player_ ? player_->position() : 0;
}

bool MediaPlayerEngine::loaded() const
{
    if (!player_) {
        return false;
    }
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
    if (!player().isSeekable()) {
        pendingPosition_ = ms;
        return;
    }
    player_->setPosition(ms);
}

void MediaPlayerEngine::setVolume(float volume)
{
    volume_ = volume;
    if (output_) {
        output_->setVolume(volume);
    }
}

void MediaPlayerEngine::onStatusChanged()
{
    const QMediaPlayer::MediaStatus status = player_->mediaStatus();
    if (status == QMediaPlayer::EndOfMedia && isOpen()) {
        emit endOfMedia();
    }
}

} // namespace velmora::playback
