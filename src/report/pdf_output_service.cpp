#include "report/pdf_output_service.h"

#include "models/athlete_sheet.h"
#include "platform/async.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "platform/thread_handover.h"
#include "report/pdf_document_theme.h"
#include "report/pdf_export_service.h"
#include "report/pdf_file_name.h"

#include <QPromise>

namespace {

// `work()` on the global thread pool. Unlike QtConcurrent::run, which wraps every exception
// that is not a QException, the future fails with the very exception thrown, so its message
// reaches the user unchanged.
template<typename Work> auto inBackground(Work work) -> QFuture<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    HandOver::startOnPool([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        HandOver::finish(*promise);
    });
    return future;
}

} // namespace

PdfOutputService::PdfOutputService(FileDialogs &dialogs, PrintService &printer, QObject *context)
    : m_dialogs(dialogs)
    , m_printer(printer)
    , m_context(context)
{ }

QFuture<void> PdfOutputService::savePdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    // The editor keeps writing into its sheet while the worker reads: the worker gets a copy.
    auto built
        = inBackground([sheet = AthleteSheet(sheet), logo] { return PdfExportService().build(sheet, logo); });
    FileDialogs *dialogs = &m_dialogs;
    return Async::on(m_context, built)
        .then([dialogs, name = pdfExportFileName(sheet)](const QByteArray &bytes) {
            return dialogs->saveFile(QStringLiteral("Salva scheda atleta"), name,
                FileFilter { QStringLiteral("PDF"), { QStringLiteral("pdf") } }, bytes);
        })
        .unwrap()
        .then([](bool) {});
}

QFuture<void> PdfOutputService::printPdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    using Laid = std::shared_ptr<const PdfDocument::Laid>;
    // Laid out once: every paper the dialog asks for gets the same A4 pages.
    auto laid = inBackground([sheet = AthleteSheet(sheet), logo] {
        return Laid(
            std::make_shared<const PdfDocument::Laid>(PdfExportService().document(sheet, logo).layout()));
    });
    PrintService *printer = &m_printer;
    return Async::on(m_context, laid)
        .then([printer, name = pdfExportFileName(sheet)](const Laid &pages) {
            return printer->print(
                name, [pages](QPagedPaintDevice &device) { PdfDocument::paint(*pages, device); });
        })
        .unwrap()
        .then([](bool) {});
}
