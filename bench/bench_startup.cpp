#include "bench_sheets.h"
#include "e2e_support.h"

#include <QApplication>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

constexpr int sheetCount = 5000;
constexpr int athleteCount = 3000;

// Two database files made once: 5,000 sheets of 3,000 athletes, and none; both with a
// technician, so that the app starts on the home screen.
struct Files
{
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    QString empty = dir.filePath(QStringLiteral("empty.sqlite"));

    Files()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        BenchSheets::fillDatabase(archive, BenchSheets::makeSheets(sheetCount, athleteCount));
        storeTechnician(archive);
        storeTechnician(empty);
    }
};

Files &files()
{
    static Files instance;
    return instance;
}

// Seconds from the start of the app on a copy of `file` (the copy itself not counted) until
// the home grid holds `athletes` cards and a frame has been drawn with them.
double startToStableGrid(const QString &file, int athletes)
{
    Clock::time_point start;
    E2eApp app([&](const QString &path) {
        if (!QFile::copy(file, path))
            throw std::runtime_error("copy failed");
        start = Clock::now();
    });
    QQuickWindow *window = app.window();
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    const auto gridReady = [&] {
        QQuickItem *grid = app.find(QStringLiteral("athlete-grid"));
        return athletes == 0 ? app.showsText(QStringLiteral("Nessuna scheda atleta"))
                             : grid && grid->property("count").toInt() == athletes;
    };
    if (!app.waitFor(gridReady, 60'000))
        throw std::runtime_error("the grid never showed");
    frames.clear();
    window->update();
    if (!frames.wait(10'000))
        throw std::runtime_error("no frame");
    return secondsSince(start);
}

// Start to a stable grid with the 5,000-sheet file against an empty one, both from a copy of
// the file to the first frame that shows the grid complete, the window's page set up in both.
// over_empty_ms = the difference (the figure to hold at 200 or less); ratio for information.
void BM_StartToStableGrid(benchmark::State &state)
{
    Files &f = files();
    double archiveSeconds = 0;
    double emptySeconds = 0;
    for (auto _ : state) {
        const double archive = startToStableGrid(f.archive, athleteCount);
        emptySeconds += startToStableGrid(f.empty, 0);
        archiveSeconds += archive;
        state.SetIterationTime(archive);
    }
    const double n = double(state.iterations());
    state.counters["empty_ms"] = emptySeconds * 1e3 / n;
    state.counters["over_empty_ms"] = (archiveSeconds - emptySeconds) * 1e3 / n;
    state.counters["ratio"] = archiveSeconds / emptySeconds;
}
BENCHMARK(BM_StartToStableGrid)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

} // namespace
