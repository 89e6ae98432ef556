#include "backup/backup_merge.h"
#include "backup/backup_payload.h"
#include "backup/backup_writer.h"
#include "backup/database_backup_service.h"
#include "backup/import_preview.h"
#include "bench_sheets.h"
#include "platform/clock.h"
#include "platform/process_memory.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>
#include <variant>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;
using Json = DatabaseBackupService::Json;

constexpr int sheetCount = 5000;
constexpr int athleteCount = 3000;

// A column value as the reference binds it.
using PlainValue = std::variant<std::nullptr_t, qint64, double, std::string, QByteArray>;
struct PlainTable
{
    std::string insertSql;
    std::vector<std::vector<PlainValue>> rows;
};

// A backup of 5,000 full sheets, as export writes it and import parses it, and the same rows
// decoded once into plain values for the reference.
struct Backup
{
    QByteArray payloadBytes;
    std::optional<BackupPayload> payload;
    std::vector<PlainTable> tables;

    Backup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("source.sqlite"));
        BenchSheets::fillDatabase(path, BenchSheets::makeSheets(sheetCount, athleteCount));
        auto connection = BenchSheets::openDatabase(path);
        payloadBytes = BackupWriter::payload(*connection);
        payload.emplace(payloadBytes);

        for (const char *table :
            { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" }) {
            Sqlite::Statement select = connection->prepare(std::string("SELECT * FROM ") + table);
            PlainTable plain;
            plain.insertSql = std::string("INSERT INTO ") + table + " VALUES (";
            for (int i = 0; i < select.columnCount(); ++i)
                plain.insertSql += i ? ", ?" : "?";
            plain.insertSql += ")";
            while (select.step()) {
                std::vector<PlainValue> row;
                for (int i = 0; i < select.columnCount(); ++i) {
                    switch (select.columnType(i)) {
                    case Sqlite::ColumnType::Integer:
                        row.emplace_back(select.int64(i));
                        break;
                    case Sqlite::ColumnType::Float:
                        row.emplace_back(select.real(i));
                        break;
                    case Sqlite::ColumnType::Text:
                        row.emplace_back(std::string(select.textView(i)));
                        break;
                    case Sqlite::ColumnType::Blob:
                        row.emplace_back(select.blob(i));
                        break;
                    case Sqlite::ColumnType::Null:
                        row.emplace_back(nullptr);
                        break;
                    }
                }
                plain.rows.push_back(std::move(row));
            }
            tables.push_back(std::move(plain));
        }
    }
};

const Backup &backup()
{
    static const Backup instance;
    return instance;
}

// An empty database file opened as the application opens it, removed afterwards.
struct EmptyDatabase
{
    QTemporaryDir dir;
    std::unique_ptr<Sqlite::Connection> connection
        = BenchSheets::openDatabase(dir.filePath(QStringLiteral("target.sqlite")));
};

// The reference: every row of the backup inserted with one prepared statement per table, values
// bound as they are, in one transaction.
void plainInsert(sqlite3 *db, const std::vector<PlainTable> &tables)
{
    auto exec = [db](const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    };
    exec("BEGIN IMMEDIATE");
    for (const PlainTable &table : tables) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, table.insertSql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const auto &row : table.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int index = int(i + 1);
                std::visit(
                    [&](const auto &value) {
                        using T = std::decay_t<decltype(value)>;
                        if constexpr (std::is_same_v<T, std::nullptr_t>)
                            sqlite3_bind_null(stmt, index);
                        else if constexpr (std::is_same_v<T, qint64>)
                            sqlite3_bind_int64(stmt, index, value);
                        else if constexpr (std::is_same_v<T, double>)
                            sqlite3_bind_double(stmt, index, value);
                        else if constexpr (std::is_same_v<T, std::string>)
                            sqlite3_bind_text(stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
                        else
                            sqlite3_bind_blob(
                                stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
                    },
                    row[i]);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    exec("COMMIT");
}

// Each iteration merges the backup into a fresh empty database and then runs the reference on
// another, back to back, so that both see the same load on the shared machine. Both files are on
// disk with the application's settings, and both commits' syncs are timed. The reported time is
// the merge's; ratio = merge time / reference time (the figure to hold at 2 or less).
void BM_MergeBackup(benchmark::State &state)
{
    const Backup &b = backup();
    const SystemClock clock;
    double oursSeconds = 0;
    double referenceSeconds = 0;
    int inserted = 0;
    for (auto _ : state) {
        {
            EmptyDatabase target;
            const auto start = Clock::now();
            inserted = BackupMerge::merge(*target.connection, *b.payload, clock);
            const double ours = secondsSince(start);
            oursSeconds += ours;
            state.SetIterationTime(ours);
        }
        {
            EmptyDatabase target;
            const auto start = Clock::now();
            plainInsert(target.connection->handle(), b.tables);
            referenceSeconds += secondsSince(start);
        }
    }
    if (inserted != sheetCount)
        state.SkipWithError("the merge did not insert every sheet");
    std::size_t rows = 0;
    for (const PlainTable &table : b.tables)
        rows += table.rows.size();
    state.counters["rows"] = double(rows);
    state.counters["reference_ms"] = referenceSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_MergeBackup)->Unit(benchmark::kMillisecond)->UseManualTime();

// The preview of an import (the plan the merge follows, the sheets that differ and were changed
// later elsewhere, and the texts the dialog shows) against the merge of the same backup, each
// iteration on fresh databases, back to back. ratio = preview into an empty database / merge
// into one (the figure to hold at 0.5 or less). held_ratio = the preview into a database that
// already holds every sheet of the backup, each changed earlier there, so that every one has
// its rows compared: the most a preview reads, against the same merge.
void BM_ImportPreview(benchmark::State &state)
{
    const Backup &b = backup();
    const SystemClock clock;
    double previewSeconds = 0;
    double heldSeconds = 0;
    double mergeSeconds = 0;
    std::size_t newer = 0;
    for (auto _ : state) {
        {
            EmptyDatabase target;
            const auto start = Clock::now();
            const BackupMerge::Plan plan = BackupMerge::plan(*target.connection, *b.payload);
            benchmark::DoNotOptimize(ImportPreview::of(*b.payload, plan));
            const double seconds = secondsSince(start);
            previewSeconds += seconds;
            state.SetIterationTime(seconds);
        }
        {
            EmptyDatabase target;
            const auto start = Clock::now();
            benchmark::DoNotOptimize(BackupMerge::merge(*target.connection, *b.payload, clock));
            mergeSeconds += secondsSince(start);
        }
        {
            EmptyDatabase target;
            BackupMerge::merge(*target.connection, *b.payload, clock);
            target.connection->exec("UPDATE athlete_sheets SET updated_at = '2000-01-01T00:00:00.000000'");
            const auto start = Clock::now();
            const BackupMerge::Plan plan = BackupMerge::plan(*target.connection, *b.payload);
            benchmark::DoNotOptimize(ImportPreview::of(*b.payload, plan));
            heldSeconds += secondsSince(start);
            newer = plan.newer.size();
        }
    }
    state.counters["merge_ms"] = mergeSeconds * 1e3 / double(state.iterations());
    state.counters["held_ms"] = heldSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = previewSeconds / mergeSeconds;
    state.counters["held_ratio"] = heldSeconds / mergeSeconds;
    // 0: the copies hold the same rows, so none is offered, but each was compared.
    state.counters["newer"] = double(newer);
}
BENCHMARK(BM_ImportPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Bytes the allocator has handed out and not yet taken back, mapped chunks included.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The highest heapInUse() seen while it lives, sampled every 200 µs on a thread of its own.
class HeapPeak
{
public:
    HeapPeak()
        : m_peak(heapInUse())
        , m_sampler([this] {
            while (!m_stop.load(std::memory_order_relaxed)) {
                m_peak = std::max(m_peak.load(), heapInUse());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        })
    { }
    std::size_t stop()
    {
        m_stop = true;
        m_sampler.join();
        return std::max(m_peak.load(), heapInUse());
    }

private:
    std::atomic<std::size_t> m_peak;
    std::atomic<bool> m_stop { false };
    std::thread m_sampler;
};

// Peak memory of one merge of the 5,000-sheet backup, against the size of its JSON text. The
// rows read from the text are the merge's input and are held by the caller; their size is
// reported apart (rows_MB), measured as the heap growth of reading the text. merge_heap_MB is the highest
// heap growth during the merge (sampled, SQLite's own allocations included); merge_rss_MB is the growth of
// resident memory from before the merge to its high-water mark, which the kernel resets on request and so
// records exactly.
void BM_MergeBackupMemory(benchmark::State &state)
{
    const Backup &b = backup();
    const SystemClock clock;
    double rowsBytes = 0;
    double heapBytes = 0;
    double rssBytes = 0;
    for (auto _ : state) {
        const std::size_t beforeParse = heapInUse();
        std::optional<BackupPayload> parsed;
        parsed.emplace(b.payloadBytes);
        rowsBytes = double(heapInUse()) - double(beforeParse);
        parsed.reset();

        EmptyDatabase target;
        malloc_trim(0);
        ProcessMemory::resetPeak();
        const std::size_t rssBefore = ProcessMemory::statusBytes("VmRSS:");
        const std::size_t heapBefore = heapInUse();
        HeapPeak peak;
        benchmark::DoNotOptimize(BackupMerge::merge(*target.connection, *b.payload, clock));
        heapBytes = double(peak.stop()) - double(heapBefore);
        rssBytes = double(ProcessMemory::statusBytes("VmHWM:")) - double(rssBefore);
    }
    const double payload = double(b.payloadBytes.size());
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["payload_MB"] = payload / mb;
    state.counters["rows_MB"] = rowsBytes / mb;
    state.counters["merge_heap_MB"] = heapBytes / mb;
    state.counters["merge_rss_MB"] = rssBytes / mb;
    state.counters["heap_per_payload"] = heapBytes / payload;
    state.counters["rss_per_payload"] = rssBytes / payload;
}
BENCHMARK(BM_MergeBackupMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
