#include "report/report_delivery.h"

#include "models/athlete_sheet.h"
#include "platform/async.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "report/pdf_document_theme.h"
#include "report/pdf_file_name.h"
#include "report/report_builder.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// The chosen path ending in ".pdf". The dialog adds it to a name typed without any extension;
// a name with another one ("Rossi.v2") gets it here.
QString withPdfExtension(const QString &path)
{
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

// Written whole or not at all: a write that fails (a full disk, no permission) leaves no
// empty or partial file, and a file it was to replace as it was.
void writeReport(const QString &path, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw std::runtime_error("il documento creato è vuoto");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// Asks where to save `bytes`, proposing `proposed`, and writes them there.
QFuture<void> saveWhereChosen(FileDialogs *dialogs, const QString &proposed, const QByteArray &bytes)
{
    return dialogs
        ->chooseSaveTarget(QStringLiteral("Salva scheda atleta"), proposed,
            { FileFilter { QStringLiteral("PDF"), { QStringLiteral("pdf") } } })
        .then([dialogs, bytes](const std::optional<SaveTarget> &target) {
            if (!target)
                return QtFuture::makeReadyFuture();
            const QString path = withPdfExtension(target->path);
            // The dialog asked before replacing the name as typed, not the name completed
            // here: it is asked again, about the completed name.
            if (path != target->path && QFileInfo::exists(path))
                return saveWhereChosen(dialogs, path, bytes);
            writeReport(path, bytes);
            return QtFuture::makeReadyFuture();
        })
        .unwrap();
}

} // namespace

ReportDelivery::ReportDelivery(FileDialogs &dialogs, PrintService &printer, QObject *context)
    : m_dialogs(dialogs)
    , m_printer(printer)
    , m_context(context)
{ }

QFuture<void> ReportDelivery::savePdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    // The editor keeps writing into its sheet while the worker reads: the worker gets a copy.
    auto built
        = Async::run([sheet = AthleteSheet(sheet), logo] { return ReportBuilder().build(sheet, logo); });
    FileDialogs *dialogs = &m_dialogs;
    return Async::on(m_context, built)
        .then([dialogs, name = pdfExportFileName(sheet)](
                  const QByteArray &bytes) { return saveWhereChosen(dialogs, name, bytes); })
        .unwrap();
}

QFuture<void> ReportDelivery::printPdf(const AthleteSheet &sheet, const std::optional<QByteArray> &logo)
{
    using Laid = std::shared_ptr<const PdfDocument::Laid>;
    // Laid out once: every paper the dialog asks for gets the same A4 pages.
    auto laid = Async::run([sheet = AthleteSheet(sheet), logo] {
        return Laid(
            std::make_shared<const PdfDocument::Laid>(ReportBuilder().document(sheet, logo).layout()));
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
