#include "screens/editor/pdf_actions.h"

#include "report/report_delivery.h"
#include "screens/editor/sheet_editor_state.h"

#include <QFutureWatcher>

PdfActions::PdfActions(SheetEditorState &editor, FileDialogs &dialogs, PrintService &printer)
    : QObject(&editor)
    , m_editor(editor)
    , m_dialogs(dialogs)
    , m_printer(printer)
{ }

void PdfActions::savePdf()
{
    runPdfAction(&ReportDelivery::savePdf, QStringLiteral("il salvataggio"));
}

void PdfActions::printPdf()
{
    runPdfAction(&ReportDelivery::printPdf, QStringLiteral("la stampa"));
}

void PdfActions::runPdfAction(Action action, const QString &label)
{
    // A click that lands while a report is still on its way (a double click, a shortcut
    // held down) would open a second dialog over the first.
    if (busy())
        return;
    ++m_running;
    emit busyChanged();
    ReportDelivery output(m_dialogs, m_printer, this);
    const QFuture<void> done = (output.*action)(*m_editor.sheet(), m_editor.logoBytes());
    // Watched rather than continued: the job must end here whatever way it ends, cancelled
    // included, or the actions would stay disabled.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, label] {
        watcher->deleteLater();
        --m_running;
        emit busyChanged();
        std::optional<QString> error;
        try {
            watcher->future().waitForFinished();
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        } catch (...) {
            error = QStringLiteral("errore sconosciuto");
        }
        if (error && !m_editor.disposed())
            emit messageRequested(
                QStringLiteral("Errore durante ") + label + QStringLiteral(" del PDF: ") + *error);
    });
    watcher->setFuture(done);
}
