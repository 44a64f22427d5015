#pragma once
// The current-file commands and the help page: "Show File Information", "Copy Filename to
// Clipboard", "Go to File Location", "Search in Google", "Search Lyrics" and "Online Help".
// None changes the player's state. User-interface thread only.

#include <QObject>
#include <QString>

class QMessageBox;

namespace velmora {
class PlayerActions;
namespace playback {
class PlayerSession;
}

class FileCommands : public QObject
{
    Q_OBJECT
public:
    // Both must outlive this object.
    FileCommands(PlayerActions& actions, playback::PlayerSession& player, QString productName,
                 QObject* parent = nullptr);

    // The information box: modal to the program's windows, but the call returns at once and
    // the player's timers go on.
    QMessageBox* ShowFileInformationExecute();
    QString informationText() const;
    void CopyFilenametoClipboard1Click();
    void GotoFileLocation1Click();
    void SearchinGoogle1Click();
    void SearchLyrics1Click();
    void Help1Click();

private:
    playback::PlayerSession& player_;
    QString productName_;
};

} // namespace velmora
