#include "stats/StatisticsStore.h"

#include <QFile>
#include <QThread>

#include <optional>

namespace velmora {

StatisticsStore::StatisticsStore(QObject* parent) : QObject(parent) {}

bool StatisticsStore::open(const QString& databasePath, const QString& templatePath)
{
    if (!QFile::exists(databasePath) && QFile::copy(templatePath, databasePath)) {
        // A template installed read-only must not make the player's own copy read-only.
        QFile::setPermissions(databasePath, QFile::permissions(databasePath) | QFile::ReadOwner |
                                                QFile::WriteOwner);
    }
    // Reading the schema makes a file that is no database fail here, once, not at every count.
    if (!database_.open(databasePath) ||
        !database_.execute(QStringLiteral("select count(*) from sqlite_master;"))) {
        emit errorRaised(QStringLiteral("Exception raised with message") +
                         database_.errorMessage());
        return false;
    }
    return true;
}

void StatisticsStore::IstatistikEkleSarkiBasladi(const QString& SarkiAdi)
{
    count(QStringLiteral("START"), SarkiAdi, true);
}

void StatisticsStore::IstatistikEkleSarkiBitti(const QString& SarkiAdi)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, SarkiAdi] { count(QStringLiteral("FINISH"), SarkiAdi, false); },
            Qt::QueuedConnection);
        return;
    }
    count(QStringLiteral("FINISH"), SarkiAdi, false);
}

// Looks the name up, adds one to the column's count and writes it back; only a start inserts
// a missing row. The name and the counts are bound, never spliced into the statement text.
void StatisticsStore::count(const QString& column, const QString& name, bool insertWhenMissing)
{
    sqlite::Statement lookup = database_.prepare(
        QStringLiteral("select ID, %1 from FILES where FILENAME=? LIMIT 1;").arg(column));
    if (!lookup.isValid() || !lookup.bind(1, name)) {
        reportError();
        return;
    }
    std::optional<qint64> id;
    qint64 value = 0;
    for (;;) {
        const auto step = lookup.step();
        if (step == sqlite::Statement::Step::Error) {
            reportError();
            return;
        }
        if (step == sqlite::Statement::Step::Done) {
            break;
        }
        id = lookup.columnInt64(0);
        value = lookup.columnInt64(1);
    }
    const qint64 counted = value + 1;

    sqlite::Statement change;
    if (id) {
        change = database_.prepare(QStringLiteral("update FILES SET %1=? where ID=?;").arg(column));
        if (!change.isValid() || !change.bind(1, counted) || !change.bind(2, *id)) {
            reportError();
            return;
        }
    } else if (insertWhenMissing) {
        change = database_.prepare(
            QStringLiteral("insert into FILES (FILENAME,START,FINISH) values (?,?,?);"));
        if (!change.isValid() || !change.bind(1, name) || !change.bind(2, counted) ||
            !change.bind(3, qint64(0))) {
            reportError();
            return;
        }
    } else {
        return;
    }
    if (change.step() == sqlite::Statement::Step::Error) {
        reportError();
    }
}

void StatisticsStore::reportError()
{
    emit errorRaised(QStringLiteral("Exception raised with message: ") + database_.errorMessage());
}

} // namespace velmora
