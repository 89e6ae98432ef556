#pragma once

#include "database/sqlite.h"
#include "models/athlete_sheet.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

// Sheets and databases shaped like a large club's archive, shared by the benchmarks.
namespace BenchSheets {

// Sheet number `index`: 60 text fields, the 17 checks and the 40 assessments, belonging to
// athlete `index % athleteCount`. Athletes have distinct names; every sheet has its own date,
// id and update time, and one sheet in ten carries a 4 KiB photo.
AthleteSheet makeSheet(int index, int athleteCount);
std::vector<SheetPtr> makeSheets(int count, int athleteCount);

// Opens (creating) a database file as the application does.
std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path);

// Stores the sheets through the repository. The file's durability does not matter while it is
// filled, so syncing is off for the duration; the connection is closed afterwards.
void fillDatabase(const QString &path, const std::vector<SheetPtr> &sheets);

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace BenchSheets
