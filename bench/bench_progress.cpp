#include "bench_sheets.h"
#include "models/athlete_progress.h"
#include "repositories/sheet_repository.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

constexpr int sheetCount = 50;

// One athlete's 50 sheets in the order the home screen would hold them (not by date).
std::vector<SheetPtr> athleteSheets()
{
    std::vector<SheetPtr> sheets = BenchSheets::makeSheets(sheetCount, 1);
    std::shuffle(sheets.begin(), sheets.end(), std::mt19937(11));
    return sheets;
}

// The floor for reading the sheets at all: their 2,000 scores copied into a plain array,
// walking each sheet's entries in stored order.
double copyScoresSeconds(const std::vector<SheetPtr> &sheets, std::vector<int> &scores)
{
    const auto start = Clock::now();
    std::size_t k = 0;
    for (const SheetPtr &sheet : sheets) {
        for (const auto &[id, entry] : std::as_const(*sheet).assessments())
            scores[k++] = entry.score;
    }
    benchmark::DoNotOptimize(scores.data());
    benchmark::ClobberMemory();
    return secondsSince(start);
}

// Each iteration computes the progress of the 50 sheets (ordering them by date, the area
// means, every item's scores and changes, the latest priorities) and then runs the reference
// back to back; ratio = progress time / copy time (the figure to hold at 20 or less).
void BM_AthleteProgress(benchmark::State &state)
{
    const std::vector<SheetPtr> sheets = athleteSheets();
    std::vector<int> scores(std::size_t(sheetCount) * 40);
    benchmark::DoNotOptimize(AthleteProgress::compute(sheets));
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        AthleteProgress::Progress progress = AthleteProgress::compute(sheets);
        benchmark::DoNotOptimize(progress.items.data());
        const double ours = secondsSince(start);
        progress = {};

        referenceSeconds += copyScoresSeconds(sheets, scores);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["scores"] = double(scores.size());
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_AthleteProgress)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The progress page's read: one athlete's 50 sheets, by their ids, in a database of 5,000 sheets
// of 100 athletes where 100 sheets of others carry a 512 KiB photo, against the same read in a
// database that holds that athlete alone; ratio = large archive / alone (the figure to hold at
// 1.2 or less). Each iteration reads from one and then the other, then computes the progress.
void BM_ProgressPageRead(benchmark::State &state)
{
    constexpr int archiveSheets = 5000;
    constexpr int athletes = 100;
    std::vector<SheetPtr> sheets = BenchSheets::makeSheets(archiveSheets, athletes);
    const QByteArray photo(512 * 1024, 'p');
    QStringList ids;
    std::vector<SheetPtr> alone;
    for (int i = 0; i < archiveSheets; ++i) {
        AthleteSheet &sheet = *sheets[std::size_t(i)];
        sheet.setPhotoBytes(i % 50 == 7 ? std::optional<QByteArray>(photo) : std::nullopt);
        if (i % athletes == 0) {
            ids << sheet.id();
            alone.push_back(sheets[std::size_t(i)]);
        }
    }
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("archive.sqlite"));
    const QString alonePath = folder.filePath(QStringLiteral("alone.sqlite"));
    BenchSheets::fillDatabase(archivePath, sheets);
    BenchSheets::fillDatabase(alonePath, alone);
    sheets.clear();
    const auto archive = BenchSheets::openDatabase(archivePath);
    const auto single = BenchSheets::openDatabase(alonePath);
    const auto read = [&ids](Sqlite::Connection &connection) {
        const auto start = Clock::now();
        const std::vector<SheetPtr> mine
            = SheetRepository::findByIds(connection, ids, SheetRepository::Photos::Skip);
        benchmark::DoNotOptimize(AthleteProgress::compute(mine));
        if (mine.size() != std::size_t(ids.size()))
            std::abort();
        return secondsSince(start);
    };
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const double ours = read(*archive);
        referenceSeconds += read(*single);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_ProgressPageRead)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
