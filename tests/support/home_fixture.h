/*
 * Builds the home screen's objects over a temporary database and scripted dialogs, and plays the
 * user's part in tests. SetUp connects a handler to each router request the tests answer and
 * stores a technician; a test then prepares its data and calls start(), which returns once the
 * sheets are loaded whole. From there an action sends its request through the router, and the
 * handler notes it, answers it or remembers the page it opened. Tests compare the recorded events
 * and messages, and can read the stored rows through a separate connection.
 */
#pragma once

#include <algorithm>

// The home screen's objects wired as the application wires them, with the window replaced by
// handlers that answer its requests, and the sample sheets its tests use.
#include "app/router.h"
#include "app/velmora_app.h"
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "fakes.h"
#include "library/sheet_library.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/branding_actions.h"
#include "screens/home/database_actions.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/home/home_screen.h"
#include "screens/home/technician_actions.h"
#include "screens/sheet_photo_provider.h"
#include "services/spreadsheet_export_service.h"
#include "services/unsaved_edits.h"
#include "test_support.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

namespace HomeTests {

using namespace TestSupport;

inline SheetPtr sheet(const QString &surname, const QString &firstName, const QString &id = QString(),
    const QString &athleteId = QString())
{
    // One counter serves the whole test program, so generated ids (s1, s2, ...) do not repeat
    // between tests, but their numbers depend on what ran before. A test that checks an id should
    // pass its own.
    static int counter = 0;
    FieldMap fields;
    // Null and empty differ here: a null string leaves the field out of the sheet, while an empty
    // one stores the field with empty text. The same holds for the two fields below.
    if (!surname.isNull())
        fields.insertOrAssign(QStringLiteral("cognome"), surname);
    if (!firstName.isNull())
        fields.insertOrAssign(QStringLiteral("nome"), firstName);
    if (!athleteId.isNull())
        fields.insertOrAssign(QStringLiteral("idAtleta"), athleteId);
    const LocalDateTime t(QDate(2025, 1, 1));
    return std::make_shared<AthleteSheet>(
        AthleteSheet::Init { .id = id.isEmpty() ? QStringLiteral("s%1").arg(++counter) : id,
            .createdAt = t,
            .updatedAt = t,
            .fields = fields });
}

// The date doubles as the id: datedSheet("2024-03-01") has the id "2024-03-01". Two sheets of the
// same date therefore share an id, even when their creation times differ.
inline SheetPtr datedSheet(
    const QString &date, const LocalDateTime &created = LocalDateTime(QDate(2023, 7, 1)))
{
    return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = date,
        .createdAt = created,
        .updatedAt = created,
        .fields = { { QStringLiteral("dataScheda"), date } } });
}

// One text for each group, in the order given, so that a whole grid can be compared with a list of
// literals. A group of two sheets ends in "(2)".
inline QStringList names(const std::vector<AthleteGroup> &groups)
{
    QStringList result;
    for (const AthleteGroup &group : groups)
        result
            << QStringLiteral("%1 (%2)").arg(group.representative().displayName()).arg(group.sheets.size());
    return result;
}

// The file of a 3 x 2 PNG picture.
inline QByteArray smallPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(3, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

// The home screen with the QML layer replaced by handlers that answer its requests.
class HomeScreenTest : public ::testing::Test
{
protected:
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, and the later ones are constructed from the earlier ones, as home is from app,
    // photos, library and router.
    TempDatabase db;
    ScriptedFileDialogs dialogs;
    // Microseconds since the epoch: 5 March 2025, 09:00 UTC, which is 10:00 in the zone the test
    // program sets. The first reading gives exactly this value, the second one microsecond more.
    SteppingClock clock { 1741165200000000 };
    FixedRandomSource random;
    VelmoraApp app { *db.database };
    ZovBackupCodec codec { random };
    DatabaseBackupService backupService { *db.database, codec, dialogs, clock };
    SheetPhotos photos;
    ScriptedPrintService printer;
    UnsavedEdits unsavedEdits { *db.database };
    SheetLibrary library;
    Router router;
    HomeScreenState home { app,
        HomeServices { *db.database, dialogs, clock, photos, printer, unsavedEdits, library, router } };
    TechnicianActions technician { *db.database, home, router };
    BrandingActions branding { app, dialogs, router };
    SpreadsheetExportService spreadsheetExport { *db.database, dialogs };
    DatabaseActions databaseActions { backupService, spreadsheetExport, home, router };
    SheetRepository repository { *db.database };

    std::vector<QString> events;
    // Answers to the router's requests, which a test may replace: confirmations are accepted by
    // default, and the organization's name is dismissed.
    std::function<bool()> confirm = [] { return true; };
    std::function<std::optional<QString>()> organization = [] { return std::nullopt; };
    // The page opened last. It turns null by itself when the page is deleted, so the handlers can
    // test it before use.
    QPointer<PageRequest> topPage;
    QStringList messages;

    void SetUp() override
    {
        QObject::connect(&router, &Router::editorRequested, [this](SheetEditorState *request) {
            events.push_back(QStringLiteral("editor ") + request->displayName());
            topPage = request;
        });
        QObject::connect(&router, &Router::pickerRequested, [this](AthleteSheetPickerState *picker) {
            events.push_back(QStringLiteral("picker ") + picker->title());
            topPage = picker;
        });
        // The answer is given inside the signal, so the code that asked has it before its emit
        // returns. The event is logged first, so anything the answer sets off is listed after it.
        QObject::connect(&router, &Router::confirmationRequested, [this](ConfirmationRequest *request) {
            events.push_back(request->title() + QLatin1Char(' ') + request->text());
            request->respond(confirm());
        });
        QObject::connect(&router, &Router::organizationRequested, [this](TextInputRequest *request) {
            const auto answer = organization();
            answer ? request->accept(*answer) : request->dismiss();
        });
        QObject::connect(&router, &Router::closeTopPageRequested, [this] {
            events.push_back(QStringLiteral("close"));
            if (topPage)
                topPage->markClosed();
        });
        QObject::connect(
            &router, &Router::messageRequested, [this](const QString &text) { messages << text; });
        await(TechnicianRepository(SettingsRepository(*db.database))
                  .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
    }

    // Not called by SetUp, so that a test can store its sheets first. With no sheets stored, the
    // end of loading alone satisfies the wait.
    void start()
    {
        technician.start();
        // The grid shows first; the sheets are read whole a moment later.
        ASSERT_TRUE(waitUntil([&] {
            return !home.loading()
                && std::none_of(home.sheets().begin(), home.sheets().end(),
                    [](const SheetPtr &sheet) { return sheet->isSummary(); });
        }));
    }

    // Closes the page as its user would. Unlike a close asked for through the router, it adds no
    // "close" event.
    void closeTopPage()
    {
        ASSERT_TRUE(topPage);
        topPage->markClosed();
    }

    // Read through a connection of its own, so only committed rows appear. Ids sort as text: s10
    // comes before s2.
    QStringList storedIds()
    {
        return query(db.path, QStringLiteral("SELECT id FROM athlete_sheets ORDER BY id"));
    }
};

} // namespace HomeTests
