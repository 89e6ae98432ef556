/*
 * Measures how much slower the spreadsheet export service is than bare libxlsxwriter calls
 * producing the same table. data() builds one shared set of input on first use: the sheets in
 * generated order for the service, and ready-made cells in sorted order for writeDirectly. Sorting
 * and turning sheets into cells therefore count against the export only. BM_XlsxExport times the
 * two writers in turn and reports the ratio of their totals.
 */
#include "bench_sheets.h"
#include "models/local_date_time.h"
#include "services/sheet_table.h"
#include "services/spreadsheet_export_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <xlsxwriter.h>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;
using Cell = SheetTable::Cell;

constexpr int sheetCount = 5000;
// With 5,000 sheets, athletes 0 to 1,999 get two sheets each and the others one.
constexpr int athleteCount = 3000;

// A cell as the reference writes it: already UTF-8, already a number or a date.
struct PlainCell
{
    // Decides which of the members below writeDirectly reads; the others are ignored.
    Cell::Kind kind = Cell::Kind::Empty;
    std::string text;
    double number = 0;
    lxw_datetime date {};
};

// The sheets are generated by the member initialiser, before the constructor body reads them.
// Position i in rows follows the sorted order, so it need not match position i in sheets.
struct Export
{
    std::vector<SheetPtr> sheets = BenchSheets::makeSheets(sheetCount, athleteCount);
    std::vector<std::string> headers;
    std::vector<std::vector<PlainCell>> rows;

    Export()
    {
        for (const QString &header : SheetTable::headers())
            headers.push_back(header.toStdString());
        // Sorts a copy of the pointers, leaving the original order in place so that the service
        // still has its own sorting to do.
        std::vector<SheetPtr> ordered = sheets;
        SheetTable::sortNewestFirst(ordered);
        // Reused from sheet to sheet; the plain row is sized only after fillRow has filled it.
        std::vector<Cell> row;
        for (const SheetPtr &sheet : ordered) {
            SheetTable::fillRow(*sheet, row);
            std::vector<PlainCell> plain(row.size());
            for (std::size_t i = 0; i < row.size(); ++i) {
                plain[i].kind = row[i].kind;
                plain[i].text = row[i].text.toStdString();
                plain[i].number = row[i].number;
                // Copied for every kind, though only Date cells use it. The zero time makes the
                // stored value a whole day.
                plain[i].date
                    = lxw_datetime { row[i].date.year(), row[i].date.month(), row[i].date.day(), 0, 0, 0 };
            }
            rows.push_back(std::move(plain));
        }
    }
};

// Built on the first call and kept until the program ends, so the caller must fetch it before
// starting a clock.
const Export &data()
{
    static const Export instance;
    return instance;
}

// libxlsxwriter reports failure through return codes; throwing stops the benchmark from timing an
// incomplete file.
void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

// The reference: the same cells, formats, widths, frozen row and filter, written straight
// through libxlsxwriter with the same options.
void writeDirectly(const Export &e, const QString &path)
{
    lxw_workbook_options options {};
    // In this mode the library flushes each row once a later one begins, so cells must be written
    // in ascending row order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Schede");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    format_set_text_wrap(bold);
    format_set_align(bold, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    // Column numbers start at zero, so this needs at least one header.
    const auto lastColumn = lxw_col_t(e.headers.size() - 1);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_row(sheet, 0, 75, nullptr);
    worksheet_set_column(sheet, 0, 0, 18, nullptr);
    worksheet_set_column(sheet, 1, 1, 24, nullptr);
    worksheet_set_column(sheet, 2, 2, 11, nullptr);
    worksheet_set_column(sheet, 3, lastColumn, 18, nullptr);
    for (std::size_t c = 0; c < e.headers.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), e.headers[c].c_str(), bold));
    // Row 0 holds the headers, so r is raised before each data row. After 5,000 rows it is 5,000,
    // the last row used, which the filter range below relies on.
    lxw_row_t r = 0;
    for (const auto &row : e.rows) {
        ++r;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const PlainCell &cell = row[c];
            switch (cell.kind) {
            // Nothing is written, but c still advances, so later cells keep their columns.
            case Cell::Kind::Empty:
                break;
            case Cell::Kind::Text:
                check(worksheet_write_string(sheet, r, lxw_col_t(c), cell.text.c_str(), nullptr));
                break;
            case Cell::Kind::Number:
                check(worksheet_write_number(sheet, r, lxw_col_t(c), cell.number, nullptr));
                break;
            case Cell::Kind::Date:
                // The library's parameter is not const although it only reads the date. Without
                // the date format the cell would show a plain serial number.
                check(worksheet_write_datetime(
                    sheet, r, lxw_col_t(c), const_cast<lxw_datetime *>(&cell.date), date));
                break;
            }
        }
    }
    worksheet_autofilter(sheet, 0, 0, r, lastColumn);
    // Closing assembles the file and frees the workbook with its sheet and formats, so errors in
    // creating the file surface here and none of those pointers may be used afterwards.
    check(workbook_close(workbook));
}

// Each iteration writes the 5,000 sheets as an .xlsx file the way the export does (sorting,
// building every row from the sheets, writing beside the target and moving it into place),
// then the reference writes the same cells, prepared beforehand, straight into a file, back
// to back. The reported time is the export's; ratio = export / reference (hold at 1.5 or less).
void BM_XlsxExport(benchmark::State &state)
{
    // Fetched before the loop, which keeps the preparation out of the first iteration's time.
    const Export &e = data();
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString reference = dir.filePath(QStringLiteral("reference.xlsx"));
    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        SpreadsheetExportService::write(e.sheets, SpreadsheetExportService::Format::Xlsx, ours);
        // Read once, so the ratio and the reported time rest on the same measurement.
        const double oursTime = secondsSince(start);
        oursSeconds += oursTime;
        state.SetIterationTime(oursTime);
        start = Clock::now();
        writeDirectly(e, reference);
        referenceSeconds += secondsSince(start);
    }
    // Sizes come from the last iteration's files, read before the temporary folder is deleted with
    // dir.
    state.counters["bytes"] = double(QFile(ours).size());
    state.counters["reference_bytes"] = double(QFile(reference).size());
    state.counters["reference_ms"] = referenceSeconds * 1e3 / double(state.iterations());
    // A ratio of totals, not a mean of ratios: 6 s against 5 s gives 1.2.
    state.counters["ratio"] = oursSeconds / referenceSeconds;
}
// Manual time makes the library report the values passed to SetIterationTime, leaving out the
// reference run inside the loop. The fixed count gives five pairs of runs.
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
