#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class SheetEditorState;
class AthleteSheet;
class FileDialogs;
class ReportDelivery;
class PrintService;

// The editor's "Salva PDF" and "Stampa": the report of the sheet as it is at the click,
// including edits not stored yet. A failure is told at the bottom of the window, unless the
// editor has been closed in the meantime.
class PdfActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor")
    // True while a report is being built, or its dialog is open: the actions wait for it.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    PdfActions(SheetEditorState &editor, FileDialogs &dialogs, PrintService &printer);

    bool busy() const { return m_running > 0; }

    Q_INVOKABLE void savePdf();
    Q_INVOKABLE void printPdf();

signals:
    void busyChanged();
    void messageRequested(const QString &text);

private:
    using Action = QFuture<void> (ReportDelivery::*)(const AthleteSheet &, const std::optional<QByteArray> &);
    void runPdfAction(Action action, const QString &label);

    SheetEditorState &m_editor;
    FileDialogs &m_dialogs;
    PrintService &m_printer;
    int m_running = 0;
};
