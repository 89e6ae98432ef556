/*
 * Shows the system print dialog for a high-resolution A4 printer and, once it is accepted, paints
 * the pages before returning, so the future handed back is already finished.
 */
#include "platform/print_service.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

QFuture<bool> NativePrintService::print(const QString &jobName, const PaintPages &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The pages carry their own margins.
    printer.setFullPage(true);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return QtFuture::makeReadyFuture(false);
    try {
        paint(printer);
    } catch (...) {
        // A throw while painting reaches the caller through the future.
        return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    return QtFuture::makeReadyFuture(true);
}
