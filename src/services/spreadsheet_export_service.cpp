#include "services/spreadsheet_export_service.h"

#include "database/app_database.h"
#include "models/local_date_time.h"
#include "repositories/athlete_repository.h"
#include "services/sheet_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <xlsxwriter.h>

namespace {

using SheetTable::Cell;

const QString xlsxExtension = QStringLiteral("xlsx");
const QString csvExtension = QStringLiteral("csv");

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
    explicit Workbook(const QString &path)
    {
        lxw_workbook_options options {};
        // Rows are written in order and never revisited, so they can go to disk as they come.
        options.constant_memory = LXW_TRUE;
        m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_workbook)
            throw std::runtime_error("impossibile creare il foglio di calcolo");
        m_sheet = workbook_add_worksheet(m_workbook, "Schede");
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

void check(lxw_error error, const AthleteSheet *sheet, std::size_t column)
{
    if (error == LXW_NO_ERROR)
        return;
    const std::string header = SheetTable::headers()[column].toStdString();
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw std::runtime_error("il testo di \u00ab" + header + "\u00bb nella scheda di "
            + sheet->displayName().toStdString()
            + " supera i 32.767 caratteri che una cella .xlsx pu\u00f2 contenere");
    }
    throw std::runtime_error("impossibile scrivere \u00ab" + header + "\u00bb: " + lxw_strerror(error));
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
    AppDatabase *database = &m_database;
    return m_fileDialogs
        .chooseSaveTarget(
            QStringLiteral("Esporta foglio di calcolo"), QStringLiteral("velmora_schede.xlsx"), filters())
        .then([database](std::optional<SaveTarget> target) {
            if (!target)
                return QtFuture::makeReadyFuture(false);
            return database
                ->run([](Sqlite::Connection &connection) {
                    return AthleteRepository::findAll(connection, AthleteRepository::Photos::Skip);
                })
                // Off the database's thread too, which other work may be waiting for.
                .then(QtFuture::Launch::Async, [target = *target](std::vector<SheetPtr> sheets) {
                    write(std::move(sheets), formatFor(target), target.path);
                    return true;
                });
        })
        .unwrap();
}

QByteArray SpreadsheetExportService::csv(const std::vector<SheetPtr> &sheets)
{
    QByteArray out;
    appendCsvRecord(out, SheetTable::headers());
    std::vector<Cell> row;
    std::vector<QString> fields;
    for (const SheetPtr &sheet : sheets) {
        SheetTable::fillRow(*sheet, row);
        fields.assign(row.size(), QString());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Cell &cell = row[i];
            switch (cell.kind) {
            case Cell::Kind::Empty:
                break;
            case Cell::Kind::Text:
                fields[i] = csvText(cell.text);
                break;
            case Cell::Kind::Number:
                fields[i] = QString::number(cell.number);
                break;
            case Cell::Kind::Date:
                fields[i] = isoDateText(cell.date);
                break;
            }
        }
        appendCsvRecord(out, fields);
    }
    return out;
}

void SpreadsheetExportService::writeXlsx(const std::vector<SheetPtr> &sheets, const QString &path)
{
    Workbook workbook(path);
    lxw_worksheet *sheet = workbook.sheet();
    const std::vector<QString> &headers = SheetTable::headers();
    const auto lastColumn = lxw_col_t(headers.size() - 1);
    worksheet_freeze_panes(sheet, 1, 0);
    // Item titles run to five lines at the column width.
    worksheet_set_row(sheet, 0, 75, nullptr);
    worksheet_set_column(sheet, 0, 0, 18, nullptr);
    worksheet_set_column(sheet, 1, 1, 24, nullptr);
    worksheet_set_column(sheet, 2, 2, 11, nullptr);
    worksheet_set_column(sheet, 3, lastColumn, 18, nullptr);
    for (std::size_t column = 0; column < headers.size(); ++column) {
        check(worksheet_write_string(
                  sheet, 0, lxw_col_t(column), headers[column].toUtf8().constData(), workbook.bold()),
            nullptr, column);
    }

    std::vector<Cell> row;
    lxw_row_t rowNumber = 0;
    for (const SheetPtr &sheetPtr : sheets) {
        ++rowNumber;
        SheetTable::fillRow(*sheetPtr, row);
        for (std::size_t column = 0; column < row.size(); ++column) {
            const Cell &cell = row[column];
            const auto col = lxw_col_t(column);
            lxw_error error = LXW_NO_ERROR;
            switch (cell.kind) {
            case Cell::Kind::Empty:
                break;
            case Cell::Kind::Text:
                // Always a string cell, so text that starts like a formula stays text.
                error
                    = worksheet_write_string(sheet, rowNumber, col, xlsxText(cell.text).constData(), nullptr);
                break;
            case Cell::Kind::Number:
                error = worksheet_write_number(sheet, rowNumber, col, cell.number, nullptr);
                break;
            case Cell::Kind::Date:
                if (excelDate(cell.date)) {
                    lxw_datetime date { cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0 };
                    error = worksheet_write_datetime(sheet, rowNumber, col, &date, workbook.date());
                } else if (cell.date.isValid()) {
                    error = worksheet_write_string(
                        sheet, rowNumber, col, isoDateText(cell.date).toUtf8().constData(), nullptr);
                }
                break;
            }
            check(error, sheetPtr.get(), column);
        }
    }
    worksheet_autofilter(sheet, 0, 0, rowNumber, lastColumn);
    workbook.close();
}

void SpreadsheetExportService::write(std::vector<SheetPtr> sheets, Format format, const QString &path)
{
    SheetTable::sortNewestFirst(sheets);
    if (format == Format::Csv) {
        const QByteArray bytes = csv(sheets);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return;
    }
    // The workbook is written beside the target and moved over it once complete, so a failure
    // leaves an existing file as it was.
    const QFileInfo target(path);
    QTemporaryFile partial(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!partial.open())
        throw std::runtime_error(partial.errorString().toStdString());
    partial.close();
    writeXlsx(sheets, partial.fileName());
    const QFileDevice::Permissions permissions = target.exists()
        ? QFile::permissions(path)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(path).constData())
        != 0)
        throw std::runtime_error(path.toStdString() + ": " + std::strerror(errno));
    partial.setAutoRemove(false);
    QFile::setPermissions(path, permissions);
}
