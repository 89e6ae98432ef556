#include "bench_sheets.h"
#include "models/athlete_progress.h"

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

} // namespace
