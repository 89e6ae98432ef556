#include "e2e_support.h"
#include "screens/editor/athlete_form_page_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QProcess>
#include <QtTest>

namespace {

// The real window with a new sheet open in the editor, every message of the window recorded.
class OpenEditor
{
public:
    OpenEditor()
        : app(storeTechnician)
    {
        QObject::connect(app.composition().home.get(), &HomeScreenState::messageRequested,
            [this](const QString &text) { messages << text; });
        QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
        app.click(app.find(QStringLiteral("add-sheet-button")));
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
        QVERIFY(
            app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
        editor = qvariant_cast<AthleteFormPageState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        QVERIFY(editor);
        // Typed, not yet stored: the report shows the sheet as it is in the editor.
        editor->setText(QStringLiteral("cognome"), QStringLiteral("Bianchi"));
        editor->setText(QStringLiteral("nome"), QStringLiteral("Lia"));
        editor->setText(QStringLiteral("stagione"), QStringLiteral("2025"));
    }

    QQuickItem *saveButton() const { return app.find(QStringLiteral("save-pdf-button")); }
    QQuickItem *printButton() const { return app.find(QStringLiteral("print-button")); }
    bool idle() const { return !editor->pdf()->busy(); }
    QString snackBarText() const
    {
        QQuickItem *snackBar = app.find(QStringLiteral("snack-bar"));
        return snackBar ? snackBar->property("text").toString() : QString();
    }

    E2eApp app;
    AthleteFormPageState *editor = nullptr;
    QStringList messages;
};

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
    pdftotext.waitForFinished(30000);
    return pdftotext.exitCode() == 0 ? QString::fromUtf8(pdftotext.readAllStandardOutput()) : QString();
}

} // namespace

class PdfActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void savingWritesTheReportWhereChosen();
    void cancellingTheSaveWritesNothing();
    void failuresAreToldWithTheirLabel();
    void ctrlPPrintsUnderTheProposedName();
    void aFailureAfterTheEditorClosedIsDropped();
};

void PdfActionsTest::savingWritesTheReportWhereChosen()
{
    OpenEditor e;
    QTemporaryDir dir;
    e.app.dialogs.savePath = dir.filePath(QStringLiteral("scelto.pdf"));
    e.app.dialogs.saveAnswers = { true };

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
    const QString text = pdfText(e.app.dialogs.savePath);
    QVERIFY2(text.contains(QStringLiteral("SCHEDA ATLETA")), qPrintable(text.left(200)));
    QVERIFY(text.contains(QStringLiteral("Bianchi")));
    QVERIFY(text.contains(QStringLiteral("Stagione: 2025")));
    QTest::qWait(200);
    QVERIFY(e.messages.isEmpty());
}

void PdfActionsTest::cancellingTheSaveWritesNothing()
{
    OpenEditor e;
    QTemporaryDir dir;
    e.app.dialogs.savePath = dir.filePath(QStringLiteral("scelto.pdf"));
    e.app.dialogs.saveAnswers = { false };
    e.app.click(e.saveButton());
    QVERIFY(e.app.waitFor([&] { return e.idle(); }, 30000));
    QCOMPARE(e.app.dialogs.calls.size(), std::size_t(1));
    QVERIFY(!QFile::exists(e.app.dialogs.savePath));
    QTest::qWait(200);
    QVERIFY(e.messages.isEmpty());
    QVERIFY(e.snackBarText().isEmpty());
}

void PdfActionsTest::failuresAreToldWithTheirLabel()
{
    OpenEditor e;
    e.app.dialogs.saveAnswers = { true };
    e.app.dialogs.saveFailure = "Permesso negato";
    e.app.click(e.saveButton());
    const QString saveMessage = QStringLiteral("Errore durante il salvataggio del PDF: Permesso negato");
    QVERIFY(e.app.waitFor([&] { return e.snackBarText() == saveMessage; }, 30000));
    QVERIFY(e.app.waitFor([&] { return e.idle(); }));

    e.app.printer.failure = "stampante non raggiungibile";
    e.app.click(e.printButton());
    const QString printMessage
        = QStringLiteral("Errore durante la stampa del PDF: stampante non raggiungibile");
    QVERIFY(e.app.waitFor([&] { return e.snackBarText() == printMessage; }, 30000));
    QCOMPARE(e.messages, (QStringList { saveMessage, printMessage }));

    // A report that cannot be built opens no dialog and tells the writer's reason.
    e.editor->setText(QStringLiteral("notePreliminari"), QStringLiteral("riga\n").repeated(400));
    e.app.click(e.printButton());
    QVERIFY(e.app.waitFor([&] { return e.messages.size() == 3; }, 30000));
    QVERIFY2(e.messages[2].startsWith(QStringLiteral("Errore durante la stampa del PDF: ")),
        qPrintable(e.messages[2]));
    QVERIFY2(e.messages[2].contains(QStringLiteral("Note preliminari")), qPrintable(e.messages[2]));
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
    QVERIFY(e.app.waitFor([&] { return e.app.printer.jobs.size() == 1 && e.idle(); }, 30000));
    QCOMPARE(e.app.printer.jobs[0].name, QStringLiteral("Bianchi_Lia_S2025.pdf"));
    QCOMPARE(e.app.printer.jobs[0].thread, QThread::currentThread());
    QVERIFY(pdfText(e.app.printer.outputPath).contains(QStringLiteral("Bianchi")));
    QVERIFY(e.messages.isEmpty());
}

void PdfActionsTest::aFailureAfterTheEditorClosedIsDropped()
{
    OpenEditor e;
    e.app.printer.holdNext = true;
    e.app.click(e.printButton());
    QVERIFY(e.app.waitFor([&] { return e.app.printer.jobs.size() == 1; }, 30000));
    // The print dialog is open: a second click, or Ctrl+P, starts nothing more.
    QVERIFY(!e.printButton()->isEnabled());
    QTest::keyClick(e.app.window(), Qt::Key_P, Qt::ControlModifier);

    e.app.click(e.app.find(QStringLiteral("back-button")));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("athlete-form-page")); }));
    e.app.printer.finishHeld("stampante non raggiungibile");
    QTest::qWait(300);
    QCOMPARE(e.app.printer.jobs.size(), std::size_t(1));
    QVERIFY(e.messages.isEmpty());
}

QTEST_MAIN(PdfActionsTest)
#include "tst_pdf_actions.moc"
