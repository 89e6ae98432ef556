// Large and hostile inputs in the real window, and faults of the database under the editor's
// automatic save and the add button: nothing crashes, the window keeps answering, and what
// failed is said.

#include "app/router.h"
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/settings_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace TestSupport;

namespace {

// Measures the longest time the window's thread went without turning its event loop.
class StallProbe
{
public:
    // The timer falls due every 5 ms, and each tick restarts the clock and keeps the largest gap
    // so far. A handler that holds the thread for 300 ms delays the next tick by as much, so about
    // 300 shows up here. A stall counts once a tick has followed it.
    StallProbe()
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_longest = 0;
};

// Far above any frame, far below what a person takes for a frozen window. Only an optimised
// build is held to it: a Debug build decodes pictures several times slower.
constexpr qint64 frozenMs = 2000;

// A failed QVERIFY2 leaves this function and not the test that called it, so callers look at
// QTest::currentTestFailed() afterwards. With 2000 ms as the limit, 1999 passes and 2000 fails.
void verifyResponsive(qint64 longestMs)
{
#ifdef NDEBUG
    QVERIFY2(longestMs < frozenMs, qPrintable(QString::number(longestMs)));
#else
    Q_UNUSED(longestMs);
#endif
}

class Window
{
public:
    // Starts the app on a database that already holds a technician and waits for the empty home
    // page, so a test begins with no sheet. Messages are collected from here on in the order they
    // are sent, which lets a test compare the whole list and catch one too many.
    Window()
        : app(storeTechnician)
    {
        QObject::connect(app.composition().router.get(), &Router::messageRequested,
            [this](const QString &text) { messages << text; });
        QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    }

    // Waits for the page and then for the navigator to stop being busy, so that later clicks meet
    // a page at rest. The editor pointer is null until this has run.
    void openNewSheet()
    {
        app.click(app.find(QStringLiteral("add-sheet-button")));
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
        QVERIFY(
            app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
        editor = qvariant_cast<SheetEditorState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        QVERIFY(editor);
    }

    // Gives the first row of the result, or an empty string when there is none. While a write is
    // still under way, callers poll this until the expected text appears.
    QString stored(const QString &sql) const
    {
        const QStringList rows = query(app.databasePath(), sql);
        return rows.isEmpty() ? QString() : rows.first();
    }

    // The bar may not exist yet, so a missing item counts as not shown and the wait goes on.
    bool snackBarShows(const QString &text)
    {
        return app.waitFor([&] {
            QQuickItem *bar = app.find(QStringLiteral("snack-bar"));
            return bar && bar->property("text").toString() == text;
        });
    }

    E2eApp app;
    SheetEditorState *editor = nullptr;
    QStringList messages;
};

} // namespace

class Robustness : public QObject
{
    Q_OBJECT

private slots:
    void filesThatAreNotPicturesAreRefusedAsPhotoAndAsLogo();
    void aLargePhotoAndALargeLogoAreStoredWhole();
    void aNoteOfTwoHundredThousandCharactersIsStored();
    void removingTheDataFolderUnderTheEditorLosesNothing();
    void aNewSheetWithTheDataFolderGoneIsToldAndTheButtonWorksAgain();
};

void Robustness::filesThatAreNotPicturesAreRefusedAsPhotoAndAsLogo()
{
    Window w;
    const QByteArray notAPicture
        = QByteArray("%PDF-1.7 not a picture, whatever its name says\n").repeated(50);
    // The fake dialog hands over these bytes as the chosen file's contents, so the refusal has to
    // come from reading them, not from a file name.
    w.app.dialogs.openAnswers = { notAPicture };
    w.app.click(w.app.find(QStringLiteral("logo-button")));
    const QString logoMessage
        = QStringLiteral("Logo non cambiato: il file scelto non è un’immagine leggibile");
    QVERIFY(w.snackBarShows(logoMessage));
    // One message in all: the refusal is told once and nothing else was said since the start.
    QCOMPARE(w.messages, QStringList { logoMessage });
    QVERIFY(!w.app.composition().app->branding().logoBytes());

    w.openNewSheet();
    w.app.dialogs.openAnswers = { notAPicture };
    w.app.click(w.app.find(QStringLiteral("athlete-photo")));
    const QString photoMessage
        = QStringLiteral("Foto non cambiata: il file scelto non è un’immagine leggibile");
    QVERIFY(w.snackBarShows(photoMessage));
    QVERIFY(!w.editor->sheet()->photoBytes());
    QVERIFY(!w.editor->savePending());
    QVERIFY(!w.app.find(QStringLiteral("remove-athlete-photo")));
}

void Robustness::aLargePhotoAndALargeLogoAreStoredWhole()
{
    Window w;
    const QByteArray logo = largePng(20);
    const QByteArray photo = largePng(40);
    // Checks the generated input itself, since smaller pictures would pass the timing without
    // testing it.
    QVERIFY(logo.size() > 20'000'000 && photo.size() > 40'000'000);

    auto probe = std::make_unique<StallProbe>();
    qint64 longest = 0;
    // Closes one measured step: logs its longest stall, folds it into the overall maximum and
    // starts a new probe, so a slow step is named in the log while the limit applies to the worst
    // of them.
    auto phase = [&](const char *name) {
        qInfo("longest stall while %s: %lld ms", name, probe->longestMs());
        longest = std::max(longest, probe->longestMs());
        probe = std::make_unique<StallProbe>();
    };
    // Reading the file from the test blocks this thread while the app writes it, so the
    // file is checked only once each step's stalls are counted.
    w.app.dialogs.openAnswers = { logo };
    w.app.click(w.app.find(QStringLiteral("logo-button")));
    // Timed generously: the machine may be busy with other large tests; the stalls are what
    // is measured.
    QVERIFY2(w.app.waitFor([&] { return w.app.composition().app->branding().logoBytes() == logo; }, 60000),
        qPrintable(QStringLiteral("dialogs opened: %1; answers left: %2; a logo set: %3; messages: %4")
                       .arg(w.app.dialogs.calls.size())
                       .arg(w.app.dialogs.openAnswers.size())
                       .arg(w.app.composition().app->branding().logoBytes() ? "yes" : "no")
                       .arg(w.messages.join(QStringLiteral(" | ")))));
    // The logo is already in memory here while its write may still be running; waiting with the
    // event loop turning lets stalls of that write count towards this step.
    QTest::qWait(1500);
    phase("storing a 20 MB logo");
    QVERIFY(w.app.waitFor(
        [&] {
            // The logo is kept as base64 text, four characters for every three bytes begun:
            // 20,000,001 bytes would give 26,666,668 characters. The photo below is stored as raw
            // bytes, so its length is compared directly.
            return w.stored(QStringLiteral(
                       "SELECT length(value) FROM settings WHERE setting_key = 'branding_logo'"))
                == QString::number(logo.toBase64().size());
        },
        60000));

    // Drops the stalls caused by the test's own queries just above.
    probe = std::make_unique<StallProbe>();
    w.openNewSheet();
    QVERIFY(!w.editor->logoSource().isEmpty());
    phase("opening the editor under it");
    w.app.dialogs.openAnswers = { photo };
    w.app.click(w.app.find(QStringLiteral("athlete-photo")));
    QVERIFY2(w.app.waitFor([&] { return w.app.find(QStringLiteral("remove-athlete-photo")); }, 60000),
        qPrintable(w.messages.join(QStringLiteral(" | "))));
    QTest::qWait(1500);
    phase("choosing and storing a 40 MB photo");
    // Back home, the grid's avatar decodes the same photo.
    w.app.click(w.app.find(QStringLiteral("back-button")));
    QVERIFY(w.app.waitFor([&] { return w.app.find(QStringLiteral("athlete-card")); }));
    QTest::qWait(1000);
    phase("showing it in the grid");
    verifyResponsive(longest);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w.app.waitFor(
        [&] {
            return w.stored(QStringLiteral("SELECT length(photo) FROM athlete_photos"))
                == QString::number(photo.size());
        },
        30000));
    QVERIFY(w.messages.isEmpty());
}

void Robustness::aNoteOfTwoHundredThousandCharactersIsStored()
{
    Window w;
    w.openNewSheet();
    w.app.click(w.app.find(QStringLiteral("nav-1")));
    QVERIFY(w.app.waitFor([&] { return w.editor->sectionIndex() == 1; }));
    QQuickItem *notes = inputOf(w.app.find(QStringLiteral("assessment-notes-sec2_01")));
    QVERIFY(notes);

    QString text;
    // The running number makes the sentences differ, so a lost or repeated piece would break the
    // comparison with the whole text. The loop may overshoot by part of a sentence, and the cut
    // brings it to exactly 200,000.
    for (int i = 0; text.size() < 200'000; ++i)
        text += QStringLiteral("Osservazione %1: trazione lenta, rilascio anticipato. ").arg(i);
    text.truncate(200'000);
    StallProbe probe;
    QGuiApplication::clipboard()->setText(text);
    notes->forceActiveFocus();
    // Pasting delivers the whole text as one edit.
    QTest::keyClick(w.app.window(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w.app.waitFor([&] { return w.editor->sheet()->entry(QStringLiteral("sec2_01")).notes == text; }));
    // Typing at the end goes on as usual.
    QTest::keyClick(w.app.window(), Qt::Key_End, Qt::ControlModifier);
    w.app.type(w.app.find(QStringLiteral("assessment-notes-sec2_01")), QStringLiteral("!"));
    QVERIFY(w.app.waitFor(
        [&] { return w.editor->sheet()->entry(QStringLiteral("sec2_01")).notes.size() == 200'001; }));
    QTest::qWait(1000);
    // Taken before the file is queried, so the test's own reading does not count as a stall.
    const qint64 longest = probe.longestMs();
    QVERIFY(w.app.waitFor([&] {
        return w.stored(
                   QStringLiteral("SELECT length(notes) FROM assessments WHERE assessment_id = 'sec2_01'"))
            == QStringLiteral("200001");
    }));
    qInfo("longest stall with a 200,000-character note: %lld ms", longest);
    verifyResponsive(longest);
    if (QTest::currentTestFailed())
        return;
}

void Robustness::removingTheDataFolderUnderTheEditorLosesNothing()
{
    Window w;
    w.openNewSheet();
    w.app.type(w.app.find(QStringLiteral("cognome")), QStringLiteral("Neri"));
    QVERIFY(w.app.waitFor([&] {
        return w.stored(QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'cognome'"))
            == u"Neri";
    }));

    const QString folder = QFileInfo(w.app.databasePath()).absolutePath();
    // The surname is in the file by now, so the folder goes with one stored edit and none waiting.
    // The edit that follows is the first the app has to save without its file.
    QVERIFY(QDir(folder).removeRecursively());
    w.app.type(w.app.find(QStringLiteral("nome")), QStringLiteral("Ada"));
    const QString message
        = QStringLiteral("Salvataggio non riuscito: il file del database è stato spostato o eliminato");
    QVERIFY(w.snackBarShows(message));
    // The file is back in its folder with what was stored; the next save adds the edit.
    QVERIFY(QFileInfo::exists(w.app.databasePath()));
    // Typed after the "Ada" whose save failed: the file ends up with "Adah", so the earlier
    // letters were still in the sheet and went along with this save.
    w.app.type(w.app.find(QStringLiteral("nome")), QStringLiteral("h"));
    QVERIFY(w.app.waitFor([&] {
        return w.stored(QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'nome'"))
            == u"Adah";
    }));
    QCOMPARE(
        w.stored(QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'cognome'")), u"Neri");
    QCOMPARE(
        w.stored(QStringLiteral("SELECT value FROM settings WHERE setting_key = 'technician_last_name'")),
        u"Rossi");
    QCOMPARE(w.stored(QStringLiteral("PRAGMA integrity_check")), u"ok");
    QCOMPARE(w.messages, QStringList { message });
}

void Robustness::aNewSheetWithTheDataFolderGoneIsToldAndTheButtonWorksAgain()
{
    Window w;
    QVERIFY(QDir(QFileInfo(w.app.databasePath()).absolutePath()).removeRecursively());
    w.app.click(w.app.find(QStringLiteral("add-sheet-button")));
    const QString message = QStringLiteral(
        "Creazione della scheda non riuscita: il file del database è stato spostato o eliminato");
    QVERIFY(w.snackBarShows(message));
    QVERIFY(!w.app.find(QStringLiteral("athlete-form-page")));
    QVERIFY(w.app.showsText(QStringLiteral("Nessuna scheda atleta")));
    // A count of 0, rather than the empty string for no row, shows that the file and its table can
    // be read again after the failure.
    QCOMPARE(w.stored(QStringLiteral("SELECT count(*) FROM athlete_sheets")), u"0");

    w.openNewSheet();
    // Exactly one sheet: the failed attempt left none behind.
    QCOMPARE(w.stored(QStringLiteral("SELECT count(*) FROM athlete_sheets")), u"1");
    QCOMPARE(w.messages, QStringList { message });
}

QTEST_MAIN(Robustness)
#include "tst_robustness.moc"
