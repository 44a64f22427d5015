#pragma once
// The folder scan thread.
//
// Threads: a TFileSearcher object lives on the user-interface thread; its run() (Execute)
// runs on its own thread and touches nothing but its own members and the list it builds.
// It hands everything else to the user-interface thread through its queued signals.
// cancel() may be called from any thread.

#include "library/MusicList.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace velmora::library {

// Every supported regular file below folder, as folder + "/" + relative path (one delimiter
// added when folder lacks it), in no particular order. Hidden and system files count; a folder
// whose name has an audio extension is descended into; links are followed, but no folder is
// listed twice (folders are told apart by device and inode), so a link back to an ancestor
// ends nowhere. Folders that cannot be opened are skipped silently. Stops early, with what it
// found so far, when cancel becomes true. Any thread; blocks on the file system.
QStringList searchAudioFiles(const QString& folder, const std::atomic<bool>* cancel = nullptr);

// One scan of one folder. The owner connects the signals, then start()s it; it runs once.
class TFileSearcher : public QThread
{
    Q_OBJECT
public:
    TFileSearcher(QString folder, quint64 generation, QLocale locale, QObject* parent = nullptr);

    quint64 generation() const { return generation_; }
    // Asks a running scan to stop soon; a cancelled scan reports no result.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }

signals:
    // Emitted on the scan thread as the scan begins (the "Searching" balloon).
    void searchStarted(quint64 generation, const QString& folder);
    // Emitted on the scan thread with the finished, sorted list (swap it in, arm TimerPlay).
    void searchFinished(quint64 generation, const velmora::library::MusicList& list);

protected:
    // Execute: walk, sort once, hand the list over.
    void run() override;

private:
    const QString folder_;
    const quint64 generation_;
    const QLocale locale_;
    std::atomic<bool> cancelled_{false};
};

} // namespace velmora::library
