/*
 * Connects six menu actions to handlers that act on the track selection's current file or open web
 * pages. The information box gathers the file's size, tags, format and normalisation levels into
 * one text. The clipboard and file-location commands use the path, while the two searches and the
 * help command open addresses. Each handler reads the session when it runs, so it follows whatever
 * file is current at that moment.
 */
#include "app/FileCommands.h"

#include "app/PlayerSession.h"
#include "audio/AudioLibrary.h"
#include "library/TrackSelection.h"
#include "platform/DesktopOpen.h"
#include "platform/DesktopServices.h"
#include "platform/MakerSite.h"
#include "playback/Playback.h"
#include "playback/loudness/PeakLevelNormalization.h"
#include "ui/FileInformation.h"
#include "ui/OpenMessage.h"
#include "ui/PlayerActions.h"

#include <QAction>
#include <QApplication>
#include <QUrl>

namespace velmora {

FileCommands::FileCommands(PlayerActions& actions, playback::PlayerSession& player,
                           QString productName, QObject* parent)
    : QObject(parent), player_(player), productName_(std::move(productName))
{
    // The lambda drops the box pointer that the handler returns.
    connect(actions.ShowFileInformation, &QAction::triggered, this,
            [this] { ShowFileInformationExecute(); });
    connect(actions.CopyFilenametoClipboard1, &QAction::triggered, this,
            &FileCommands::CopyFilenametoClipboard1Click);
    connect(actions.GotoFileLocation1, &QAction::triggered, this,
            &FileCommands::GotoFileLocation1Click);
    connect(actions.SearchinGoogle1, &QAction::triggered, this,
            &FileCommands::SearchinGoogle1Click);
    connect(actions.SearchLyrics1, &QAction::triggered, this, &FileCommands::SearchLyrics1Click);
    connect(actions.Help1, &QAction::triggered, this, &FileCommands::Help1Click);
}

QString FileCommands::informationText() const
{
    ui::FileFacts facts;
    facts.path = player_.selection().CurrentFile();
    facts.size = ui::fileSize(facts.path);
    // A stale or freed channel (the MPlayer engine) answers nothing: empty tags, no format.
    const audio::Handle channel = player_.playback().CurrentChannel();
    // Each format adds one entry to facts.tags, in the list's order, so the text's tag lines
    // follow informationTagFormats.
    for (const QString& format : ui::informationTagFormats()) {
        facts.tags.append(
            QString::fromStdString(audio::channelTags(channel, format.toStdString())));
    }
    audio::ChannelInfo info;
    // When the channel reports no info, frequency and channels keep the defaults they have in
    // FileFacts.
    if (audio::getInfo(channel, info)) {
        facts.frequency = info.rate;
        facts.channels = info.channels;
    }
    // The levels are read from the session's normalisation as they stand now, whichever engine
    // plays.
    facts.peakLevel = player_.normalization().PeakLevel();
    facts.volumeBoostLevel = player_.normalization().VolumeBoostLevel();
    return ui::informationText(facts);
}

QMessageBox* FileCommands::ShowFileInformationExecute()
{
    // A null parent: no window owns the box.
    return ui::openMessage(nullptr, QMessageBox::Information, QStringLiteral("INFORMATION"),
                           informationText(), true);
}

void FileCommands::CopyFilenametoClipboard1Click()
{
    platform::setClipboardText(player_.selection().CurrentFile());
    // The beep is the only confirmation, and it sounds whether or not a file is current.
    QApplication::beep();
}

void FileCommands::GotoFileLocation1Click()
{
    const QString file = player_.selection().CurrentFile();
    // With no current file there is nothing to show, so it beeps instead of opening the file
    // manager.
    if (file.isEmpty()) {
        QApplication::beep();
        return;
    }
    platform::showInFileManager(file);
}

void FileCommands::SearchinGoogle1Click()
{
    // Differs from SearchLyrics1Click only in the false passed to searchUrl.
    openWebAddress(ui::searchUrl(player_.selection().CurrentFileName(), false));
}

void FileCommands::SearchLyrics1Click()
{
    openWebAddress(ui::searchUrl(player_.selection().CurrentFileName(), true));
}

void FileCommands::Help1Click()
{
    // The help page's path is made from the product name and then joined to the maker's site.
    openWebAddress(QUrl(makerPage(ui::helpPagePath(productName_))));
}

} // namespace velmora
