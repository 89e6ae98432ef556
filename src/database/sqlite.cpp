/*
 * Wraps SQLite connections, statements and transactions so that every failing call they check ends
 * in an Error with a code and a message. A statement runs by binding, stepping until it reports no
 * more rows, then reading columns or resetting for another run. A connection owns the statements
 * it caches and finalizes them before it closes. Whole-database copies go through SQLite's backup
 * API, outward to a new file or inward over the open one.
 */
#include "database/sqlite.h"

#include <QFile>
#include <sqlite3.h>

namespace Sqlite {

namespace {

// Faults of the file and of what surrounds it are told in words the person at the window
// can act on; a statement the program itself got wrong keeps SQLite's own words.
std::string messageFor(int code, const char *sqliteMessage)
{
    // This extended code is tested before the mask below, which would reduce it to plain
    // SQLITE_READONLY: 1032 & 0xff is 8.
    if (code == SQLITE_READONLY_DBMOVED)
        return "il file del database è stato spostato o eliminato";
    // The low byte of an extended code is its primary code, so one case covers a family:
    // SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_READONLY:
        return "il file del database è in sola lettura";
    case SQLITE_FULL:
        return "spazio su disco esaurito";
    case SQLITE_BUSY:
        return "il database è bloccato da un altro programma";
    case SQLITE_CANTOPEN:
        return "impossibile aprire il file del database";
    case SQLITE_PERM:
        return "accesso al file del database negato";
    case SQLITE_IOERR:
        return "errore di lettura o scrittura del file del database";
    default:
        return sqliteMessage ? sqliteMessage : "errore del database";
    }
}

// On a connection already open, the file that cannot be opened is the journal that a write
// creates beside the database: the folder does not let it be written.
std::string messageOnOpenConnection(int code, const char *sqliteMessage)
{
    if ((code & 0xff) == SQLITE_CANTOPEN)
        return "impossibile scrivere nella cartella del database";
    return messageFor(code, sqliteMessage);
}

// Reads the connection's last error, so it must be called before another SQLite call on that
// connection replaces the message.
[[noreturn]] void throwFor(sqlite3 *db, int code)
{
    throw Error(code, messageOnOpenConnection(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

} // namespace

Statement::Statement(sqlite3 *db, std::string_view sql, bool persistent)
    : m_db(db)
{
    const int rc = sqlite3_prepare_v3(
        db, sql.data(), int(sql.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws never reaches its destructor, so the handle is released here;
        // finalizing null does nothing.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwFor(db, rc);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
{
    // The moved-from object's destructor then finalizes null, and the statement is released once.
    other.m_stmt = nullptr;
}

void Statement::fail(int code) const
{
    throwFor(m_db, code);
}

void Statement::bind(int index, const QString &value)
{
    bind(index, QStringView(value));
}

// A null pointer would make SQLite bind NULL, so a null string is bound as empty text; only
// bindNull stores NULL. SQLITE_TRANSIENT has SQLite take its own copy, so the caller's string may
// go away before the statement runs.
void Statement::bind(int index, QStringView value)
{
    // SQLite stores UTF-16 input as UTF-8 in a UTF-8 database; passing UTF-16 skips a copy on our side.
    const int rc = sqlite3_bind_text16(m_stmt, index, value.isNull() ? u"" : value.utf16(),
        int(value.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bind(int index, std::string_view utf8)
{
    const int rc = sqlite3_bind_text(
        m_stmt, index, utf8.data() ? utf8.data() : "", int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bind(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

// As with text, a null array becomes an empty blob and not NULL, which matters for NOT NULL
// columns.
void Statement::bindBlob(int index, const QByteArray &bytes)
{
    const int rc = sqlite3_bind_blob64(m_stmt, index, bytes.isNull() ? "" : bytes.constData(),
        sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(rc);
}

// The name includes its prefix, as in ":id". An unknown name gives 0, which is no valid index,
// since parameters start at 1.
int Statement::parameterIndex(const char *name) const
{
    return sqlite3_bind_parameter_index(m_stmt, name);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::run()
{
    while (step()) { }
}

// The result of sqlite3_reset is ignored because it repeats the failure that step() already threw.
// Resetting keeps the old parameters, so they are cleared separately; one not bound again reads as
// NULL.
void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

ColumnType Statement::columnType(int column) const
{
    // The cast works because ColumnType repeats the numbers of SQLite's own type codes, 1 to 5.
    return ColumnType(sqlite3_column_type(m_stmt, column));
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The size is asked for after the text: fetching the text may convert the value to UTF-8, and
    // the byte count must be that of the converted form.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

// The view points into SQLite's memory without copying. It is valid only until the next step,
// reset or destruction of the statement, or a read of the column as another type.
std::string_view Statement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, std::size_t(size)) : std::string_view();
}

// SQLite gives a null pointer both for NULL and for a blob of no bytes, and both come back as an
// empty, non-null array. columnType tells them apart.
QByteArray Statement::blob(int column) const
{
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray("");
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::unique_ptr<Connection> Connection::openWith(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The message is copied out first.
        const std::string message = messageFor(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(rc, message);
    }
    // Without extended codes, messageFor could not tell a moved file from a read-only one.
    sqlite3_extended_result_codes(db, 1);
    // Another process (a second window, a backup tool) may hold the file for a moment.
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<Connection>(new Connection(db));
}

std::unique_ptr<Connection> Connection::open(const QString &path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::unique_ptr<Connection> Connection::openReadOnly(const QString &path)
{
    return openWith(path, SQLITE_OPEN_READONLY);
}

Connection::Connection(sqlite3 *db)
    : m_db(db)
{ }

Connection::~Connection()
{
    // The cached statements belong to this handle, so they are finalized before it is closed.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void Connection::exec(std::string_view sql)
{
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = messageOnOpenConnection(rc, error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw Error(rc, message);
    }
}

Statement Connection::prepare(std::string_view sql)
{
    return Statement(m_db, sql);
}

// The SQL text is the key, so two uses of the same text share one statement: asking again while
// still reading its rows restarts it and drops its parameters. The returned reference survives
// growth of the map, which holds pointers. SQL that fails to prepare throws before anything is
// stored.
Statement &Connection::cached(const std::string &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(m_db, sql, true)).first;
    it->second->reset();
    return *it->second;
}

void Connection::resetCachedStatements()
{
    for (auto &[sql, statement] : m_cache)
        sqlite3_reset(statement->handle());
}

QString Connection::path() const
{
    const char *name = sqlite3_db_filename(m_db, "main");
    return name ? QString::fromUtf8(name) : QString();
}

bool Connection::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

void Connection::copyTo(const QString &path, CopySync sync)
{
    // Written beside the target and renamed into place, so the path never holds half a copy.
    const QString part = path + QStringLiteral(".part");
    // Clears what an interrupted earlier copy may have left under this name.
    QFile::remove(part);
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(
        part.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The copy is a new file that nothing reads until it is renamed into place: it needs no
    // journal.
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(target,
            sync == CopySync::Synced ? "PRAGMA journal_mode = OFF" : "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF",
            nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", m_db, "main");
        if (backup) {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        } else {
            rc = sqlite3_errcode(target);
        }
    }
    // The message is taken while the target is still open, since closing it frees the text.
    const std::string message = messageFor(rc, target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    sqlite3_close_v2(target);
    if (rc != SQLITE_OK) {
        QFile::remove(part);
        throw Error(rc, message);
    }
    // QFile::rename does not overwrite: when a file already exists at the path, the copy is
    // deleted and an error thrown.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw Error(SQLITE_CANTOPEN, "impossibile salvare la copia in " + path.toStdString());
    }
}

void Connection::replaceWith(Connection &source)
{
    // SQLite refuses to start a backup into a database with an open read transaction, which a
    // half-read cached statement would hold.
    resetCachedStatements();
    sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", source.m_db, "main");
    int rc = SQLITE_OK;
    if (backup) {
        rc = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        // SQLITE_DONE means every page was copied, and then the result of finishing counts.
        // Otherwise the step's own code is kept, because finishing does not report a busy or
        // locked database.
        rc = rc == SQLITE_DONE ? finished : rc;
    } else {
        rc = sqlite3_errcode(m_db);
    }
    if (rc != SQLITE_OK)
        throw Error(rc, messageFor(rc, sqlite3_errmsg(m_db)));
}

int Connection::userVersion()
{
    Statement statement(m_db, "PRAGMA user_version");
    return statement.step() ? int(statement.int64(0)) : 0;
}

void Connection::setUserVersion(int version)
{
    exec("PRAGMA user_version = " + std::to_string(version));
}

Transaction::Transaction(Connection &connection, Mode mode)
    : m_connection(connection)
{
    // Deferred takes no lock until the first read or write; Immediate takes the write lock at
    // once. If BEGIN fails, the constructor throws and there is nothing to roll back.
    switch (mode) {
    case Mode::Deferred:
        connection.exec("BEGIN");
        break;
    case Mode::Immediate:
        connection.exec("BEGIN IMMEDIATE");
        break;
    case Mode::Exclusive:
        connection.exec("BEGIN EXCLUSIVE");
        break;
    }
}

Transaction::~Transaction()
{
    // SQLite rolls back by itself after some failures, such as a full disk, and is then in
    // autocommit mode again. The C call is used directly because a destructor must not throw.
    if (m_open && !sqlite3_get_autocommit(m_connection.handle()))
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_connection.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    m_open = false;
}

// Doubles each inner quote: a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace Sqlite
