#pragma once
// Threads: the store lives on the user-interface thread and every statement runs there, so the
// connection never runs two statements at once. Only IstatistikEkleSarkiBitti may be called from
// another thread (the end-of-track notification); it is queued to the store's thread.
//
// Order: a start counted later (countStartLater) is written before any other count and before
// the connection is handed out, so a finish always finds its start's row.

#include "stats/Sqlite.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora {

// stats.db: per file name, how often the track selector started it and how often it played
// to its end. One connection for the whole run, shared with the statistics window.
class StatisticsStore : public QObject
{
    Q_OBJECT
public:
    explicit StatisticsStore(QObject* parent = nullptr);
    // Writes the starts still waiting; their errors are no longer reported.
    ~StatisticsStore() override;

    // Copies templatePath to databasePath when no file or an empty one exists there (an
    // existing database is never replaced; a failed copy is not reported), then connects. A
    // database error is reported through errorRaised as "Exception raised with message" directly
    // followed by the error's text, and start-up goes on. Blocks on the file system; store's thread
    // only.
    bool open(const QString& databasePath, const QString& templatePath);

    // Counts one start of the file named SarkiAdi (name with extension, no folder); inserts
    // its row on the first start. Store's thread only.
    void IstatistikEkleSarkiBasladi(const QString& SarkiAdi);

    // The same count, written at the next turn of the store thread's event loop: its disk syncs
    // then come after the track has started. Store's thread only.
    void countStartLater(const QString& SarkiAdi);

    // Writes the starts still waiting, in their order. Store's thread only.
    void writeWaitingStarts();

    // Counts one finish of the file named SarkiAdi; a name without a row is left alone. Any
    // thread: from another thread the count runs later on the store's thread.
    void IstatistikEkleSarkiBitti(const QString& SarkiAdi);

    // The connection, for the statistics window's own statements. Store's thread only.
    sqlite::Database& database();

signals:
    // A database error, as the text to show in a plain message box.
    void errorRaised(const QString& message);

private:
    void count(const QString& column, const QString& name, bool insertWhenMissing);
    void reportError();

    sqlite::Database database_;
    QStringList waitingStarts_;
};

} // namespace velmora
