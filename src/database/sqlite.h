#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the SQLite C API. Every failure throws Sqlite::Error carrying
// SQLite's own message, or an Italian one for the faults of the file (read-only, moved,
// locked by another program, disk full, unreadable).
namespace Sqlite {

class Error : public std::runtime_error
{
public:
    Error(int code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    { }
    int code() const { return m_code; }

private:
    int m_code;
};

enum class ColumnType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql, bool persistent = false);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;

    // Parameters are 1-based, as in SQLite.
    void bind(int index, const QString &value);
    void bind(int index, QStringView value);
    void bind(int index, std::string_view utf8);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, double value);
    void bindBlob(int index, const QByteArray &bytes);
    void bindNull(int index);
    int parameterIndex(const char *name) const;

    // Advances to the next row: true when a row is available, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    ColumnType columnType(int column) const;
    QString text(int column) const;
    std::string_view textView(int column) const;
    QByteArray blob(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    [[noreturn]] void fail(int code) const;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

class Connection
{
public:
    // Opens (creating when missing) the file for reading and writing.
    static std::unique_ptr<Connection> open(const QString &path);
    // Opens an existing file for reading only; fails when there is none.
    static std::unique_ptr<Connection> openReadOnly(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);
    // A statement prepared once and kept for the life of the connection; reset before it is returned.
    Statement &cached(const std::string &sql);
    // Resets every kept statement, so none holds the file's read lock after an operation.
    void resetCachedStatements();
    int userVersion();
    void setUserVersion(int version);
    // The file the connection works on, as SQLite resolved it.
    QString path() const;
    // True when the file could only be opened for reading.
    bool isReadOnly() const;
    // Writes a consistent copy of the whole database to a new file at `path`, synced to the disk
    // before it is renamed into place, or left to the system to write when it will (several
    // times faster: for copies whose damage is checked for before they are used).
    enum class CopySync { Synced, Unsynced };
    void copyTo(const QString &path, CopySync sync = CopySync::Synced);
    // Replaces every page of this database with those of `source`, in one write transaction:
    // a process stopped halfway leaves its journal behind, and the next opening of the file
    // rolls it back to the database as it was. Cached statements are reset first.
    void replaceWith(Connection &source);
    sqlite3 *handle() const { return m_db; }

    // What a layer above remembers about this connection's file, made empty on first use and
    // forgotten with the connection.
    template <class T>
    T &attached()
    {
        std::shared_ptr<void> &slot = m_attached[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }

private:
    explicit Connection(sqlite3 *db);
    static std::unique_ptr<Connection> openWith(const QString &path, int flags);
    sqlite3 *m_db;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_attached;
};

// Begins a transaction; rolls it back when destroyed before commit().
class Transaction
{
public:
    enum class Mode { Deferred, Immediate, Exclusive };
    Transaction(Connection &connection, Mode mode);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

// Writes an identifier that came from outside as a quoted SQL identifier.
std::string quoteIdentifier(std::string_view name);

} // namespace Sqlite
