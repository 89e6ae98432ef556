#pragma once

#include <QString>
#include <optional>

namespace Sqlite {
class Connection;
}

// A database file found damaged when the app starts is moved aside, never deleted, so that a
// new one can take its place and a snapshot be restored into it. The start checks in two
// steps: before the first opening, whether the file is a database whose schema can be read at
// all (quick, so the home screen is not kept waiting); once the home screen is filled, every
// page, with PRAGMA quick_check.
namespace DatabaseRecovery {

struct SetAside
{
    // Where the damaged file now is.
    QString path;
    // What was wrong with it, in SQLite's words.
    QString reason;
};

// Whether an error of SQLite says the file is damaged or no database at all.
bool isDamage(int sqliteCode);

// Why the file at `path` is no database or has a schema that cannot be read; none when it can
// be opened (a journal left by a crash is rolled back first, as any opening does), or is
// absent or empty, or cannot be opened for another reason (locked, unreadable, a folder that
// cannot be written), which its opening reports itself.
std::optional<QString> firstFault(const QString &path);
// What PRAGMA quick_check finds wrong with an open database; none when it is sound.
std::optional<QString> quickCheckFault(Sqlite::Connection &connection);

// Renames the closed file at `path`, and the journal beside it, to
// "<name>.danneggiato-YYYYMMDD-HHMMSS"; none when it cannot be moved.
std::optional<SetAside> setAside(const QString &path, const QString &reason);

} // namespace DatabaseRecovery
