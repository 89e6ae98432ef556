#pragma once

#include "models/athlete_sheet.h"
#include "platform/file_dialogs.h"
#include "services/sheet_table.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class AppDatabase;

// Every stored sheet as one spreadsheet, newest first, as an .xlsx workbook or a .csv file;
// and any other table of cells the screens show, written the same way.
class SpreadsheetExportService
{
public:
    enum class Format { Xlsx, Csv };

    // A header row and rows of cells (one per header), as a screen shows them.
    struct Table
    {
        // The workbook's worksheet name (at most 31 characters, none of []:*?/\).
        QString title;
        std::vector<QString> headers;
        std::vector<std::vector<SheetTable::Cell>> rows;
        // Column widths in characters, from the first column; the rest keep the default.
        std::vector<double> widths;
    };

    SpreadsheetExportService(AppDatabase &database, FileDialogs &fileDialogs);

    // Asks where to save and in which format, then reads the sheets and writes the file off
    // the user-interface thread. True when written, false when the dialog was cancelled;
    // fails with the error of the database or of writing the file. Once a file is chosen, the
    // future reports progress from 0 to progressMaximum while the sheets are read and written.
    QFuture<bool> exportSheets();
    static constexpr int progressMaximum = 1000;
    // Asks where to save `table` (proposing `proposedName`, an .xlsx name) and in which format,
    // then writes it off the user-interface thread: true when written, false when the dialog
    // was cancelled; fails with the error of writing the file.
    QFuture<bool> exportTable(Table table, const QString &dialogTitle, const QString &proposedName);

    // How far a step has come, from 0 to 1; called on the thread that does it (or, while a
    // workbook is zipped, which tells nothing of its progress, on one that paces it).
    using Progress = std::function<void(double)>;

    // The formats offered by the save dialog, .xlsx first.
    static QList<FileFilter> filters();
    // The extension of the chosen path decides; without a known one, the chosen filter.
    static Format formatFor(const SaveTarget &target);

    // The sheets, in the order given, as RFC 4180 text in UTF-8 with CRLF line ends; the
    // progress goes by the rows made.
    static QByteArray csv(const std::vector<SheetPtr> &sheets, const Progress &progress = {});
    // Writes the sheets, in the order given, as an .xlsx workbook at `path`; the progress goes
    // by the rows written, then by the time the zipping is expected to take.
    static void writeXlsx(
        const std::vector<SheetPtr> &sheets, const QString &path, const Progress &progress = {});
    // Sorts the sheets newest first and writes them in `format`, replacing `path` only once
    // the whole file is written; the progress covers the whole writing.
    static void write(
        std::vector<SheetPtr> sheets, Format format, const QString &path, const Progress &progress = {});

    // `table` as the sheets are written: RFC 4180 text, or a workbook with a bold, frozen
    // header row; text that reads as a formula stays text in either. `write` replaces `path`
    // only once the whole file is written.
    static QByteArray csv(const Table &table);
    static void writeXlsx(const Table &table, const QString &path);
    static void write(const Table &table, Format format, const QString &path);

private:
    AppDatabase &m_database;
    FileDialogs &m_fileDialogs;
};
