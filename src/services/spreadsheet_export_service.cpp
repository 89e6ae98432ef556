#include "services/spreadsheet_export_service.h"

#include "database/app_database.h"
#include "models/local_date_time.h"
#include "platform/action_promise.h"
#include "platform/async.h"
#include "platform/thread_handover.h"
#include "repositories/sheet_repository.h"
#include "services/sheet_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <xlsxwriter.h>

namespace {

using SheetTable::Cell;

const QString xlsxExtension = QStringLiteral("xlsx");
const QString csvExtension = QStringLiteral("csv");

// How the export's progress is shared out among its steps, by their times measured on 5,000
// full sheets. Reading the sheets takes as long for either format; then a .csv is mostly its
// rows, while an .xlsx is zipped once its rows are written, which takes longer than the rows.
struct Shares
{
    double read;
    double rows; // the rest is finishing the file
};
constexpr Shares csvShares { 0.60, 0.35 };
constexpr Shares xlsxShares { 0.35, 0.25 };
// Zipping a workbook takes about this many times as long as writing its rows.
constexpr double zipPerRows = 1.4;

Shares sharesOf(SpreadsheetExportService::Format format)
{
    return format == SpreadsheetExportService::Format::Csv ? csvShares : xlsxShares;
}

// The part of the writing (not counting the read) that goes to the rows.
double rowsOfWrite(SpreadsheetExportService::Format format)
{
    const Shares shares = sharesOf(format);
    return shares.rows / (1 - shares.read);
}

// Reports a step that tells nothing of its own progress (zipping a workbook) by the time it has
// taken against the time it is expected to take: steadily up to nine tenths of its share, then
// ever more slowly, so that the bar keeps moving but never looks done before the step is.
class PacedStep
{
public:
    using Clock = std::chrono::steady_clock;

    PacedStep(const SpreadsheetExportService::Progress &progress, double from, double share,
        Clock::duration expected)
    {
        if (!progress)
            return;
        m_ticker = std::thread([this, progress, from, share, expected] {
            const Clock::time_point start = Clock::now();
            const double expectedSeconds = std::max(0.001, std::chrono::duration<double>(expected).count());
            std::unique_lock lock(m_mutex);
            while (!m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_over; })) {
                const double t
                    = std::chrono::duration<double>(Clock::now() - start).count() / expectedSeconds;
                const double done = t < 0.9 ? t : 0.9 + 0.1 * (1 - std::exp((0.9 - t) / 0.5));
                progress(from + share * done);
            }
        });
    }
    ~PacedStep()
    {
        if (!m_ticker.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_cv.notify_one();
        m_ticker.join();
    }
    PacedStep(const PacedStep &) = delete;
    PacedStep &operator=(const PacedStep &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_over = false;
    std::thread m_ticker;
};

// A spreadsheet offered a cell that starts like a formula evaluates it on opening: in a .csv
// nothing marks a cell as text except the apostrophe that spreadsheets themselves use for it.
QString csvText(const QString &text)
{
    return SheetTable::readsAsFormula(text) ? QLatin1Char('\'') + text : text;
}

void appendCsvField(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quoted
        = utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
    if (!quoted) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvRecord(QByteArray &out, const std::vector<QString> &fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

QString csvField(const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Empty:
        break;
    case Cell::Kind::Text:
        return csvText(cell.text);
    case Cell::Kind::Number:
        return QString::number(cell.number);
    case Cell::Kind::Date:
        return isoDateText(cell.date);
    }
    return {};
}

void appendCsvRecord(QByteArray &out, const std::vector<Cell> &row, std::vector<QString> &fields)
{
    fields.assign(row.size(), QString());
    for (std::size_t i = 0; i < row.size(); ++i)
        fields[i] = csvField(row[i]);
    appendCsvRecord(out, fields);
}

// A line break inside a cell is a bare LF; a CR would be kept as the escape _x000D_, which
// not every reader turns back into a character.
QByteArray xlsxText(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text.toUtf8();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.toUtf8();
}

// Excel counts days from 1900; a date outside its range is written as text instead.
bool excelDate(const QDate &date)
{
    return date.isValid() && date.year() >= 1900 && date.year() <= 9999;
}

class Workbook
{
public:
    Workbook(const QString &path, const QString &title)
    {
        lxw_workbook_options options {};
        // Rows are written in order and never revisited, so they can go to disk as they come.
        options.constant_memory = LXW_TRUE;
        m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_workbook)
            throw std::runtime_error("impossibile creare il foglio di calcolo");
        m_sheet = workbook_add_worksheet(m_workbook, title.toUtf8().constData());
        if (!m_sheet)
            throw std::runtime_error("impossibile creare il foglio di calcolo");
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        format_set_text_wrap(m_bold);
        format_set_align(m_bold, LXW_ALIGN_VERTICAL_TOP);
        m_date = workbook_add_format(m_workbook);
        format_set_num_format(m_date, "dd/mm/yyyy");
    }
    ~Workbook()
    {
        if (m_workbook)
            workbook_close(m_workbook);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_worksheet *sheet() const { return m_sheet; }
    lxw_format *bold() const { return m_bold; }
    lxw_format *date() const { return m_date; }

    void close()
    {
        const lxw_error error = workbook_close(std::exchange(m_workbook, nullptr));
        if (error != LXW_NO_ERROR)
            throw std::runtime_error(
                std::string("impossibile scrivere il foglio di calcolo: ") + lxw_strerror(error));
    }

private:
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_date = nullptr;
};

// `where` names the row for the coach: "nella scheda di Rossi Mario".
void check(lxw_error error, const QString &header, const QString &where)
{
    if (error == LXW_NO_ERROR)
        return;
    const std::string name = header.toStdString();
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw std::runtime_error("il testo di \u00ab" + name + "\u00bb " + where.toStdString()
            + " supera i 32.767 caratteri che una cella .xlsx pu\u00f2 contenere");
    }
    throw std::runtime_error("impossibile scrivere \u00ab" + name + "\u00bb: " + lxw_strerror(error));
}

// Text is always a string cell, so text that starts like a formula stays text.
lxw_error writeCell(const Workbook &workbook, lxw_row_t row, lxw_col_t col, const Cell &cell)
{
    lxw_worksheet *sheet = workbook.sheet();
    switch (cell.kind) {
    case Cell::Kind::Empty:
        break;
    case Cell::Kind::Text:
        return worksheet_write_string(sheet, row, col, xlsxText(cell.text).constData(), nullptr);
    case Cell::Kind::Number:
        return worksheet_write_number(sheet, row, col, cell.number, nullptr);
    case Cell::Kind::Date:
        if (excelDate(cell.date)) {
            lxw_datetime date { cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0 };
            return worksheet_write_datetime(sheet, row, col, &date, workbook.date());
        }
        if (cell.date.isValid())
            return worksheet_write_string(sheet, row, col, isoDateText(cell.date).toUtf8().constData(), nullptr);
        break;
    }
    return LXW_NO_ERROR;
}

void writeHeaders(const Workbook &workbook, const std::vector<QString> &headers)
{
    worksheet_freeze_panes(workbook.sheet(), 1, 0);
    for (std::size_t column = 0; column < headers.size(); ++column) {
        check(worksheet_write_string(workbook.sheet(), 0, lxw_col_t(column), headers[column].toUtf8().constData(),
                  workbook.bold()),
            headers[column], QString());
    }
}

void saveBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// The workbook is written beside the target and moved over it once complete, so a failure
// leaves an existing file as it was.
void replaceWithWorkbook(const QString &path, const std::function<void(const QString &)> &writeWorkbook)
{
    const QFileInfo target(path);
    QTemporaryFile partial(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!partial.open())
        throw std::runtime_error(partial.errorString().toStdString());
    partial.close();
    writeWorkbook(partial.fileName());
    const QFileDevice::Permissions permissions = target.exists()
        ? QFile::permissions(path)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(path).constData())
        != 0)
        throw std::runtime_error(path.toStdString() + ": " + std::strerror(errno));
    partial.setAutoRemove(false);
    QFile::setPermissions(path, permissions);
}

// The file the coach chose to write. None when the dialog was dismissed or failed: the export
// is then settled here, with false or with the failure.
template<typename Settle>
std::optional<SaveTarget> chosenTarget(QFuture<std::optional<SaveTarget>> &chosen, const Settle &settle)
{
    try {
        if (chosen.isCanceled()) {
            chosen.waitForFinished();
            throw std::runtime_error("esportazione interrotta");
        }
        if (std::optional<SaveTarget> target = chosen.result())
            return target;
        settle(false, nullptr);
    } catch (...) {
        settle(std::nullopt, std::current_exception());
    }
    return std::nullopt;
}

} // namespace

SpreadsheetExportService::SpreadsheetExportService(AppDatabase &database, FileDialogs &fileDialogs)
    : m_database(database)
    , m_fileDialogs(fileDialogs)
{ }

QList<FileFilter> SpreadsheetExportService::filters()
{
    return { FileFilter { QStringLiteral("Cartella di lavoro Excel"), { xlsxExtension } },
        FileFilter { QStringLiteral("CSV (valori separati da virgola)"), { csvExtension } } };
}

SpreadsheetExportService::Format SpreadsheetExportService::formatFor(const SaveTarget &target)
{
    const QString suffix = QFileInfo(target.path).suffix();
    if (suffix.compare(xlsxExtension, Qt::CaseInsensitive) == 0)
        return Format::Xlsx;
    if (suffix.compare(csvExtension, Qt::CaseInsensitive) == 0)
        return Format::Csv;
    return target.filterIndex == 1 ? Format::Csv : Format::Xlsx;
}

QFuture<bool> SpreadsheetExportService::exportSheets()
{
    // The export's future is settled by whichever step ends it, like the backup's: false when no
    // file is chosen, true once written, or the failure.
    const ActionPromise action;
    const std::shared_ptr<QPromise<bool>> &promise = action.shared();
    const QFuture<bool> exported = action.future();
    const auto settle = action.settler();
    const auto report = action.reporter(progressMaximum);

    AppDatabase *database = &m_database;
    m_fileDialogs
        .chooseSaveTarget(
            QStringLiteral("Esporta foglio di calcolo"), QStringLiteral("velmora_schede.xlsx"), filters())
        .then([promise, settle, report, database](QFuture<std::optional<SaveTarget>> chosen) {
            const std::optional<SaveTarget> target = chosenTarget(chosen, settle);
            if (!target)
                return;
            // Until now the export waited on the user; from here on it works, and says how far.
            promise->setProgressRange(0, progressMaximum);
            promise->setProgressValue(0);
            const Format format = formatFor(*target);
            const double readShare = sharesOf(format).read;
            const QFuture<std::vector<SheetPtr>> reading
                = database->run([report, readShare](Sqlite::Connection &connection) {
                      return SheetRepository::findAll(connection, SheetRepository::Photos::Skip,
                          [&report, readShare](double done) { report(readShare * done); });
                  });
            // Relayed to this thread before the continuation is chained: chained straight onto
            // the worker's future, it raced the worker finishing it.
            Async::on(QCoreApplication::instance(), reading)
                .then([settle, report, format, readShare, path = target->path](
                          QFuture<std::vector<SheetPtr>> read) {
                    // Written on the thread pool, off the database's thread too, which other
                    // work may be waiting for.
                    HandOver::startOnPool([settle, report, format, readShare, path, read] {
                        try {
                            // A read cancelled without a failure (the app closing) leaves no sheets.
                            if (read.isCanceled()) {
                                QFuture<std::vector<SheetPtr>>(read).waitForFinished();
                                throw std::runtime_error("esportazione interrotta");
                            }
                            std::vector<SheetPtr> sheets = read.result();
                            report(readShare);
                            write(std::move(sheets), format, path, [&report, readShare](double done) {
                                report(readShare + (1 - readShare) * done);
                            });
                            report(1);
                            settle(true, nullptr);
                        } catch (...) {
                            settle(std::nullopt, std::current_exception());
                        }
                    });
                });
        });
    return exported;
}

QByteArray SpreadsheetExportService::csv(const std::vector<SheetPtr> &sheets, const Progress &progress)
{
    QByteArray out;
    appendCsvRecord(out, SheetTable::headers());
    std::vector<Cell> row;
    std::vector<QString> fields;
    std::size_t done = 0;
    for (const SheetPtr &sheet : sheets) {
        if (progress)
            progress(double(done++) / double(sheets.size()));
        SheetTable::fillRow(*sheet, row);
        appendCsvRecord(out, row, fields);
    }
    return out;
}

void SpreadsheetExportService::writeXlsx(
    const std::vector<SheetPtr> &sheets, const QString &path, const Progress &progress)
{
    Workbook workbook(path, QStringLiteral("Schede"));
    lxw_worksheet *sheet = workbook.sheet();
    const std::vector<QString> &headers = SheetTable::headers();
    const auto lastColumn = lxw_col_t(headers.size() - 1);
    // Item titles run to five lines at the column width.
    worksheet_set_row(sheet, 0, 75, nullptr);
    worksheet_set_column(sheet, 0, 0, 18, nullptr);
    worksheet_set_column(sheet, 1, 1, 24, nullptr);
    worksheet_set_column(sheet, 2, 2, 11, nullptr);
    worksheet_set_column(sheet, 3, lastColumn, 18, nullptr);
    writeHeaders(workbook, headers);

    std::vector<Cell> row;
    lxw_row_t rowNumber = 0;
    const double rowsShare = rowsOfWrite(Format::Xlsx);
    const auto rowsStart = PacedStep::Clock::now();
    for (const SheetPtr &sheetPtr : sheets) {
        if (progress)
            progress(rowsShare * double(rowNumber) / double(sheets.size()));
        ++rowNumber;
        SheetTable::fillRow(*sheetPtr, row);
        for (std::size_t column = 0; column < row.size(); ++column) {
            check(writeCell(workbook, rowNumber, lxw_col_t(column), row[column]), headers[column],
                QStringLiteral("nella scheda di ") + sheetPtr->displayName());
        }
    }
    worksheet_autofilter(sheet, 0, 0, rowNumber, lastColumn);
    const auto rowsTime = PacedStep::Clock::now() - rowsStart;
    const PacedStep zipping(progress, rowsShare, 1 - rowsShare,
        std::chrono::duration_cast<PacedStep::Clock::duration>(rowsTime * zipPerRows));
    workbook.close();
}

void SpreadsheetExportService::write(
    std::vector<SheetPtr> sheets, Format format, const QString &path, const Progress &progress)
{
    SheetTable::sortNewestFirst(sheets);
    if (format == Format::Csv) {
        const double rowsShare = rowsOfWrite(Format::Csv);
        saveBytes(path,
            csv(sheets,
                progress ? Progress([&progress, rowsShare](double done) { progress(rowsShare * done); })
                         : Progress()));
        return;
    }
    replaceWithWorkbook(path, [&](const QString &partial) { writeXlsx(sheets, partial, progress); });
}

QByteArray SpreadsheetExportService::csv(const Table &table)
{
    QByteArray out;
    appendCsvRecord(out, table.headers);
    std::vector<QString> fields;
    for (const std::vector<Cell> &row : table.rows)
        appendCsvRecord(out, row, fields);
    return out;
}

void SpreadsheetExportService::writeXlsx(const Table &table, const QString &path)
{
    Workbook workbook(path, table.title);
    for (std::size_t column = 0; column < table.widths.size(); ++column)
        worksheet_set_column(workbook.sheet(), lxw_col_t(column), lxw_col_t(column), table.widths[column], nullptr);
    writeHeaders(workbook, table.headers);
    lxw_row_t rowNumber = 0;
    for (const std::vector<Cell> &row : table.rows) {
        ++rowNumber;
        for (std::size_t column = 0; column < row.size() && column < table.headers.size(); ++column) {
            check(writeCell(workbook, rowNumber, lxw_col_t(column), row[column]), table.headers[column],
                QStringLiteral("alla riga %1").arg(rowNumber + 1));
        }
    }
    if (!table.headers.empty())
        worksheet_autofilter(workbook.sheet(), 0, 0, rowNumber, lxw_col_t(table.headers.size() - 1));
    workbook.close();
}

void SpreadsheetExportService::write(const Table &table, Format format, const QString &path)
{
    if (format == Format::Csv)
        saveBytes(path, csv(table));
    else
        replaceWithWorkbook(path, [&](const QString &partial) { writeXlsx(table, partial); });
}

QFuture<bool> SpreadsheetExportService::exportTable(
    Table table, const QString &dialogTitle, const QString &proposedName)
{
    const ActionPromise action;
    const QFuture<bool> exported = action.future();
    const auto settle = action.settler();
    m_fileDialogs.chooseSaveTarget(dialogTitle, proposedName, filters())
        .then([settle, table = std::move(table)](QFuture<std::optional<SaveTarget>> chosen) {
            const std::optional<SaveTarget> target = chosenTarget(chosen, settle);
            if (!target)
                return;
            HandOver::startOnPool([settle, table, format = formatFor(*target), path = target->path] {
                try {
                    write(table, format, path);
                    settle(true, nullptr);
                } catch (...) {
                    settle(std::nullopt, std::current_exception());
                }
            });
        });
    return exported;
}
