#include "bench_sheets.h"
#include "models/squad_overview.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

constexpr int sheetCount = 5000;
constexpr int athleteCount = 3000;

// What the overview reads of each sheet, read with plain prepared statements from the
// 5,000-sheet file: the names and date of every sheet and the score and priority of every
// item, each text turned into a QString. Grouping, choosing the latest sheet and averaging
// are left out.
std::size_t plainRead(sqlite3 *db)
{
    std::size_t rows = 0;
    for (const char *query : { "SELECT athlete_id, field_key, value FROM athlete_fields "
                               "WHERE field_key IN ('cognome', 'nome', 'idAtleta', 'dataScheda')",
             "SELECT athlete_id, assessment_id, score, priority FROM assessments" }) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const QString text = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                    sqlite3_column_bytes(statement, column));
                benchmark::DoNotOptimize(text.size());
            }
            ++rows;
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

// The squad page's overview of 3,000 athletes from their 5,000 sheets held in memory (each
// athlete's latest sheet, days since, sheet count, the three area means, the priority-A count;
// then sorted by days since and the 40 items' standings), against reading the same rows from the
// file with plain prepared statements. ratio = overview / plain read (the figure to hold at 1.5
// or less).
void BM_SquadOverview(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    const std::vector<SheetPtr> sheets = BenchSheets::makeSheets(sheetCount, athleteCount);
    BenchSheets::fillDatabase(path, sheets);
    const std::unique_ptr<Sqlite::Connection> connection = BenchSheets::openDatabase(path);
    const QDate today(2026, 12, 15);
    double oursSeconds = 0;
    double plainSeconds = 0;
    std::size_t athletes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::vector<SquadOverview::Row> rows = SquadOverview::rows(sheets, today);
        SquadOverview::sort(rows, SquadOverview::Column::DaysSince, true);
        const std::vector<SquadOverview::ItemStanding> items = SquadOverview::itemStandings(rows);
        benchmark::DoNotOptimize(items.data());
        const double ours = secondsSince(start);
        athletes = rows.size();

        start = Clock::now();
        benchmark::DoNotOptimize(plainRead(connection->handle()));
        plainSeconds += secondsSince(start);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["athletes"] = double(athletes);
    state.counters["plain_read_ms"] = plainSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / plainSeconds;
}
BENCHMARK(BM_SquadOverview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
