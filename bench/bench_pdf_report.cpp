#include "bench_sheets.h"
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "report/report_builder.h"

#include <benchmark/benchmark.h>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

// Every text field and every item's notes hold a realistic sentence `repeat` times over.
AthleteSheet filledSheet(int repeat)
{
    const QString sentence = QStringLiteral("Buona stabilità del braccio d’arco, da consolidare in gara. ");
    FieldMap fields;
    for (const QString &key : SheetVocabulary::textKeys())
        fields.insertOrAssign(key, sentence.repeated(repeat));
    const LocalDateTime created(QDate(2025, 3, 7), 9, 30);
    AthleteSheet sheet(
        { .id = QStringLiteral("1"), .createdAt = created, .updatedAt = created, .fields = fields });
    int k = 0;
    for (const AssessmentDefinition &item : assessmentCatalogue()) {
        AssessmentEntry &entry = sheet.entry(item.id.toString());
        entry.score = k++ % 5 + 1;
        entry.priority = QStringLiteral("M");
        entry.notes = sentence.repeated(repeat);
    }
    return sheet;
}

// Each iteration builds the report of a fully filled sheet (the reference) and of the same
// sheet with ten times as much text in every field; ratio = tenfold time / reference time
// (cost that grows linearly with the text keeps it near 10; the figure to hold is 12 or less).
void BM_PdfReportTenfoldText(benchmark::State &state)
{
    const AthleteSheet full = filledSheet(1);
    const AthleteSheet tenfold = filledSheet(10);
    const ReportBuilder service;
    benchmark::DoNotOptimize(service.build(full, std::nullopt));
    double fullSeconds = 0;
    double tenfoldSeconds = 0;
    std::size_t fullBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const QByteArray reference = service.build(full, std::nullopt);
        fullSeconds += secondsSince(start);
        fullBytes = reference.size();

        start = Clock::now();
        const QByteArray longer = service.build(tenfold, std::nullopt);
        const double ours = secondsSince(start);
        tenfoldSeconds += ours;
        benchmark::DoNotOptimize(longer.data());
        state.SetIterationTime(ours);
    }
    state.counters["full_ms"] = fullSeconds * 1e3 / double(state.iterations());
    state.counters["full_kib"] = double(fullBytes) / 1024;
    state.counters["ratio"] = tenfoldSeconds / fullSeconds;
}
BENCHMARK(BM_PdfReportTenfoldText)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

} // namespace
