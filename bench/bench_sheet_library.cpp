#include "bench_sheets.h"
#include "database/app_database.h"
#include "library/sheet_library.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/sheet_photo_provider.h"
#include "services/unsaved_edits.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int athletesPerSheets(int sheets)
{
    return std::max(1, sheets * 3 / 5);
}

// CPU time of the calling thread: the window's thread is what an autosave must not hold up,
// and the other threads of a shared machine do not count in it.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the window's thread holds after loading `count` sheets: the library, its photos, the
// grid over it and, open on the saved sheet's athlete, the picker; and the list of unsaved
// edits, which hands each save to the database worker.
struct Loaded
{
    explicit Loaded(int count)
        : sheets(BenchSheets::makeSheets(count, athletesPerSheets(count)))
        , database([path = folder.filePath(QStringLiteral("velmora.sqlite"))] { return path; })
        , unsaved(database)
        , grid(library)
    {
        photos.publish(sheets);
        library.reset(sheets, HomeAthleteGrid::visibleAthletes(sheets, QString()));
        saved = sheets[sheets.size() / 2];
        picker = std::make_unique<AthleteSheetPickerState>(library.athlete(saved->athleteKey())->sheets);
        QObject::connect(
            &library, &SheetLibrary::sheetChanged, picker.get(), &AthleteSheetPickerState::sheetChanged);
        save(0); // opens the database
    }

    // One autosave as the home screen makes it once the editor asks: the sheet handed to the
    // worker through the list of unsaved edits, then, back on this thread, its photo published
    // again and the library told. Returns this thread's CPU time for it; the worker's is not
    // counted, nor the wait for it.
    double save(int round)
    {
        saved->setField(QStringLiteral("societa"), QStringLiteral("Club %1").arg(round % 2), clock);
        const double start = threadSeconds();
        QEventLoop loop;
        Async::on(&loop, unsaved.store(saved))
            .then([this] {
                photos.publish(*saved);
                library.changed(saved);
            })
            .then(&loop, [&loop] { loop.quit(); });
        loop.exec();
        return threadSeconds() - start;
    }

    QTemporaryDir folder;
    std::vector<SheetPtr> sheets;
    AppDatabase database;
    UnsavedEdits unsaved;
    SheetLibrary library;
    SheetPhotos photos;
    HomeAthleteGridModel grid;
    SheetPtr saved;
    std::unique_ptr<AthleteSheetPickerState> picker;
    SystemClock clock;
};

// The window thread's work for one autosave with N sheets loaded, against the same with one
// sheet, the two measured by turns, 50 saves an iteration; ratio = N sheets / one sheet (the figure
// to hold at 1.2 or less).
void BM_AutosaveWindowThread(benchmark::State &state)
{
    Loaded one(1);
    Loaded many(int(state.range(0)));
    constexpr int savesPerRound = 50;
    double oursSeconds = 0;
    double referenceSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int i = 0; i < savesPerRound; ++i) {
            referenceSeconds += one.save(round);
            ours += many.save(round);
            ++round;
        }
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    state.counters["sheets"] = double(state.range(0));
    state.counters["save_us"] = oursSeconds * 1e6 / double(round);
    state.counters["reference_us"] = referenceSeconds * 1e6 / double(round);
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
BENCHMARK(BM_AutosaveWindowThread)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

} // namespace
