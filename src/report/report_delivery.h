#pragma once

#include <QByteArray>
#include <QFuture>
#include <optional>

class AthleteSheet;
class FileDialogs;
class PrintService;
class QObject;

// Saves or prints the report of a sheet as it is when the action starts. Neither action
// saves the sheet.
//
// The report is built on a worker thread from a copy of the sheet, so a long report never
// freezes the window; the dialogs and the printer then run on the thread of `context`. When
// `context` is destroyed before the build ends, the action stops there: no dialog opens and
// the returned future is cancelled.
class ReportDelivery
{
public:
    ReportDelivery(FileDialogs &dialogs, PrintService &printer, QObject *context);

    // Builds the report, then asks where to write it, proposing the report's file name; a
    // name without ".pdf" gets it. The file is written whole or not at all. A failed build
    // opens no dialog.
    QFuture<void> savePdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo);
    // Builds the report, then hands it to the print dialog under the proposed file name.
    QFuture<void> printPdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo);

private:
    FileDialogs &m_dialogs;
    PrintService &m_printer;
    QObject *m_context;
};
