#include "bench_sheets.h"
#include "library/sheet_library.h"
#include "screens/home/home_athlete_grid.h"

#include <QSet>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

constexpr int sheetCount = 5000;
constexpr int athleteCount = 3000;
// One letter, as typed first into the search field; it matches most names of the archive.
const QString query = QStringLiteral("a");

// The archive as the home screen holds it: most recently updated first.
const std::vector<SheetPtr> &archive()
{
    static const std::vector<SheetPtr> sheets = [] {
        std::vector<SheetPtr> list = BenchSheets::makeSheets(sheetCount, athleteCount);
        std::reverse(list.begin(), list.end());
        return list;
    }();
    return sheets;
}

// The reference's input: the display names of the 3,000 athletes in no particular order.
std::vector<QString> shuffledNames()
{
    QSet<QString> seen;
    std::vector<QString> names;
    for (const SheetPtr &sheet : archive()) {
        if (!seen.contains(sheet->athleteKey())) {
            seen.insert(sheet->athleteKey());
            names.push_back(sheet->displayName());
        }
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

// Page faults of the process so far. On virtual machines a fault can cost tens of microseconds,
// so memory the allocator returned to the system and takes back shows in the timings; the warm
// case reports its faults per call.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The floor for any sorted list of the athletes: std::sort of their 3,000 display names
// (QString's operator<, by UTF-16 code units), on a fresh copy of the shuffled list.
double sortNamesSeconds(const std::vector<QString> &names)
{
    const auto start = Clock::now();
    std::vector<QString> copy = names;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
    return secondsSince(start);
}

// Every keystroke after the first: the sheets' derived names (display name, athlete key, search
// and sort keys) are already cached, as they are once the grid has been shown, because nothing
// changes a field while the user types. Each iteration runs visibleAthletes and then the
// reference back to back; ratio = visibleAthletes time / sort time (the figure to hold at 4 or
// less).
void BM_VisibleAthletesWarm(benchmark::State &state)
{
    const std::vector<SheetPtr> &sheets = archive();
    const std::vector<QString> names = shuffledNames();
    benchmark::DoNotOptimize(HomeAthleteGrid::visibleAthletes(sheets, QString()));
    double oursSeconds = 0;
    double referenceSeconds = 0;
    std::size_t visible = 0;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const auto start = Clock::now();
        std::vector<AthleteGroup> groups = HomeAthleteGrid::visibleAthletes(sheets, query);
        const double ours = secondsSince(start);
        faults += minorFaults() - faultsBefore;
        visible = groups.size();
        groups = {};

        referenceSeconds += sortNamesSeconds(names);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["athletes"] = double(names.size());
    state.counters["visible"] = double(visible);
    state.counters["page_faults"] = double(faults) / double(state.iterations());
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_VisibleAthletesWarm)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A keystroke in the search field as the grid takes it: the library's athletes, already sorted,
// filtered into the grid's rows. Each iteration types the letter and then clears the field (the
// clearing is not timed), with the reference in between; ratio = keystroke / sort of the names
// (the figure to hold at 2 or less).
void BM_SearchKeystroke(benchmark::State &state)
{
    const std::vector<SheetPtr> &sheets = archive();
    const std::vector<QString> names = shuffledNames();
    SheetLibrary library;
    library.reset(sheets, HomeAthleteGrid::visibleAthletes(sheets, QString()));
    HomeAthleteGridModel grid(library);
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        grid.setQuery(query);
        const double ours = secondsSince(start);
        grid.setQuery(QString());
        referenceSeconds += sortNamesSeconds(names);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    grid.setQuery(query);
    state.counters["visible"] = double(grid.count());
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond)->UseManualTime();

// For information: the first search after the sheets were loaded, when every sheet still has to
// work out its derived names. Each iteration runs on fresh copies of sheets that never computed
// them; the copying is not timed.
void BM_VisibleAthletesCold(benchmark::State &state)
{
    const std::vector<QString> names = shuffledNames();
    std::vector<AthleteSheet> pristine;
    pristine.reserve(sheetCount);
    for (int i = sheetCount - 1; i >= 0; --i)
        pristine.push_back(BenchSheets::makeSheet(i, athleteCount));
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        std::vector<SheetPtr> sheets;
        sheets.reserve(pristine.size());
        for (const AthleteSheet &sheet : pristine)
            sheets.push_back(std::make_shared<AthleteSheet>(sheet));

        const auto start = Clock::now();
        std::vector<AthleteGroup> groups = HomeAthleteGrid::visibleAthletes(sheets, query);
        const double ours = secondsSince(start);
        groups = {};

        referenceSeconds += sortNamesSeconds(names);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_VisibleAthletesCold)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
