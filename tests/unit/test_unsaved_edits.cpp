#include "app/quit_guard.h"
#include "app/router.h"
#include "app/velmora_app.h"
#include "database/database_path_native.h"
#include "fakes.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/home/home_screen.h"
#include "screens/sheet_photo_provider.h"
#include "services/unsaved_edits.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

const QString sheetId = QStringLiteral("1741165200000000");

// The app's objects below the window over a data folder, with every request of the home
// screen answered as the test says.
struct Home
{
    explicit Home(const QString &support)
        : database([support] { return DatabasePath::resolveDatabasePath(support, QString()); })
    {
        unsaved.setRetryInterval(200);
        QObject::connect(
            &router, &Router::editorRequested, [this](SheetEditorState *editor) { this->editor = editor; });
        QObject::connect(&router, &Router::confirmationRequested, [this](ConfirmationRequest *request) {
            questions << request->title();
            request->respond(answer);
        });
        QObject::connect(
            &router, &Router::messageRequested, [this](const QString &text) { messages << text; });
    }

    AppDatabase database;
    ScriptedFileDialogs dialogs;
    SteppingClock clock { 1741165200000000 };
    VelmoraApp app { database };
    SheetPhotos photos;
    ScriptedPrintService printer;
    UnsavedEdits unsaved { database };
    SheetLibrary library;
    Router router;
    HomeScreenState state { app,
        HomeServices { database, dialogs, clock, photos, printer, unsaved, library, router } };
    QPointer<SheetEditorState> editor;
    bool answer = true;
    QStringList questions;
    QStringList messages;
};

// A data folder holding the technician and one sheet whose "nome" is "Alfa".
struct DataFolder
{
    DataFolder()
    {
        support = dir.filePath(QStringLiteral("share"));
        path = support + QStringLiteral("/velmora/velmora.sqlite");
        QDir().mkpath(support + QStringLiteral("/velmora"));
        AppDatabase database([p = path] { return p; });
        await(TechnicianRepository(SettingsRepository(database))
                  .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
        const LocalDateTime at = *LocalDateTime::parse(u"2025-03-05T10:00:00.000");
        await(SheetRepository(database).save(AthleteSheet({ .id = sheetId,
            .createdAt = at,
            .updatedAt = at,
            .fields = { { QStringLiteral("nome"), QStringLiteral("Alfa") },
                { QStringLiteral("cognome"), QStringLiteral("Rossi") } } })));
    }
    ~DataFolder() { setReadOnly(path, false); }

    QString storedName() const
    {
        const QStringList rows = query(path,
            QStringLiteral("SELECT value FROM athlete_fields WHERE athlete_id = '%1' AND field_key = 'nome'")
                .arg(sheetId));
        return rows.value(0);
    }

    QTemporaryDir dir;
    QString support;
    QString path;
};

struct Fault
{
    const char *name;
    // Brought about before the app opens its database (a file that is read-only from the
    // start) or while it runs; false when this machine cannot.
    bool beforeStart;
    std::function<bool(DataFolder &, Home *)> cause;
    std::function<void(DataFolder &, Home *)> clear;
    // What is typed after "Alfa": a full disk needs text that takes new pages.
    QString typed;
};

std::vector<Fault> faults(std::unique_ptr<QProcess> &locker)
{
    return {
        { "read-only file", true, [](DataFolder &data, Home *) { return setReadOnly(data.path, true); },
            [](DataFolder &data, Home *) { setReadOnly(data.path, false); }, QStringLiteral("Beta") },
        { "disk full", false,
            [](DataFolder &, Home *home) {
                await(home->database.run([](Sqlite::Connection &c) { c.exec("PRAGMA max_page_count = 1"); }));
                return true;
            },
            [](DataFolder &, Home *home) {
                await(home->database.run(
                    [](Sqlite::Connection &c) { c.exec("PRAGMA max_page_count = 1073741823"); }));
            },
            QStringLiteral("Beta").repeated(4000) },
        { "locked by another program", false,
            [&locker](DataFolder &data, Home *) {
                locker = std::make_unique<QProcess>();
                locker->start(QStringLiteral(DATABASE_CHILD), { QStringLiteral("lock"), data.path });
                return locker->waitForReadyRead(10000) && locker->readLine().trimmed() == "locked";
            },
            [&locker](DataFolder &, Home *) {
                locker->closeWriteChannel();
                locker->waitForFinished();
                locker.reset();
            },
            QStringLiteral("Beta") },
    };
}

// The home screen loaded, with the one sheet open in the editor.
SheetEditorState *openTheSheet(Home &home)
{
    await(home.state.load());
    home.state.openSheet(home.state.sheets().front());
    return waitUntil([&] { return home.editor != nullptr; }) ? home.editor.data() : nullptr;
}

} // namespace

// Typed while saving fails, then the editor left with the back arrow before the fault
// clears: the edits wait in the list, the home screen says so, and they are stored as soon
// as the fault is gone, with no editor open.
TEST(UnsavedEdits, EditsOfAnEditorLeftWhileSavingFailsAreStoredOnceTheFaultClears)
{
    std::unique_ptr<QProcess> locker;
    for (const Fault &fault : faults(locker)) {
        SCOPED_TRACE(fault.name);
        DataFolder data;
        if (fault.beforeStart) {
            ASSERT_TRUE(fault.cause(data, nullptr)) << "cannot bring the fault about here";
        }
        Home home(data.support);
        SheetEditorState *editor = openTheSheet(home);
        ASSERT_TRUE(editor);
        if (!fault.beforeStart) {
            ASSERT_TRUE(fault.cause(data, &home)) << "cannot bring the fault about here";
        }

        editor->setText(QStringLiteral("nome"), QStringLiteral("Alfa") + fault.typed);
        ASSERT_TRUE(waitUntil([&] { return home.unsaved.failing(); }, 20000));
        editor->dispose();
        ASSERT_TRUE(waitUntil([&] { return home.editor == nullptr; }, 20000));
        EXPECT_EQ(home.unsaved.count(), 1);
        EXPECT_TRUE(home.unsaved.failing());
        EXPECT_TRUE(home.unsaved.summary().startsWith(u"Le modifiche di una scheda non sono ancora salvate"))
            << home.unsaved.summary().toStdString();
        // A lock keeps readers out as well.
        if (std::string_view(fault.name) != "locked by another program") {
            EXPECT_EQ(data.storedName(), u"Alfa");
        }

        fault.clear(data, &home);
        ASSERT_TRUE(waitUntil([&] { return home.unsaved.count() == 0; }, 20000));
        EXPECT_FALSE(home.unsaved.failing());
        EXPECT_EQ(data.storedName(), QStringLiteral("Alfa") + fault.typed);
    }
}

// The fault outlasts the program: on the way out the edits go to the recovery file, and the
// next start offers them back ("Ripristina") or lets them go ("Scarta").
TEST(UnsavedEdits, EditsThatCannotBeStoredOnTheWayOutAreOfferedBackAtTheNextStart)
{
    for (const bool restore : { true, false }) {
        SCOPED_TRACE(restore ? "Ripristina" : "Scarta");
        DataFolder data;
        QString recoveryFile;
        {
            ASSERT_TRUE(setReadOnly(data.path, true)) << "cannot make the file read-only here";
            Home home(data.support);
            SheetEditorState *editor = openTheSheet(home);
            ASSERT_TRUE(editor);
            editor->setText(QStringLiteral("nome"), QStringLiteral("AlfaBeta"));
            const std::vector<SheetPtr> left = home.unsaved.storeBeforeExit();
            ASSERT_EQ(left.size(), 1u);
            recoveryFile = home.unsaved.recoveryFilePath();
            ASSERT_TRUE(QFile::exists(recoveryFile));
            const std::vector<AthleteSheet> kept = UnsavedEdits::readRecoveryFile(recoveryFile);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept.front().text(u"nome"), u"AlfaBeta");
            home.database.waitForIdle();
        }
        setReadOnly(data.path, false);
        EXPECT_EQ(data.storedName(), u"Alfa");

        Home next(data.support);
        next.answer = restore;
        await(next.state.load());
        ASSERT_TRUE(waitUntil([&] { return !next.questions.isEmpty(); }));
        EXPECT_EQ(next.questions, QStringList { "Modifiche non salvate" });
        ASSERT_TRUE(waitUntil([&] { return !QFile::exists(recoveryFile); }));
        EXPECT_EQ(data.storedName(), restore ? u"AlfaBeta" : u"Alfa");
        if (restore) {
            ASSERT_TRUE(waitUntil([&] {
                return next.state.sheets().size() == 1
                    && next.state.sheets().front()->text(u"nome") == u"AlfaBeta";
            }));
        }
    }
}

// Closing the window while saving is known to fail: the edits are tried once more, then
// written to the recovery file, and the coach is asked; "Esci comunque" lets the window go.
TEST(UnsavedEdits, ClosingWhileSavingFailsAsksAfterWritingTheRecoveryFile)
{
    DataFolder data;
    ASSERT_TRUE(setReadOnly(data.path, true)) << "cannot make the file read-only here";
    Home home(data.support);
    QuitGuard guard(home.unsaved);
    QStringList asked;
    QPointer<ConfirmationRequest> question;
    QObject::connect(&guard, &QuitGuard::confirmationRequested, [&](ConfirmationRequest *request) {
        asked << request->confirmLabel() + QLatin1Char('/') + request->cancelLabel();
        EXPECT_FALSE(request->dismissible());
        question = request;
    });
    EXPECT_TRUE(QuitGuard(home.unsaved).mayClose()) << "nothing unsaved: the window closes at once";

    SheetEditorState *editor = openTheSheet(home);
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("nome"), QStringLiteral("AlfaBeta"));
    EXPECT_TRUE(QuitGuard(home.unsaved).mayClose()) << "an edit on its way holds nothing up";
    ASSERT_TRUE(waitUntil([&] { return home.unsaved.failing(); }));

    EXPECT_FALSE(guard.mayClose());
    ASSERT_TRUE(waitUntil([&] { return question != nullptr; }));
    EXPECT_EQ(asked, QStringList { "Riprova/Esci comunque" });
    EXPECT_TRUE(QFile::exists(home.unsaved.recoveryFilePath()));
    EXPECT_FALSE(guard.mayClose()) << "a second click waits for the answer";

    // "Riprova" once the fault has cleared stores the edits and leaves without asking again.
    setReadOnly(data.path, false);
    question->respond(true);
    ASSERT_TRUE(waitUntil([&] { return home.unsaved.count() == 0; }));
    EXPECT_TRUE(guard.mayClose());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(data.storedName(), u"AlfaBeta");
}

// The recovery file is the program's own, but it lies in a folder the user can reach: a
// damaged or foreign file is never taken for sheets.
TEST(UnsavedEdits, ARecoveryFileThatIsNotWholeOffersNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unsaved-edits.json"));
    const std::vector<std::pair<const char *, QByteArray>> cases {
        { "not json", "{\"format\": \"velmora-unsaved-edits\", \"sheets\": [" },
        { "another format", R"({"format": "other", "sheets": []})" },
        { "a sheet without dates",
            R"({"format": "velmora-unsaved-edits", "version": 1, "sheets": [{"id": "1", "fields": {}}]})" },
        { "a photo that is not base64",
            R"({"format": "velmora-unsaved-edits", "version": 1, "sheets": [{"id": "1",
            "createdAt": "2025-03-05T10:00:00.000", "updatedAt": "2025-03-05T10:00:00.000", "fields": {},
            "checks": {}, "assessments": {}, "photo": "@@", "authorFirstName": "", "authorLastName": "",
            "isImported": false}]})" },
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(path, bytes);
        EXPECT_TRUE(UnsavedEdits::readRecoveryFile(path).empty());
    }
    EXPECT_TRUE(UnsavedEdits::readRecoveryFile(dir.filePath(QStringLiteral("missing.json"))).empty());
}
