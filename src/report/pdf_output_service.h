#pragma once

#include <QByteArray>
#include <QFuture>
#include <optional>

class AthleteSheet;
class FileDialogs;
class PrintService;

// Saves or prints the report of a sheet as it is in memory. Neither action saves the sheet.
class PdfOutputService
{
public:
    PdfOutputService(FileDialogs &dialogs, PrintService &printer);

    // Builds the report, then asks where to write it. A failed build opens no dialog.
    QFuture<void> savePdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo);
    // Builds the report, then hands it to the print dialog under the proposed file name.
    QFuture<void> printPdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo);

private:
    FileDialogs &m_dialogs;
    PrintService &m_printer;
};
