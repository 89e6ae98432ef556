#pragma once

#include <QString>
#include <optional>

// A database file found damaged when the app starts is moved aside, never deleted, so that a
// new one can take its place and a snapshot be restored into it.
namespace DatabaseRecovery {

struct SetAside
{
    // Where the damaged file now is.
    QString path;
    // What was wrong with it, in SQLite's words.
    QString reason;
};

// Checks the file at `path` with PRAGMA quick_check (a journal left by a crash is rolled back
// first, as any opening does). When it is no database or fails the check, renames it, and the
// journal beside it, to "<name>.danneggiato-YYYYMMDD-HHMMSS" and says so. A file that is sound,
// absent, empty, or cannot be opened for another reason (a locked or unreadable file, a
// folder that cannot be written) is left where it is: its opening reports that itself.
std::optional<SetAside> setAsideIfDamaged(const QString &path);

} // namespace DatabaseRecovery
