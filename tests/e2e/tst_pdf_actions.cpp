#include "app/router.h"
#include "e2e_support.h"
#include "models/athlete_sheet.h"
#include "platform/file_dialogs.h"
#include "report/report_delivery.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The real window with a new sheet open in the editor, every message of the window recorded.
class OpenEditor
{
public:
    // Walks from the empty home page to a filled editor, waiting at each step for the state the
    // next one needs. The three fields set at the end give the proposed name
    // Bianchi_Lia_S2025.pdf.
    OpenEditor()
        : app(storeTechnician)
    {
        // Connected before the first click, so that messages from opening the sheet are recorded
        // too. The lambda keeps this, so the object must stay where it was built.
        QObject::connect(app.composition().router.get(), &Router::messageRequested,
            [this](const QString &text) { messages << text; });
        QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
        app.click(app.find(QStringLiteral("add-sheet-button")));
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
        // The form page can be found while the navigator is still busy, so finding it is not
        // enough to go on.
        QVERIFY(
            app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
        editor = qvariant_cast<SheetEditorState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        QVERIFY(editor);
        // Typed, not yet stored: the report shows the sheet as it is in the editor.
        editor->setText(QStringLiteral("cognome"), QStringLiteral("Bianchi"));
        editor->setText(QStringLiteral("nome"), QStringLiteral("Lia"));
        editor->setText(QStringLiteral("stagione"), QStringLiteral("2025"));
    }

    // No message asked of the window within `ms`: waits on the router's signal, failing as
    // soon as one comes.
    bool noMessageWithin(int ms = 300)
    {
        // The spy sees what comes from now on, and the messages list what came earlier, so this
        // suits tests that expect no message at all. A pass takes the full wait.
        QSignalSpy spy(app.composition().router.get(), &Router::messageRequested);
        return !spy.wait(ms) && messages.isEmpty();
    }

    QQuickItem *saveButton() const { return app.find(QStringLiteral("save-pdf-button")); }
    QQuickItem *printButton() const { return app.find(QStringLiteral("print-button")); }
    // Goes through the editor taken from the form page, so the test that closes the page does not
    // call it afterwards.
    bool idle() const { return !editor->pdf()->busy(); }
    // An absent snack bar and one without text both give an empty string.
    QString snackBarText() const
    {
        QQuickItem *snackBar = app.find(QStringLiteral("snack-bar"));
        return snackBar ? snackBar->property("text").toString() : QString();
    }

    E2eApp app;
    SheetEditorState *editor = nullptr;
    QStringList messages;
};

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    // The dash sends the text to standard output. A failed run gives an empty string, so a missing
    // or unreadable PDF fails the caller's check on its contents.
    pdftotext.start(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
    pdftotext.waitForFinished(30000);
    return pdftotext.exitCode() == 0 ? QString::fromUtf8(pdftotext.readAllStandardOutput()) : QString();
}

} // namespace

// Qt Test runs the private slots as tests. The first five each build their own OpenEditor, so no
// messages, answers or print jobs carry over between them.
class PdfActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void savingWritesTheReportWhereChosen();
    void cancellingTheSaveWritesNothing();
    void failuresAreToldWithTheirLabel();
    void ctrlPPrintsUnderTheProposedName();
    void aFailureAfterTheEditorClosedIsDropped();
    void theSaveDialogProposesTheNameAndAddsPdf();
};

void PdfActionsTest::savingWritesTheReportWhereChosen()
{
    OpenEditor e;
    QTemporaryDir dir;
    // Typed without the extension.
    e.app.dialogs.saveTargetAnswers = { SaveTarget { dir.filePath(QStringLiteral("scelto")) } };

    e.app.click(e.saveButton());
    // Both actions wait while the report is on its way.
    QVERIFY(!e.idle());
    QVERIFY(!e.saveButton()->isEnabled());
    QVERIFY(!e.printButton()->isEnabled());
    QVERIFY(e.app.waitFor([&] { return e.idle(); }, 30000));
    QVERIFY(e.saveButton()->isEnabled());
    QVERIFY(e.printButton()->isEnabled());

    QCOMPARE(e.app.dialogs.calls.size(), std::size_t(1));
    QCOMPARE(e.app.dialogs.calls[0].title, QStringLiteral("Salva scheda atleta"));
    QCOMPARE(e.app.dialogs.calls[0].proposedName, QStringLiteral("Bianchi_Lia_S2025.pdf"));
    // The chosen name was "scelto": the report must be in scelto.pdf, with nothing left under the
    // bare name.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("scelto"))));
    const QString text = pdfText(dir.filePath(QStringLiteral("scelto.pdf")));
    QVERIFY2(text.contains(QStringLiteral("SCHEDA ATLETA")), qPrintable(text.left(200)));
    QVERIFY(text.contains(QStringLiteral("Bianchi")));
    QVERIFY(text.contains(QStringLiteral("Stagione: 2025")));
    QVERIFY(e.noMessageWithin());
}

void PdfActionsTest::cancellingTheSaveWritesNothing()
{
    OpenEditor e;
    QTemporaryDir dir;
    // An empty optional is the answer of a dialog that was cancelled.
    e.app.dialogs.saveTargetAnswers = { std::nullopt };
    e.app.click(e.saveButton());
    QVERIFY(e.app.waitFor([&] { return e.idle(); }, 30000));
    // Shows that the dialog was really asked, so the silence checked below comes from the cancel.
    QCOMPARE(e.app.dialogs.calls.size(), std::size_t(1));
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY(e.noMessageWithin());
    QVERIFY(e.snackBarText().isEmpty());
}

void PdfActionsTest::failuresAreToldWithTheirLabel()
{
    OpenEditor e;
    // A folder gone by the time of writing (a memory stick pulled out): the writer's reason
    // is told, and no file is left.
    QTemporaryDir dir;
    // The subfolder is never created, so opening the target for writing fails.
    const QString target = dir.filePath(QStringLiteral("chiavetta/scheda.pdf"));
    e.app.dialogs.saveTargetAnswers = { SaveTarget { target } };
    e.app.click(e.saveButton());
    QVERIFY(e.app.waitFor([&] { return !e.snackBarText().isEmpty(); }, 30000));
    const QString saveMessage = e.snackBarText();
    // The label with its final space is 39 characters long, so a size above 40 means that at least
    // two characters of reason follow it.
    QVERIFY2(saveMessage.startsWith(QStringLiteral("Errore durante il salvataggio del PDF: "))
            && saveMessage.size() > 40,
        qPrintable(saveMessage));
    // The message may show before the action is over, and the print button is disabled until then.
    QVERIFY(e.app.waitFor([&] { return e.idle(); }));
    QVERIFY(QDir(dir.path()).isEmpty());

    e.app.printer.failure = "stampante non raggiungibile";
    e.app.click(e.printButton());
    const QString printMessage
        = QStringLiteral("Errore durante la stampa del PDF: stampante non raggiungibile");
    QVERIFY(e.app.waitFor([&] { return e.snackBarText() == printMessage; }, 30000));
    QCOMPARE(e.messages, (QStringList { saveMessage, printMessage }));

    // A report that cannot be built opens no dialog and says, in Italian, which field of
    // which section to shorten.
    e.editor->setText(QStringLiteral("notePreliminari"), QStringLiteral("riga\n").repeated(400));
    e.app.click(e.printButton());
    QVERIFY(e.app.waitFor([&] { return e.messages.size() == 3; }, 30000));
    QCOMPARE(e.messages[2],
        QStringLiteral(
            "Errore durante la stampa del PDF: il campo «Note preliminari / limitazioni / elementi da "
            "tenere sotto osservazione» nella sezione «Anagrafica» non sta in una pagina: accorcia il "
            "testo per creare il PDF"));
    // The one job is that of the earlier print. The report that did not fit never reached the
    // printer, whose scripted failure is still set and would have given another message.
    QCOMPARE(e.app.printer.jobs.size(), std::size_t(1));
}

void PdfActionsTest::ctrlPPrintsUnderTheProposedName()
{
    OpenEditor e;
    QTemporaryDir dir;
    e.app.printer.outputPath = dir.filePath(QStringLiteral("stampa.pdf"));
    // A window shortcut reaches only the active window.
    QVERIFY(QTest::qWaitForWindowActive(e.app.window()));
    QTest::keyClick(e.app.window(), Qt::Key_P, Qt::ControlModifier);
    // A job is recorded before the action ends, so both are awaited.
    QVERIFY(e.app.waitFor([&] { return e.app.printer.jobs.size() == 1 && e.idle(); }, 30000));
    QCOMPARE(e.app.printer.jobs[0].name, QStringLiteral("Bianchi_Lia_S2025.pdf"));
    // The test runs on the GUI thread, and the print service must be called there, wherever the
    // report was built.
    QCOMPARE(e.app.printer.jobs[0].thread, QThread::currentThread());
    QVERIFY(pdfText(e.app.printer.outputPath).contains(QStringLiteral("Bianchi")));
    QVERIFY(e.messages.isEmpty());
}

void PdfActionsTest::aFailureAfterTheEditorClosedIsDropped()
{
    OpenEditor e;
    // Keeps the job open until finishHeld, which lets the editor close in between.
    e.app.printer.holdNext = true;
    e.app.click(e.printButton());
    QVERIFY(e.app.waitFor([&] { return e.app.printer.jobs.size() == 1; }, 30000));
    // The print dialog is open: a second click, or Ctrl+P, starts nothing more.
    QVERIFY(!e.printButton()->isEnabled());
    QTest::keyClick(e.app.window(), Qt::Key_P, Qt::ControlModifier);

    e.app.click(e.app.find(QStringLiteral("back-button")));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("athlete-form-page")); }));
    // The same error is shown as a message when the editor is open; here it must go nowhere.
    e.app.printer.finishHeld("stampante non raggiungibile");
    QVERIFY(e.noMessageWithin());
    QCOMPARE(e.app.printer.jobs.size(), std::size_t(1));
}

// The real save dialog, on an account without a Documents folder: it proposes the report's
// name, and a name typed without ".pdf" is saved with it.
void PdfActionsTest::theSaveDialogProposesTheNameAndAddsPdf()
{
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Declared after the temporary home, so it runs first: HOME points back to the old folder
    // before the temporary one is deleted.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", previousHome); });
    QTemporaryDir dir;
    const LocalDateTime created(QDate(2025, 3, 7), 9, 30);
    const AthleteSheet sheet({ .id = QStringLiteral("1"),
        .createdAt = created,
        .updatedAt = created,
        .fields = { { QStringLiteral("cognome"), QStringLiteral("Ferraresi") },
            { QStringLiteral("nome"), QStringLiteral("Giulia") },
            { QStringLiteral("stagione"), QStringLiteral("2025") } } });

    NativeFileDialogs dialogs;
    ScriptedPrintService printer;
    QObject context;
    QString proposed;
    QString title;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        // No dialog yet, or another modal widget: the next tick, 50 ms later, looks again.
        if (!name)
            return;
        // Stopped before the keys are sent, so that no later tick answers the dialog a second
        // time.
        answer.stop();
        title = dialog->windowTitle();
        // Read before the field is overwritten, as it holds the proposed name until then.
        proposed = name->text();
        name->setText(dir.filePath(QStringLiteral("Gara di marzo")));
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    // The ReportDelivery lives until the end of this statement, while the save goes on: the
    // pending work may use the dialogs, the printer and the context, which outlast the wait, but
    // not the object itself.
    const QFuture<void> saved = ReportDelivery(dialogs, printer, &context).savePdf(sheet, std::nullopt);
    // Keeps the event loop turning, which the timer needs to answer the dialog.
    QTRY_VERIFY_WITH_TIMEOUT(saved.isFinished(), 60000);
    QCOMPARE(title, QStringLiteral("Salva scheda atleta"));
    QCOMPARE(proposed, QStringLiteral("Ferraresi_Giulia_S2025.pdf"));
    // Comparing the whole list also rules out a second file without the extension.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Gara di marzo.pdf") });
    QVERIFY(pdfText(dir.filePath(QStringLiteral("Gara di marzo.pdf"))).contains(QStringLiteral("Ferraresi")));
}

QTEST_MAIN(PdfActionsTest)
#include "tst_pdf_actions.moc"
