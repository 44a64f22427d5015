#include "stats/StatisticsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <optional>
#include <utility>

namespace velmora {

namespace {

// Written beside the target and renamed into place, so a full disk leaves no half copy behind
// that would later pass for the database. The new file is the player's own, so it is
// writable even when the template is installed read-only.
void copyTemplate(const QString& templatePath, const QString& databasePath)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = source.readAll();
    QSaveFile target(databasePath);
    if (source.error() != QFileDevice::NoError || bytes.isEmpty() ||
        !target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) {
        return;
    }
    target.commit();
}

} // namespace

StatisticsStore::StatisticsStore(QObject* parent) : QObject(parent) {}

StatisticsStore::~StatisticsStore()
{
    // Whoever listened may be half destroyed by now; the rows matter more than the notice.
    blockSignals(true);
    writeWaitingStarts();
}

sqlite::Database& StatisticsStore::database()
{
    writeWaitingStarts();
    return database_;
}

bool StatisticsStore::open(const QString& databasePath, const QString& templatePath)
{
    // An empty file is what an interrupted copy of old left; it holds no tables.
    const QFileInfo existing(databasePath);
    if (!existing.exists() || (existing.isFile() && existing.size() == 0)) {
        copyTemplate(templatePath, databasePath);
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
    writeWaitingStarts();
    count(QStringLiteral("START"), SarkiAdi, true);
}

void StatisticsStore::countStartLater(const QString& SarkiAdi)
{
    if (waitingStarts_.isEmpty()) {
        QMetaObject::invokeMethod(this, &StatisticsStore::writeWaitingStarts, Qt::QueuedConnection);
    }
    waitingStarts_ << SarkiAdi;
}

void StatisticsStore::writeWaitingStarts()
{
    // Taken first, so a count reached again from an error's listener never writes one twice.
    for (const QString& name : std::exchange(waitingStarts_, {})) {
        count(QStringLiteral("START"), name, true);
    }
}

void StatisticsStore::IstatistikEkleSarkiBitti(const QString& SarkiAdi)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, SarkiAdi] {
                writeWaitingStarts();
                count(QStringLiteral("FINISH"), SarkiAdi, false);
            },
            Qt::QueuedConnection);
        return;
    }
    writeWaitingStarts();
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
