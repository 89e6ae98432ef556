#pragma once

#include <QString>

namespace DatabasePath {

inline constexpr char folderName[] = "velmora";
inline constexpr char fileName[] = "velmora.sqlite";

// The folder in which earlier versions kept the database: they opened it by bare
// file name, and their database layer resolved bare names inside "databases" under
// the process's working directory.
QString legacyDatabaseFolder();

// <supportDir>/velmora/velmora.sqlite: creates the folder (with parents) and copies a
// legacy database there once. Throws std::runtime_error when the folder cannot be made
// or a copy fails.
QString resolveDatabasePath(const QString &supportDir, const QString &legacyFolder);

// The per-user data directory (QStandardPaths, so XDG_DATA_HOME moves it).
QString supportDirectory();

// Copies the file <legacyFolder>/velmora.sqlite and its -wal, -shm and -journal companion
// files to `newPath` when nothing is there yet; folders bearing those names are ignored.
// The copies are written under temporary names and renamed at the end, the main file
// last, so a copy that fails part-way leaves no new database behind and the next start
// tries again. The legacy files stay where they are.
void migrateLegacyDatabaseIfNeeded(const QString &newPath, const QString &legacyFolder);

} // namespace DatabasePath
