/*
 * Tells damage from other SQLite errors and moves a damaged file out of the way. AppDatabase
 * passes the text from firstFault() or quickCheckFault() to setAside() as the reason. The
 * connection must be closed by then, since the file is renamed.
 */
#include "database/database_recovery.h"

#include "database/sqlite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace DatabaseRecovery {

bool isDamage(int sqliteCode)
{
    // The low byte is the primary code, so extended codes count too: 779 (SQLITE_CORRUPT_INDEX) &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::optional<QString> firstFault(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists() || file.size() == 0)
        return std::nullopt;
    try {
        const std::unique_ptr<Sqlite::Connection> connection = Sqlite::Connection::open(path);
        // SQLite puts off reading the file until a statement needs it, so opening alone would not
        // show damage.
        connection->exec("SELECT count(*) FROM sqlite_master");
        connection->userVersion();
    } catch (const Sqlite::Error &error) {
        if (isDamage(error.code()))
            return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

std::optional<QString> quickCheckFault(Sqlite::Connection &connection)
{
    try {
        Sqlite::Statement check = connection.prepare("PRAGMA quick_check(1)");
        if (!check.step())
            return std::nullopt;
        const QString result = check.text(0);
        if (result == QLatin1String("ok"))
            return std::nullopt;
        return result;
    } catch (const Sqlite::Error &error) {
        if (isDamage(error.code()))
            return QString::fromUtf8(error.what());
        // Unlike in firstFault(), other errors reach the caller: the check did not finish, and
        // returning none would pass the file as sound.
        throw;
    }
}

std::optional<SetAside> setAside(const QString &path, const QString &reason)
{
    const QString aside = path + QStringLiteral(".danneggiato-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The main file goes first: when it cannot be moved, its companions stay beside it.
    if (QFileInfo::exists(aside) || !QFile::rename(path, aside))
        return std::nullopt;
    // The journal belongs to the damaged file: left beside a new one, it would be played into it.
    for (const char *suffix : { "-journal", "-wal", "-shm" }) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, aside + QLatin1String(suffix));
    }
    return SetAside { aside, reason };
}

} // namespace DatabaseRecovery
