/*
 * Holds sqlite3 handles in unique_ptr deleters, so a Statement finalizes itself and a Database
 * closes its connection when destroyed or reset. Only Database::prepare builds a valid Statement,
 * and each call maps SQLite result codes to bool or Step.
 */
#include "stats/Sqlite.h"

#include <QFile>

#include <sqlite3.h>

namespace velmora::sqlite {

namespace {
constexpr int kBusyTimeoutMs = 5000;
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

bool Statement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is destroyed when bind returns.
    return sqlite3_bind_text(handle_.get(), index, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind(int index, qint64 value)
{
    return sqlite3_bind_int64(handle_.get(), index, value) == SQLITE_OK;
}

Statement::Step Statement::step()
{
    switch (sqlite3_step(handle_.get())) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        // Any other code, including SQLITE_BUSY once the busy timeout runs out, counts as an
        // error.
        return Step::Error;
    }
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL;
}

QString Statement::columnText(int column) const
{
    // The text is fetched before its byte count, the order SQLite needs for the count to be of the
    // UTF-8 form; a NULL column gives an empty string.
    const auto* text = sqlite3_column_text(handle_.get(), column);
    const int bytes = sqlite3_column_bytes(handle_.get(), column);
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(handle_.get(), column);
}

void Database::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

bool Database::open(const QString& path)
{
    // Closes any earlier connection first, so a failed open leaves the database closed rather than
    // still on the old file.
    handle_.reset();
    openError_.clear();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite may return a handle even on failure, and it still has to be closed; closing a
        // null one does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    // A second instance on the same data folder holds the lock for a moment at a time: wait
    // for it rather than fail at once with "database is locked".
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    handle_.reset(db);
    return true;
}

Statement Database::prepare(const QString& sql)
{
    if (!handle_) {
        return Statement();
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_.get(), utf8.constData(), int(utf8.size()), &statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement();
    }
    return Statement(statement);
}

bool Database::execute(const QString& sql)
{
    Statement statement = prepare(sql);
    // Steps only once, so a statement that yields rows counts as successful after its first row.
    return statement.isValid() && statement.step() != Statement::Step::Error;
}

QString Database::errorMessage() const
{
    if (!handle_) {
        return openError_.isEmpty() ? QStringLiteral("database is not open") : openError_;
    }
    return QString::fromUtf8(sqlite3_errmsg(handle_.get()));
}

} // namespace velmora::sqlite
