#include "report/pdf_output_service.h"

#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "report/pdf_document_theme.h"
#include "report/pdf_export_service.h"
#include "report/pdf_file_name.h"

PdfOutputService::PdfOutputService(FileDialogs &dialogs, PrintService &printer)
    : m_dialogs(dialogs)
    , m_printer(printer)
{ }

QFuture<void> PdfOutputService::savePdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    QByteArray bytes;
    try {
        bytes = PdfExportService().build(sheet, logo);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    return m_dialogs
        .saveFile(QStringLiteral("Salva scheda atleta"), pdfExportFileName(sheet),
            FileFilter { QStringLiteral("PDF"), { QStringLiteral("pdf") } }, bytes)
        .then([](bool) {});
}

QFuture<void> PdfOutputService::printPdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    std::shared_ptr<const PdfDocument::Laid> laid;
    try {
        // Laid out once: every paper the dialog asks for gets the same A4 pages.
        laid = std::make_shared<const PdfDocument::Laid>(PdfExportService().document(sheet, logo).layout());
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    return m_printer
        .print(pdfExportFileName(sheet),
            [laid](QPagedPaintDevice &device) { PdfDocument::paint(*laid, device); })
        .then([](bool) {});
}
