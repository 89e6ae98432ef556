/*
 * Runs the export and import of sealed ZOV backups against temporary databases, with a fixed
 * clock, fixed random bytes and scripted file dialogs, so that ids and outcomes can be written
 * down in advance. Installation ties these together: a test queues a dialog answer, starts the
 * service, waits for its future and then compares rows or a snapshot of the tables. Sheets to
 * import come from a fixture, whole or altered, or are built by payloadOf; merge tests hand the
 * payload straight to mergeBackup, without a file. Refused imports are listed in one table that
 * drives a single parameterised test, which demands the same snapshot before and after.
 */
#include "database/app_database.h"
#include "database/sqlite.h"
#include "fakes.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/random_source.h"
#include "repositories/sheet_repository.h"
#include "screens/home/home_athlete_grid.h"
#include "services/database_backup_service.h"
#include "services/zov_backup_codec.h"
#include "test_support.h"

#include <QDir>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace TestSupport;

namespace {

using Json = nlohmann::ordered_json;

// The same number is written out in importPrefix, so the two must change together. An imported
// sheet gets the prefix followed by a counter, as in import_1718000000000000_0.
constexpr qint64 importMicros = 1718000000000000;
const QString importPrefix = QStringLiteral("import_1718000000000000_");

// The time stands still, so only the counter at the end tells the ids of one import apart. A test
// that needs the time to move uses SteppingClock instead.
class FixedClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override { return importMicros; }
};

// Returns the same byte as many times as asked, so this source brings no chance into a sealed
// file.
class FixedNonce final : public RandomSource
{
public:
    QByteArray bytes(int count) override { return QByteArray(count, '\x5a'); }
};

using RecordingFileDialogs = ScriptedFileDialogs;

// Parses the file again at each call, so a caller may change the result freely. Json is an
// ordered_json and keeps the members in the order of the file, on which payloadRows relies to line
// up with the columns.
Json fixturePayload()
{
    return Json::parse(readFile(fixturePath(QStringLiteral("backup/other-installation.json"))).toStdString());
}

// The sealed counterpart of fixturePayload. The first import test compares what this file stores
// with the rows of that payload, so the two fixtures must be changed together.
QByteArray fixtureFile()
{
    return readFile(fixturePath(QStringLiteral("backup/other-installation.zov")));
}

// Copies by length, so a zero byte inside the text does not cut it short.
QByteArray bytesOf(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// One installation: its own database, the technician Mario Rossi and a local theme that
// an import must leave alone.
struct Installation
{
    // This first statement also opens the database, whose schema must exist before the insert. The
    // three rows are counted by a later test, and Mario Rossi is the name that decides whether an
    // incoming sheet is the installation's own.
    Installation()
    {
        exec("INSERT INTO settings (setting_key, value) VALUES ('theme_mode', 'light'), "
             "('technician_first_name', 'Mario'), ('technician_last_name', 'Rossi')");
    }

    // Waits for the worker to finish, so a query issued next sees the change. The lambda takes a
    // copy of the text, as it runs on another thread.
    void exec(const std::string &sql)
    {
        await(db.database->run([sql](Sqlite::Connection &connection) { connection.exec(sql); }));
    }

    // Reads the file by its path and not through the worker, so work whose result matters here
    // must have been awaited first.
    QStringList rows(const QString &sql) const { return query(db.path, sql); }

    QByteArray seal(const Json &payload) const { return codec.encrypt(bytesOf(payload.dump())); }

    // The answer has to be queued before the import starts, because the scripted dialog takes it
    // from there. The result is false when the dialog was cancelled.
    bool importFile(const QByteArray &file)
    {
        dialogs.openAnswers.push_back(file);
        return await(service.importDatabase());
    }

    // Runs the same import but returns its error text, which is empty if the import succeeded.
    QString importFailure(const QByteArray &file)
    {
        dialogs.openAnswers.push_back(file);
        return failureMessage(service.importDatabase());
    }

    // The exported file, the save dialog confirming.
    QByteArray exportFile()
    {
        dialogs.saveAnswers.push_back(true);
        EXPECT_TRUE(await(service.exportDatabase()));
        // The dialog records the bytes it was offered. The last call is the save just confirmed,
        // whatever open dialogs came before it.
        return dialogs.calls.back().bytes;
    }

    // Stores a sheet through the repository. The parameters are what the merge compares: surname,
    // first name, date and author. The rest is constant, including the times, so two sheets that
    // differ only in id count as the same one.
    void saveSheet(const QString &id, const QString &surname, const QString &firstName, const QString &date,
        const QString &authorFirst, const QString &authorLast)
    {
        AthleteSheet sheet(AthleteSheet::Init { .id = id,
            .createdAt = LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, 6),
            .updatedAt = LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, 6),
            .fields = { { QStringLiteral("cognome"), surname }, { QStringLiteral("nome"), firstName },
                { QStringLiteral("dataScheda"), date },
                { QStringLiteral("stagione"), QStringLiteral("2025") } },
            .checks = { { QStringLiteral("divOlimpico"), true } },
            .authorFirstName = authorFirst,
            .authorLastName = authorLast });
        sheet.entry(QStringLiteral("sec2_01"))
            = AssessmentEntry { 3, QStringLiteral("M"), QStringLiteral("ok") };
        await(SheetRepository(*db.database).save(sheet));
    }

    // Every row of every table, and the schema objects: what "unchanged" compares.
    QStringList snapshot() const
    {
        // Each query goes into the list ahead of its own rows, so equal rows under different
        // tables cannot be taken for each other. The photo is read as hex, to compare bytes as
        // text.
        QStringList all;
        const QString queries[] = {
            QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"),
            QStringLiteral("SELECT id, created_at, updated_at, hex(photo), author_first_name, "
                           "author_last_name, is_imported FROM athlete_sheets ORDER BY id"),
            QStringLiteral("SELECT * FROM athlete_fields ORDER BY athlete_id, field_key"),
            QStringLiteral("SELECT * FROM athlete_checks ORDER BY athlete_id, check_key"),
            QStringLiteral("SELECT * FROM assessments ORDER BY athlete_id, assessment_id"),
            QStringLiteral("SELECT * FROM settings ORDER BY setting_key"),
        };
        for (const QString &sql : queries)
            all << sql << rows(sql);
        return all;
    }

    // Members are built in this order and destroyed in reverse. The codec is built from nonce, and
    // the service from four members above it, so both must stay below what they use.
    TempDatabase db;
    FixedClock clock;
    FixedNonce nonce;
    ZovBackupCodec codec { nonce };
    RecordingFileDialogs dialogs;
    DatabaseBackupService service { *db.database, codec, dialogs, clock };
};

// The rows of a payload table as the raw query() renders them, for the given ids only,
// each "athlete_id" replaced by the id it was stored under.
QStringList payloadRows(const Json &payload, const char *table, const std::map<std::string, QString> &ids)
{
    QStringList result;
    for (const Json &row : payload[table]) {
        const auto id = ids.find(row["athlete_id"].get<std::string>());
        // A sheet that the caller did not list is one the merge should skip, and its rows are left
        // out of the expectation.
        if (id == ids.end())
            continue;
        QStringList columns;
        for (const auto &[name, value] : row.items()) {
            // Text goes in as it is, and other values as JSON writes them. With b mapped to number
            // 0, the check of sheet b becomes "import_1718000000000000_0|manoDx|1".
            columns << (name == "athlete_id" ? id->second
                    : value.is_string()      ? QString::fromStdString(value.get<std::string>())
                                             : QString::fromStdString(value.dump()));
        }
        result << columns.join(QLatin1Char('|'));
    }
    // Stored rows come in no promised order, so callers pass them through sorted before comparing.
    result.sort();
    return result;
}

// Takes its own copy, so the list of the caller keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Keeps the order of the members, so a comparison checks the order of the columns as well as their
// names.
QStringList columnNames(const Json &row)
{
    QStringList names;
    for (const auto &[name, value] : row.items())
        names << QString::fromStdString(name);
    return names;
}

// The photo of the fixture's first sheet. In a payload a photo is an object whose "bytes" member
// holds Base64 text.
std::string photoBase64()
{
    return fixturePayload()["athlete_sheets"][0]["photo"]["bytes"].get<std::string>();
}

// In upper case, as SQLite's hex() prints it.
QString photoHex()
{
    return QString::fromLatin1(QByteArray::fromBase64(bytesOf(photoBase64())).toHex().toUpper());
}

// An incoming sheet with its three identity fields, one check and one assessment.
struct Incoming
{
    std::string id;
    std::string surname;
    std::string firstName;
    std::string date;
    // When these are unset, payloadOf leaves the members out of the row altogether, which is not
    // the same as an empty name: the sheet then counts as written by the technician named in the
    // backup's settings.
    std::optional<std::string> authorFirst;
    std::optional<std::string> authorLast;
};

// Builds the smallest payload a merge accepts in full. Its settings name Mario Rossi, like those
// of Installation, so a sheet without author members counts as the local technician's own.
Json payloadOf(const std::vector<Incoming> &sheets)
{
    Json payload
        = { { "format", 1 }, { "athlete_sheets", Json::array() }, { "athlete_fields", Json::array() },
              { "athlete_checks", Json::array() }, { "assessments", Json::array() },
              { "settings",
                  Json::array({ { { "setting_key", "technician_first_name" }, { "value", "Mario" } },
                      { { "setting_key", "technician_last_name" }, { "value", "Rossi" } } }) } };
    for (const Incoming &sheet : sheets) {
        Json row = { { "id", sheet.id }, { "created_at", "2025-03-07T10:00:00.000" },
            { "updated_at", "2025-03-07T10:00:00.000" }, { "photo", nullptr } };
        if (sheet.authorFirst)
            row["author_first_name"] = *sheet.authorFirst;
        if (sheet.authorLast)
            row["author_last_name"] = *sheet.authorLast;
        // The flag is 0 in each row, so a 1 found in the database after a merge was worked out by
        // the merge and not copied.
        row["is_imported"] = 0;
        payload["athlete_sheets"].push_back(row);
        for (const auto &[key, value] : { std::pair { "cognome", sheet.surname },
                 std::pair { "nome", sheet.firstName }, std::pair { "dataScheda", sheet.date } }) {
            payload["athlete_fields"].push_back(
                { { "athlete_id", sheet.id }, { "field_key", key }, { "value", value } });
        }
        payload["athlete_checks"].push_back(
            { { "athlete_id", sheet.id }, { "check_key", "manoDx" }, { "value", 1 } });
        // The notes carry the id from the backup, so a row stored under the wrong sheet would be
        // noticed.
        payload["assessments"].push_back({ { "athlete_id", sheet.id }, { "assessment_id", "sec2_01" },
            { "score", 4 }, { "priority", "A" }, { "notes", "da " + sheet.id } });
    }
    return payload;
}

} // namespace

TEST(DatabaseBackupImport, OtherInstallationsBackupAddsItsNewSheetsOnce)
{
    Installation local;
    const Json fixture = fixturePayload();
    // The backup has settings of its own; this copy is compared at the end to show that none of
    // them was taken over.
    const QStringList settingsBefore
        = local.rows(QStringLiteral("SELECT * FROM settings ORDER BY setting_key"));

    EXPECT_TRUE(local.importFile(fixtureFile()));

    ASSERT_EQ(local.dialogs.calls.size(), 1u);
    EXPECT_EQ(local.dialogs.calls[0].kind, QStringLiteral("open"));
    EXPECT_EQ(local.dialogs.calls[0].title, QStringLiteral("Importa database"));
    EXPECT_EQ(local.dialogs.calls[0].filter.extensions, QStringList { QStringLiteral("zov") });

    const QString photo = photoHex();
    // The author decides the last column. "MARIO" and "rossi " count as the local technician,
    // since case and outer blanks are ignored, yet they are stored as they came. A blank author
    // becomes "Tecnico non indicato" and is marked as imported. The counter runs from 0 to 3
    // without a gap, although the backup holds a sheet that is skipped.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, created_at, updated_at, hex(photo), author_first_name, "
                                        "author_last_name, is_imported FROM athlete_sheets ORDER BY id")),
        (QStringList {
            importPrefix + "0|2025-03-07T14:05:09.120417|2025-03-08T09:00:00.000|" + photo + "|Mario|Rossi|0",
            importPrefix + "1|2025-03-08T10:00:00.000|2025-03-08T10:30:00.000||Anna|Verdi|1",
            importPrefix + "2|2025-03-09T08:00:00.000|2025-03-09T08:00:00.000|| |Tecnico non indicato|1",
            importPrefix + "3|2025-06-01T18:00:00.000|2025-06-01T18:00:00.000|" + photo
                + "|MARIO|rossi |0" }));

    // Sheet 2 of the backup is skipped, so its rows must not follow the others in.
    const std::map<std::string, QString> ids { { "1741353909120417", importPrefix + "0" },
        { "1741400000000000", importPrefix + "1" }, { "1741500000000000", importPrefix + "2" },
        { "1741600000000000", importPrefix + "3" } };
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM athlete_fields"))),
        payloadRows(fixture, "athlete_fields", ids));
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM athlete_checks"))),
        payloadRows(fixture, "athlete_checks", ids));
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM assessments"))),
        payloadRows(fixture, "assessments", ids));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'campoFuturo'")),
        QStringList { QStringLiteral("valore sconosciuto") });
    EXPECT_EQ(local.rows(QStringLiteral("SELECT * FROM settings ORDER BY setting_key")), settingsBefore);

    // The second import finds its sheets already there, so even the rows of the child tables must
    // stay the same.
    const QStringList afterFirst = local.snapshot();
    EXPECT_TRUE(local.importFile(fixtureFile()));
    EXPECT_EQ(local.snapshot(), afterFirst);

    const auto sheets = await(SheetRepository(*local.db.database).findAll());
    ASSERT_EQ(sheets.size(), 4u);
    const SheetPtr &withPhoto = sheets.back(); // the oldest: backup sheet 1
    ASSERT_TRUE(withPhoto->photoBytes().has_value());
    EXPECT_EQ(*withPhoto->photoBytes(), QByteArray::fromBase64(bytesOf(photoBase64())));
    QStringList grid;
    // The four sheets form three groups, 1 + 2 + 1: both sheets of Bianchi Luca stand under one
    // athlete.
    for (const AthleteGroup &group : HomeAthleteGrid::visibleAthletes(sheets, QString())) {
        grid << group.representative().displayName() + " / "
                + HomeAthleteGrid::sheetCountText(int(group.sheets.size()));
    }
    EXPECT_EQ(grid,
        (QStringList { QStringLiteral("Nuovo atleta / 1 scheda"), QStringLiteral("Bianchi Luca / 2 schede"),
            QStringLiteral("Ávila Zoe / 1 scheda") }));
}

TEST(DatabaseBackupImport, CancelledOpenDialogChangesNothing)
{
    Installation local;
    const QStringList before = local.snapshot();
    // An empty answer is how the scripted dialog reports a cancel. The import then ends with false
    // and without an error.
    local.dialogs.openAnswers.push_back(std::nullopt);
    EXPECT_FALSE(await(local.service.importDatabase()));
    EXPECT_EQ(local.snapshot(), before);
}

// Whatever ends an import, its future carries an outcome or a failure: one with neither
// leaves the caller nothing to show. Imports that fail and imports that merge alternate many
// times, as the worker finishing each races the caller waiting on it, with the file given at
// once and read on another thread as the native dialog reads it (an import whose next step
// ran on the reading thread and emptied the read's future crashed the app there, once the
// read was slow enough to end after that step was chained); and a database that cannot be
// opened fails the import before any of its work runs.
TEST(DatabaseBackupImport, EveryImportEndsWithAnOutcomeOrAFailure)
{
    Installation local;
    const QByteArray good = fixtureFile();
    // Sealed correctly and with a valid format, so the failure comes from checking the payload and
    // not from decrypting it.
    const QByteArray bad = local.codec.encrypt("{\"format\": 1, \"athlete_sheets\": 7}");
    for (int i = 0; i < 200; ++i) {
        const bool failing = i % 2 == 0;
        // With the line above this makes a cycle of four: 0 fails and 1 merges with the file given
        // at once, 2 fails and 3 merges with the file read on another thread. In 200 rounds each
        // kind comes up 50 times.
        local.dialogs.openAnswersFromAnotherThread = i % 4 >= 2;
        local.dialogs.openAnswers.push_back(failing ? bad : good);
        const QFuture<bool> import = local.service.importDatabase();
        const QString failure = failureMessage(import);
        ASSERT_EQ(!failure.isEmpty(), failing) << "import " << i << ": " << failure.toStdString();
        if (!failing) {
            // An empty failure message alone would also fit a future that finished without a
            // result, so the result is counted too.
            ASSERT_EQ(import.resultCount(), 1) << "import " << i;
        }
    }
    // Every import after the first found its sheets already there.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT COUNT(*) FROM athlete_sheets")), QStringList { "4" });
    // The last round was 199, and 199 % 4 is 3, so this cancel is still answered from the other
    // thread. The flag is cleared only afterwards.
    local.dialogs.openAnswers.push_back(std::nullopt);
    EXPECT_FALSE(await(local.service.importDatabase()));
    local.dialogs.openAnswersFromAnotherThread = false;

    // The callback that should give the path throws, and its text must come out as the failure of
    // the import. The file chosen is a good one, so nothing else can be the cause.
    AppDatabase unopenable(
        []() -> QString { throw std::runtime_error("cartella dei dati non disponibile"); });
    DatabaseBackupService service { unopenable, local.codec, local.dialogs, local.clock };
    local.dialogs.openAnswers.push_back(good);
    EXPECT_EQ(failureMessage(service.importDatabase()), QStringLiteral("cartella dei dati non disponibile"));
}

TEST(DatabaseBackupExport, WritesTheWholeDatabaseAsOneSealedCompactPayload)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    // An extra setting, which the end of the test looks for in the payload.
    const std::string logo = "iVBORw0KGgoAAAANSUhEUg==";
    source.exec("INSERT INTO settings (setting_key, value) VALUES ('branding_logo', '" + logo + "')");

    // The worker is held until the export has started, so the read finishes on the worker
    // after the export has chained its next step, as with a database that takes its time.
    QSemaphore started;
    // The task holds a reference to the semaphore, so the semaphore must outlive it; awaiting held
    // further down makes sure of that.
    const QFuture<void> held
        = source.db.database->run([&started](Sqlite::Connection &) { started.acquire(); });
    source.dialogs.saveAnswers.push_back(true);
    const QFuture<bool> exported = source.service.exportDatabase();
    // Must come before the waits: the export's read is queued behind the held task, and neither
    // could end without this.
    started.release();
    await(held);
    EXPECT_TRUE(await(exported));
    // The first call is the open dialog of the import above, the second the save dialog.
    ASSERT_EQ(source.dialogs.calls.size(), 2u);
    const RecordingFileDialogs::Call &save = source.dialogs.calls.back();
    const QByteArray file = save.bytes;
    EXPECT_EQ(save.kind, QStringLiteral("save"));
    EXPECT_EQ(save.title, QStringLiteral("Esporta database"));
    EXPECT_EQ(save.proposedName, QStringLiteral("velmora_backup.zov"));
    EXPECT_EQ(save.filter.extensions, QStringList { QStringLiteral("zov") });
    EXPECT_EQ(save.thread, QThread::currentThread()) << "the save dialog was opened off the UI thread";

    writeFile(
        QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(QStringLiteral("velmora_backup.zov")), file);

    // The length is given because the fourth byte is a version number and not a printable letter.
    ASSERT_TRUE(file.startsWith(QByteArray("ZOV\x01", 4)));
    const QByteArray payload = source.codec.decrypt(file);
    // Sealing adds a constant 52 bytes, so the payload is neither compressed nor padded.
    EXPECT_EQ(file.size(), payload.size() + 52);
    // The payload is built a second time, directly on the worker. Equal bytes show that it depends
    // on the database alone.
    EXPECT_EQ(payload, await(source.db.database->run([](Sqlite::Connection &connection) {
        return DatabaseBackupService::exportPayload(connection);
    })));

    const std::string text = payload.toStdString();
    const Json parsed = Json::parse(text);
    // dump() without arguments writes no spaces and leaves non-ASCII text as it is, so parsing and
    // writing again gives the same bytes only if the export did likewise.
    EXPECT_EQ(parsed.dump(), text) << "not compact, or non-ASCII escaped";
    EXPECT_NE(text.find("Ávila"), std::string::npos);
    EXPECT_NE(text.find("👣"), std::string::npos);
    EXPECT_EQ(columnNames(parsed),
        (QStringList {
            "format", "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" }));
    EXPECT_EQ(parsed["format"], 1);

    const std::pair<const char *, QStringList> tables[] = {
        { "athlete_sheets",
            { "id", "created_at", "updated_at", "photo", "author_first_name", "author_last_name",
                "is_imported" } },
        { "athlete_fields", { "athlete_id", "field_key", "value" } },
        { "athlete_checks", { "athlete_id", "check_key", "value" } },
        { "assessments", { "athlete_id", "assessment_id", "score", "priority", "notes" } },
        { "settings", { "setting_key", "value" } },
    };
    for (const auto &[table, columns] : tables) {
        SCOPED_TRACE(table);
        // As many elements as the table has rows, so none was left out or written twice.
        EXPECT_EQ(
            parsed[table].size(), std::size_t(source.rows(QStringLiteral("SELECT * FROM ") + table).size()));
        for (const Json &row : parsed[table])
            EXPECT_EQ(columnNames(row), columns);
    }

    // Looked up by id, so the check does not depend on the order of the sheets.
    std::map<std::string, Json> photoById;
    for (const Json &row : parsed["athlete_sheets"])
        photoById[row["id"].get<std::string>()] = row["photo"];
    EXPECT_EQ(photoById[(importPrefix + "0").toStdString()], (Json { { "bytes", photoBase64() } }));
    EXPECT_TRUE(photoById[(importPrefix + "1").toStdString()].is_null());
    EXPECT_EQ(parsed["athlete_checks"][0]["value"], 1);
    // The comparison above would also accept 1.0, since JSON numbers compare by value; this one
    // asks for an integer.
    EXPECT_TRUE(parsed["athlete_checks"][0]["value"].is_number_integer());
    // Without this flag the loop would pass even if the setting were missing.
    bool logoSeen = false;
    for (const Json &row : parsed["settings"]) {
        if (row["setting_key"] == "branding_logo") {
            EXPECT_EQ(row["value"], logo);
            logoSeen = true;
        }
    }
    EXPECT_TRUE(logoSeen);
}

// The progress a backup action reports, watched from its start: the database worker is held
// until the watcher is set, so that no step of the work goes unseen.
struct ProgressWatch
{
    // Takes the action as a function, because it may start only once the worker is held. The
    // signals are connected before setFuture, which is when the watcher begins to report;
    // connected later, they could miss the first steps.
    ProgressWatch(Installation &installation, const std::function<QFuture<bool>()> &start)
    {
        QSemaphore started;
        // The task stays on the worker until the semaphore is released, and the database work of
        // the action waits behind it.
        const QFuture<void> held
            = installation.db.database->run([&started](Sqlite::Connection &) { started.acquire(); });
        action = start();
        QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged,
            [this](int value) { values.push_back(value); });
        QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged,
            [this](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
        watcher.setFuture(action);
        started.release();
        // Also keeps the semaphore alive until the task has let go of it, as it is a local
        // variable here.
        await(held);
    }

    QFuture<bool> action;
    std::vector<int> values;
    std::vector<std::pair<int, int>> ranges;
    // Declared last so that it is destroyed first: its signals write into values and ranges, which
    // must still exist. A watcher cannot be copied, so neither can this struct, and the captured
    // this stays valid.
    QFutureWatcher<bool> watcher;
};

// The export reports how far the payload has come, up to the end, before the save dialog
// opens; while the dialog is open there is no progress to show.
TEST(DatabaseBackupExport, ReportsProgressUpToTheEndThenLeavesItToTheDialog)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    source.dialogs.saveAnswers.push_back(true);
    ProgressWatch progress(source, [&] { return source.service.exportDatabase(); });
    const QFuture<bool> &exported = progress.action;
    const std::vector<int> &values = progress.values;
    const std::vector<std::pair<int, int>> &ranges = progress.ranges;
    EXPECT_TRUE(await(exported));
    // The signals reach the watcher through the event loop and may arrive after the future has
    // finished, hence the wait. The range 0 to 0 is how Qt expresses progress of unknown length.
    ASSERT_TRUE(waitUntil([&] { return !ranges.empty() && ranges.back() == std::pair(0, 0); }));
    EXPECT_EQ(ranges.front(), std::pair(0, DatabaseBackupService::progressMaximum));
    const auto end = std::find(values.begin(), values.end(), DatabaseBackupService::progressMaximum);
    ASSERT_NE(end, values.end()) << "the progress reaches the end";
    // The order is checked only up to the maximum; values reported after the range has been reset
    // are a different matter.
    EXPECT_TRUE(std::is_sorted(values.begin(), end));
    EXPECT_EQ(source.dialogs.calls.size(), 2u) << "the dialog opened once the payload was sealed";
}

TEST(DatabaseBackupExport, CancelReturnsFalseAndAFailedWriteIsTheExportsError)
{
    Installation source;
    // This answer means that the user cancelled. The dialog has recorded the bytes all the same,
    // and the next lines read the payload from them.
    source.dialogs.saveAnswers.push_back(false);
    EXPECT_FALSE(await(source.service.exportDatabase()));
    ASSERT_EQ(source.dialogs.calls.size(), 1u);

    // Even without sheets the payload carries every table, and the settings rows.
    const Json payload = Json::parse(source.codec.decrypt(source.dialogs.calls[0].bytes).toStdString());
    for (const char *table : { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments" })
        EXPECT_EQ(payload[table], Json::array()) << table;
    // The three settings that the constructor of Installation inserted.
    EXPECT_EQ(payload["settings"].size(), 3u);

    // Makes the dialog fail as it would when the file cannot be written. The text must reach the
    // caller unchanged.
    source.dialogs.saveFailure = "Permesso negato";
    EXPECT_EQ(failureMessage(source.service.exportDatabase()), QStringLiteral("Permesso negato"));
}

// A database written by another program can hold text that is not UTF-8, which no payload can
// carry: the export names the sheet to correct, opens no dialog and changes nothing.
TEST(DatabaseBackupExport, TextThatIsNotUtf8NamesItsAthleteAndWritesNothing)
{
    // Finds the sheet by its surname, so the statements below need not repeat the id.
    const std::string neri = "(SELECT athlete_id FROM athlete_fields WHERE value = 'Neri')";
    // CAST turns a blob into text without checking it, which is how invalid bytes get into a
    // column. The cases cover a field, the surname that the message itself quotes, the notes, the
    // author, and a setting that belongs to no sheet and so has a message of its own. In the
    // surname, each refused byte is shown as one replacement character, two in all.
    const struct
    {
        const char *where;
        std::string sql;
        const char *message;
    } cases[] = {
        { "field value",
            "UPDATE athlete_fields SET value = CAST(X'C3' AS TEXT) WHERE field_key = 'stagione' AND "
            "athlete_id = "
                + neri,
            "La scheda di Neri Ada contiene testo non leggibile (non UTF-8): correggila e riprova "
            "l’esportazione" },
        { "surname, an overlong form",
            "UPDATE athlete_fields SET value = CAST(X'4E65C0AE7269' AS TEXT) WHERE value = 'Neri'",
            "La scheda di Ne��ri Ada contiene testo non leggibile (non UTF-8): correggila e riprova "
            "l’esportazione" },
        { "assessment notes, a surrogate",
            "UPDATE assessments SET notes = CAST(X'EDA080' AS TEXT) WHERE athlete_id = " + neri,
            "La scheda di Neri Ada contiene testo non leggibile (non UTF-8): correggila e riprova "
            "l’esportazione" },
        { "author name",
            "UPDATE athlete_sheets SET author_last_name = CAST(X'526F737369FF' AS TEXT) WHERE id = " + neri,
            "La scheda di Neri Ada contiene testo non leggibile (non UTF-8): correggila e riprova "
            "l’esportazione" },
        { "organization",
            "INSERT INTO settings (setting_key, value) VALUES ('branding_organization', "
            "CAST(X'4172636965726920E8' "
            "AS TEXT))",
            "Il nome dell’organizzazione contiene testo non leggibile (non UTF-8): reinseriscilo e riprova" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        Installation source;
        // A second sheet that is in order, so the message has to pick the right athlete and not
        // just the first.
        source.saveSheet(QStringLiteral("1735000000000001"), QStringLiteral("Bianchi"),
            QStringLiteral("Luca"), QStringLiteral("2025-03-07"), QStringLiteral("Mario"),
            QStringLiteral("Rossi"));
        source.saveSheet(QStringLiteral("1735000000000002"), QStringLiteral("Neri"), QStringLiteral("Ada"),
            QStringLiteral("2025-03-08"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
        source.exec(c.sql);
        const QStringList before = source.snapshot();
        // If the dialog were opened it would be confirmed, and the list of calls would then show
        // it.
        source.dialogs.saveAnswers.push_back(true);

        EXPECT_EQ(failureMessage(source.service.exportDatabase()), QString::fromUtf8(c.message));
        EXPECT_TRUE(source.dialogs.calls.empty()) << "a file was offered for saving";
        EXPECT_EQ(source.snapshot(), before);
    }
}

TEST(DatabaseBackupExport, ExportThenImportIntoAnEmptyDatabaseRoundTripsEverySheet)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    // The fifth sheet, after the four that the fixture brings.
    source.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-01-02"), QStringLiteral("Mario"), QStringLiteral("Rossi"));

    Installation target;
    // The file passes from one installation to the other. The target starts without sheets, so
    // none can be skipped as already known.
    EXPECT_TRUE(target.importFile(source.exportFile()));

    const auto expected = await(SheetRepository(*source.db.database).findAll());
    const auto actual = await(SheetRepository(*target.db.database).findAll());
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.size(), 5u);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i]->id().toStdString());
        // The id is the one thing that changes on the way. is_imported can be compared because
        // both installations have the same technician and therefore judge the authors alike.
        EXPECT_TRUE(actual[i]->id().startsWith(importPrefix));
        EXPECT_EQ(actual[i]->createdAt(), expected[i]->createdAt());
        EXPECT_EQ(actual[i]->updatedAt(), expected[i]->updatedAt());
        EXPECT_EQ(actual[i]->fields(), expected[i]->fields());
        EXPECT_EQ(actual[i]->checks(), expected[i]->checks());
        EXPECT_EQ(actual[i]->assessments(), expected[i]->assessments());
        EXPECT_EQ(actual[i]->photoBytes(), expected[i]->photoBytes());
        EXPECT_EQ(actual[i]->authorFirstName(), expected[i]->authorFirstName());
        EXPECT_EQ(actual[i]->authorLastName(), expected[i]->authorLastName());
        EXPECT_EQ(actual[i]->isImported(), expected[i]->isImported());
    }
}

namespace {

// How strictly a refusal is checked: its whole message, a part of it where the text comes partly
// from a library, or merely that there is one.
enum class Expect { Exactly, Containing, AnyError };

// One refused import. The name becomes part of the test's name, so it must be unique and made of
// letters and digits only.
struct FailureCase
{
    const char *name;
    // The file chosen in the dialog; `seal` wraps a payload as this installation would.
    std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &seal)> file;
    Expect expect;
    // Left empty for AnyError, where it is not looked at.
    const char *message = "";
};

// The fixture's payload after `change`, sealed.
std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &)> changed(
    std::function<void(Json &)> change)
{
    // The work is done when the test calls the function, not while the table of cases is being
    // built at program start. It keeps its own copy of change, and the fixture is read afresh each
    // time, so cases cannot affect one another.
    return [change](const auto &seal) {
        Json payload = fixturePayload();
        change(payload);
        return seal(bytesOf(payload.dump()));
    };
}

// For payloads given as text, which may be broken in ways that a Json value cannot express.
std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &)> sealedText(std::string text)
{
    return [text](const auto &seal) { return seal(bytesOf(text)); };
}

// Returns a reference into the payload, so assigning to it changes the payload. An index past the
// end would not fail but add empty elements, so it must fit the fixture.
Json &sheet(Json &payload, std::size_t index)
{
    return payload["athlete_sheets"][index];
}

// Returns a reference to the row for this sheet and key, to be changed in place.
Json &field(Json &payload, const std::string &id, const std::string &key)
{
    for (Json &row : payload["athlete_fields"]) {
        if (row["athlete_id"] == id && row["field_key"] == key)
            return row;
    }
    // If the fixture loses this row, the case stops here with a clear error instead of testing an
    // unchanged payload.
    throw std::logic_error("no such field in the fixture");
}

// The same search among the settings, which are identified by their key alone.
Json &settingRow(Json &payload, const std::string &key)
{
    for (Json &row : payload["settings"]) {
        if (row["setting_key"] == key)
            return row;
    }
    throw std::logic_error("no such setting in the fixture");
}

// Most changes hit a later sheet, so that earlier ones are already inserted when the
// merge fails and the rollback is what keeps the database unchanged.
const FailureCase failureCases[] = {
    { "NotAZovFile", [](const auto &) { return QByteArray("PK\x03\x04 just some other file"); },
        Expect::Exactly, "File ZOV non valido" },
    { "AlteredZovFile",
        [](const auto &) {
            QByteArray file = fixtureFile();
            // Flips a single bit far behind the first bytes. The file still looks like a ZOV file
            // and has the right length, so the refusal must come from the check of its
            // authenticity.
            file[40] = char(file[40] ^ 0x01);
            return file;
        },
        Expect::Exactly, "File ZOV danneggiato o non autentico" },
    { "PayloadNotUtf8",
        sealedText("{\"format\":1,\"athlete_sheets\":[],\"athlete_fields\":[],\"settings\":"
                   "[{\"setting_key\":\"x\",\"value\":\"\xC3\x28\"}]}"),
        Expect::Exactly, "Backup non leggibile: il testo non è UTF-8 valido" },
    { "PayloadNotJson", sealedText("{\"format\":1,\"athlete_sheets\":[}"), Expect::Containing,
        "parse error" },
    { "PayloadEmpty", sealedText(""), Expect::Containing, "parse error" },
    // Deep enough to overflow the stack of any reader that recursed.
    { "NestedTooDeeply",
        sealedText("{\"format\":1,\"athlete_sheets\":[],\"athlete_fields\":[],\"settings\":[{\"value\":"
            + std::string(100000, '[') + std::string(100000, ']') + "}]}"),
        Expect::Exactly, "Backup non leggibile: dati annidati oltre 64 livelli" },
    { "PayloadNotAnObject", sealedText("[{\"format\":1}]"), Expect::Exactly,
        "Formato del backup non valido" },
    { "FormatMissing", changed([](Json &p) { p.erase("format"); }), Expect::Exactly,
        "Formato del backup non valido" },
    { "FormatTwo", changed([](Json &p) { p["format"] = 2; }), Expect::Exactly,
        "Formato del backup non valido" },
    { "FormatAsText", changed([](Json &p) { p["format"] = "1"; }), Expect::Exactly,
        "Formato del backup non valido" },
    { "SheetsMissing", changed([](Json &p) { p.erase("athlete_sheets"); }), Expect::Exactly,
        "Backup incompleto" },
    { "FieldsNotAnArray", changed([](Json &p) { p["athlete_fields"] = Json::object(); }), Expect::Exactly,
        "Backup incompleto" },
    { "SettingsMissing", changed([](Json &p) { p.erase("settings"); }), Expect::Exactly,
        "Backup incompleto" },
    { "SettingsNotAnArray", changed([](Json &p) { p["settings"] = "Mario Rossi"; }), Expect::Exactly,
        "Backup incompleto" },
    { "SheetElementNotAnObject", changed([](Json &p) { p["athlete_sheets"].push_back(42); }), Expect::Exactly,
        "Dati non validi" },
    { "FieldElementNotAnObject", changed([](Json &p) { p["athlete_fields"].push_back(Json::array()); }),
        Expect::Exactly, "Dati non validi" },
    { "SettingElementNotAnObject", changed([](Json &p) { p["settings"].push_back("theme_mode=dark"); }),
        Expect::Exactly, "Dati non validi" },
    { "PhotoNotBase64", changed([](Json &p) { sheet(p, 4)["photo"]["bytes"] = "iVBO*w0K"; }),
        Expect::AnyError },
    { "PhotoBase64WithoutPadding", changed([](Json &p) { sheet(p, 4)["photo"]["bytes"] = "QQ"; }),
        Expect::AnyError },
    { "PhotoBase64WithSpareBitsSet", changed([](Json &p) { sheet(p, 4)["photo"]["bytes"] = "QR=="; }),
        Expect::AnyError },
    { "PhotoBase64TooLong", changed([](Json &p) { sheet(p, 4)["photo"]["bytes"] = "QQQQQ"; }),
        Expect::AnyError },
    { "ChildBytesNotBase64", changed([](Json &p) {
         // An object with "bytes" is read as Base64 in the child tables too, not only for the
         // photo of a sheet.
         p["assessments"][3]["notes"] = Json { { "bytes", "!!!!" } };
     }),
        Expect::AnyError },
    { "IdNotText", changed([](Json &p) { sheet(p, 4)["id"] = 1741600000000000; }), Expect::AnyError },
    { "AuthorFirstNameNotText", changed([](Json &p) { sheet(p, 2)["author_first_name"] = 7; }),
        Expect::AnyError },
    { "AuthorLastNameNotText", changed([](Json &p) { sheet(p, 4)["author_last_name"] = Json::array(); }),
        Expect::AnyError },
    { "FieldValueNotText", changed([](Json &p) { field(p, "1741600000000000", "cognome")["value"] = 12; }),
        Expect::AnyError },
    { "OtherFieldValueNotText",
        changed([](Json &p) { field(p, "1741600000000000", "noteFinali")["value"] = 12; }),
        Expect::Containing, "Valore non valido per \"value\"" },
    { "SettingValueNotText", changed([](Json &p) { settingRow(p, "technician_last_name")["value"] = true; }),
        Expect::AnyError },
    { "SheetWithoutId", changed([](Json &p) { sheet(p, 4).erase("id"); }), Expect::Exactly,
        "Scheda non valida" },
    { "SheetWithNullId", changed([](Json &p) { sheet(p, 4)["id"] = nullptr; }), Expect::Exactly,
        "Scheda non valida" },
    { "ChecksMissing", changed([](Json &p) { p.erase("athlete_checks"); }), Expect::Exactly,
        "Backup incompleto" },
    { "AssessmentsNotAnArray", changed([](Json &p) { p["assessments"] = nullptr; }), Expect::Exactly,
        "Backup incompleto" },
    { "MemberThatIsNoColumn", changed([](Json &p) { sheet(p, 4)["colore"] = "rosso"; }), Expect::Containing,
        "no column named colore" },
    { "RequiredColumnMissing", changed([](Json &p) { sheet(p, 4).erase("created_at"); }), Expect::Containing,
        "NOT NULL constraint failed" },
    { "RepeatedChildKey", changed([](Json &p) {
         // A copy is needed: push_back may move the elements of the array, and a reference into it
         // would then point nowhere.
         const Json repeated = field(p, "1741600000000000", "noteFinali");
         p["athlete_fields"].push_back(repeated);
     }),
        Expect::Containing, "UNIQUE constraint failed" },
    { "ColumnNameCarryingSql",
        changed([](Json &p) { sheet(p, 0)["x\", \"id\") VALUES ('a','b'); DROP TABLE settings; --"] = "x"; }),
        Expect::Containing, "has no column named" },
};

// Adds nothing of its own; it only carries the case to the test.
class DatabaseBackupImportFailure : public ::testing::TestWithParam<FailureCase>
{
};

} // namespace

TEST_P(DatabaseBackupImportFailure, FailsAndLeavesTheDatabaseUnchanged)
{
    const FailureCase &failure = GetParam();
    Installation local;
    // With a sheet already stored, the comparison also shows that a failed import leaves existing
    // rows alone.
    local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-01-02"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    const QStringList before = local.snapshot();

    // The case receives this installation's way of sealing. Cases about the file itself ignore it
    // and return raw bytes.
    const QString message = local.importFailure(
        failure.file([&local](const QByteArray &payload) { return local.codec.encrypt(payload); }));

    switch (failure.expect) {
    case Expect::Exactly:
        EXPECT_EQ(message, QString::fromUtf8(failure.message));
        break;
    case Expect::Containing:
        EXPECT_TRUE(message.contains(QString::fromUtf8(failure.message))) << message.toStdString();
        break;
    case Expect::AnyError:
        EXPECT_FALSE(message.isEmpty()) << "the import succeeded";
        break;
    }
    // Checked whatever the kind of error, since an import that fails halfway must leave no trace
    // of the sheets it had already inserted.
    EXPECT_EQ(local.snapshot(), before);
}

// The third argument names each test after its case instead of numbering it, so a failure shows at
// once which refusal broke.
INSTANTIATE_TEST_SUITE_P(EveryRefusal, DatabaseBackupImportFailure, ::testing::ValuesIn(failureCases),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A member named twice keeps its first place and takes its last value, the table members of
// the payload as much as the members of a row and of a "bytes" object.
TEST(DatabaseBackupImport, RepeatedMembersTakeTheirLastValue)
{
    Installation local;
    // The first values are wrong on purpose: an id that is a number, a photo that is no Base64, a
    // "bytes" that is an array. The import can succeed only if the later ones replace them.
    const std::string row = "{\"id\":7,\"created_at\":\"2025-03-07T10:00:00.000\",\"updated_at\":\"x\","
                            "\"photo\":{\"bytes\":\"!!\"},\"author_first_name\":\"Anna\","
                            "\"author_last_name\":\"Verdi\",\"is_imported\":0,\"id\":\"a\","
                            "\"photo\":{\"bytes\":[],\"bytes\":\"QUJD\"},"
                            "\"updated_at\":\"2025-03-08T10:00:00.000\"}";
    // The same at the top level: format is first 2, and athlete_sheets is first a text. Either
    // would be refused if the first value counted.
    const std::string text = "{\"format\":2,\"athlete_sheets\":\"none\",\"athlete_fields\":[],"
                             "\"athlete_checks\":[],\"assessments\":[],\"settings\":[],"
                             "\"athlete_sheets\":["
        + row + "],\"format\":1}";
    EXPECT_TRUE(local.importFile(local.codec.encrypt(bytesOf(text))));
    // QUJD is Base64 for the three bytes 41 42 43, and the date is the second updated_at.
    EXPECT_EQ(local.rows(
                  QStringLiteral("SELECT id, updated_at, hex(photo), author_first_name FROM athlete_sheets")),
        QStringList { importPrefix + "0|2025-03-08T10:00:00.000|414243|Anna" });
}

// Once a file is chosen, the import reports how far it has come, up to the end.
TEST(DatabaseBackupImport, ReportsProgressUpToTheEnd)
{
    Installation local;
    local.dialogs.openAnswers.push_back(fixtureFile());
    ProgressWatch progress(local, [&] { return local.service.importDatabase(); });
    const QFuture<bool> &imported = progress.action;
    const std::vector<int> &values = progress.values;
    EXPECT_TRUE(await(imported));
    // The last value can arrive through the event loop after the future has finished, so the test
    // waits for it.
    ASSERT_TRUE(waitUntil(
        [&] { return !values.empty() && values.back() == DatabaseBackupService::progressMaximum; }));
    // The whole list is checked here, unlike in the export, because the import ends with its
    // progress at the maximum.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(imported.progressMinimum(), 0);
    EXPECT_EQ(imported.progressMaximum(), DatabaseBackupService::progressMaximum);
}

TEST(DatabaseBackupImport, MissingChecksMatterOnlyOnceASheetWouldBeInserted)
{
    Installation local;
    // Brings in the sheets first, so that the second import has none to insert.
    ASSERT_TRUE(local.importFile(fixtureFile()));
    const QStringList before = local.snapshot();

    Json payload = fixturePayload();
    payload.erase("athlete_checks");
    // The table is gone from the payload, yet the import succeeds: the checks are needed only when
    // a sheet is inserted, and here each one is already known.
    EXPECT_TRUE(local.importFile(local.seal(payload)));
    EXPECT_EQ(local.snapshot(), before);

    // The failing half, with a sheet to insert, is a row of the refusal table.
}

TEST(DatabaseBackupMerge, KnownSheetsAreSkippedAndOnlyInsertedOnesAreNumbered)
{
    Installation local;
    local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Ávila"), QStringLiteral("Zoe"),
        QStringLiteral("2025-03-08"), QStringLiteral("Mario"), QStringLiteral("Rossi"));

    const Json payload = payloadOf({
        // The local sheet again, in other case and with Unicode blanks around.
        { "a", "\u2003ÁVILA ", "zoe", " 2025-03-08", " mario", "ROSSI\u00a0" },
        // Same athlete and date, written by someone else.
        { "b", "Ávila", "Zoe", "2025-03-08", "Anna", "Verdi" },
        { "c", "ávila", "ZOE", "2025-03-08", "anna ", " verdi" },
        // No author members: the backup's technician, who is also the local one.
        { "d", "Bianchi", "Luca", "2025-03-07", std::nullopt, std::nullopt },
        { "e", "Bianchi", "Luca", "2025-03-07", std::nullopt, std::nullopt },
    });
    // Of the five, a matches the local sheet, b is new because its author differs, c matches b, d
    // is new and e matches d. So a sheet is also compared with those inserted earlier in the same
    // merge.
    EXPECT_EQ(await(local.service.mergeBackup(payload)), 2);

    // The stored names are those of b, the first of its pair. Sheet d has received the backup's
    // technician as its author and counts as the local one's own.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, author_first_name, author_last_name, is_imported "
                                        "FROM athlete_sheets WHERE id LIKE 'import%' ORDER BY id")),
        (QStringList { importPrefix + "0|Anna|Verdi|1", importPrefix + "1|Mario|Rossi|0" }));
    // Sheets a, c and e are not listed, so any row of theirs in the child tables would make the
    // comparison fail.
    const std::map<std::string, QString> ids { { "b", importPrefix + "0" }, { "d", importPrefix + "1" } };
    for (const char *table : { "athlete_fields", "athlete_checks", "assessments" }) {
        SCOPED_TRACE(table);
        EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM %1 WHERE athlete_id LIKE 'import%'")
                                        .arg(QLatin1String(table)))),
            payloadRows(payload, table, ids));
    }
}

TEST(DatabaseBackupMerge, EachInsertedSheetTakesTheClockWhenItIsInserted)
{
    Installation local;
    local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-07"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    // Moves on by one microsecond at each reading, as the expected ids show, so they also reveal
    // how often the clock was read.
    SteppingClock clock { importMicros };
    // A second service on the same database, differing from the installation's own only in its
    // clock.
    DatabaseBackupService service { *local.db.database, local.codec, local.dialogs, clock };

    const Json payload = payloadOf({
        { "a", "Neri", "Ada", "2025-03-07", "Mario", "Rossi" }, // present: skipped
        { "b", "Bianchi", "Luca", "2025-03-07", "Mario", "Rossi" },
        { "c", "Bianchi", "Luca", "2025-03-07", "Mario", "Rossi" }, // twin of b: skipped
        { "d", "Verdi", "Anna", "2025-03-08", "Mario", "Rossi" },
        { "e", "Gialli", "Ugo", "2025-03-09", "Mario", "Rossi" },
    });
    EXPECT_EQ(await(service.mergeBackup(payload)), 3);
    // The time and the counter rise together: 0, 1 and 2 for b, d and e. Had the skipped a or c
    // read the clock, the times would have gaps.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, value FROM athlete_sheets JOIN athlete_fields "
                                        "ON athlete_id = id AND field_key = 'cognome' "
                                        "WHERE id LIKE 'import%' ORDER BY id")),
        (QStringList { "import_1718000000000000_0|Bianchi", "import_1718000000000001_1|Verdi",
            "import_1718000000000002_2|Gialli" }));
}

TEST(DatabaseBackupMerge, OwnBackupAddsOnlyTheTwinOfASheetWithoutAuthor)
{
    Installation local;
    local.saveSheet(QStringLiteral("1735000000000001"), QStringLiteral("Bianchi"), QStringLiteral("Luca"),
        QStringLiteral("2025-03-07"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    local.saveSheet(QStringLiteral("1735000000000002"), QStringLiteral("Verdi"), QStringLiteral("Anna"),
        QStringLiteral("2025-03-08"), QStringLiteral("Anna"), QStringLiteral("Verdi"));
    // The sheet without an author, the one case in which a backup does not recognise its own
    // sheet.
    local.saveSheet(QStringLiteral("1735000000000003"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-09"), QString(), QString());

    const QByteArray ownBackup = local.exportFile();
    // The first two sheets match themselves. The third arrives without an author and is given
    // "Tecnico non indicato", which differs from the empty author stored here, so it is inserted
    // as a twin.
    EXPECT_TRUE(local.importFile(ownBackup));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, author_first_name, author_last_name, is_imported "
                                        "FROM athlete_sheets WHERE id LIKE 'import%'")),
        QStringList { importPrefix + "0||Tecnico non indicato|1" });
    // Apart from the author the twin is a true copy: its fields equal those of the original.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT field_key, value FROM athlete_fields WHERE athlete_id = '%1' "
                                        "ORDER BY field_key")
                             .arg(importPrefix + "0")),
        local.rows(QStringLiteral("SELECT field_key, value FROM athlete_fields WHERE athlete_id = "
                                  "'1735000000000003' ORDER BY field_key")));

    // Neither the same file nor a fresh export, which now holds the twin too, adds more.
    const QStringList afterTwin = local.snapshot();
    EXPECT_TRUE(local.importFile(ownBackup));
    // The fresh export holds the original and its twin. Both now end up with the same author and
    // match the twin already stored.
    EXPECT_TRUE(local.importFile(local.exportFile()));
    EXPECT_EQ(local.snapshot(), afterTwin);
}

TEST(DatabaseBackupMerge, SettingsTheMergeDoesNotReadMayHoldAnyValue)
{
    Installation local;
    Json payload = payloadOf({ { "1", "Neri", "Ada", "2025-03-07", std::nullopt, std::nullopt } });
    // An array and an object stand where a text is usual. This is allowed for keys that the merge
    // does not read, while a wrong type for the technician's last name is refused, as the table of
    // failures shows.
    payload["settings"].push_back({ { "setting_key", "futuro" }, { "value", Json::array({ 1, 2 }) } });
    payload["settings"].push_back({ { "setting_key", "altro" }, { "value", { { "colore", "rosso" } } } });
    EXPECT_EQ(await(local.service.mergeBackup(payload)), 1);
    // The sheet names no author, so "Rossi" proves that the technician was still read from the
    // settings despite the odd rows beside it.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT author_last_name, is_imported FROM athlete_sheets")),
        QStringList { "Rossi|0" });
}
