#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements with bound
// parameters. Neither class is thread-safe: one thread uses a connection and its statements.

#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::sqlite {

class Statement
{
public:
    enum class Step
    {
        Row,  // a result row is ready to read
        Done, // the statement has finished
        Error // Database::errorMessage() says why
    };

    Statement() = default;
    bool isValid() const { return handle_ != nullptr; }

    // Parameters are numbered from 1. Return false on failure.
    bool bind(int index, const QString& value);
    bool bind(int index, qint64 value);

    Step step();
    bool columnIsNull(int column) const;
    QString columnText(int column) const;
    qint64 columnInt64(int column) const;

private:
    friend class Database;
    struct Finalizer
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    std::unique_ptr<sqlite3_stmt, Finalizer> handle_;
};

class Database
{
public:
    Database() = default;

    // Opens (or creates) the database file for reading and writing. On failure the connection
    // stays closed and errorMessage() says why.
    bool open(const QString& path);
    bool isOpen() const { return handle_ != nullptr; }

    // An invalid statement on failure; errorMessage() says why.
    Statement prepare(const QString& sql);
    // Runs one statement without results. Returns false on failure.
    bool execute(const QString& sql);

    // The text of the most recent error on this connection.
    QString errorMessage() const;

    sqlite3* handle() const { return handle_.get(); }

private:
    struct Closer
    {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> handle_;
    QString openError_;
};

} // namespace velmora::sqlite
