// Importing a backup: what it adds, what ends it, and every way it fails without a change.
#include "backup/backup_payload.h"
#include "backup_fixture.h"

#include <cstring>
#include <memory>

using namespace BackupTests;

// Imports the fixture into a new installation and compares the rows with the fixture's own
// payload, ids replaced. A second import of the same file must succeed and add nothing, and the
// sheets are then read back through the repository and the home grid.
TEST(DatabaseBackupImport, OtherInstallationsBackupAddsItsNewSheetsOnce)
{
    Installation local;
    const Json fixture = fixturePayload();
    // The backup carries settings of its own, but they belong to the other installation: the local
    // rows must be the same after the import.
    const QStringList settingsBefore
        = local.rows(QStringLiteral("SELECT * FROM settings ORDER BY setting_key"));

    EXPECT_TRUE(local.importFile(fixtureFile()));

    ASSERT_EQ(local.dialogs.calls.size(), 1u);
    EXPECT_EQ(local.dialogs.calls[0].kind, QStringLiteral("open"));
    EXPECT_EQ(local.dialogs.calls[0].title, QStringLiteral("Importa database"));
    EXPECT_EQ(local.dialogs.calls[0].filter.extensions, QStringList { QStringLiteral("zov") });

    const QString photo = photoHex();
    // The new ids count the inserted sheets from 0 without a gap, so a skipped sheet uses up no
    // number. A missing photo shows as nothing between two bars, as in the row of Anna Verdi.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, created_at, updated_at, hex((SELECT photo FROM athlete_photos WHERE sheet_id = id)), author_first_name, "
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
    // Both sides are sorted, since the order in which child rows are stored is not part of what is
    // checked. `ids` turns the athlete ids of the payload into the ones given here.
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM athlete_fields"))),
        payloadRows(fixture, "athlete_fields", ids));
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM athlete_checks"))),
        payloadRows(fixture, "athlete_checks", ids));
    EXPECT_EQ(sorted(local.rows(QStringLiteral("SELECT * FROM assessments"))),
        payloadRows(fixture, "assessments", ids));
    // A field key that the program does not know is kept with its value, so a backup from an
    // installation with more fields loses nothing.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'campoFuturo'")),
        QStringList { QStringLiteral("valore sconosciuto") });
    EXPECT_EQ(local.rows(QStringLiteral("SELECT * FROM settings ORDER BY setting_key")), settingsBefore);

    const QStringList afterFirst = local.snapshot();
    // Finding nothing new is a success, not a failure or a cancel, so the result is still true.
    EXPECT_TRUE(local.importFile(fixtureFile()));
    EXPECT_EQ(local.snapshot(), afterFirst);

    const auto sheets = await(SheetRepository(*local.db.database).findAll());
    ASSERT_EQ(sheets.size(), 4u);
    const SheetPtr &withPhoto = sheets.back(); // the oldest: backup sheet 1
    ASSERT_TRUE(withPhoto->photoBytes().has_value());
    EXPECT_EQ(*withPhoto->photoBytes(), QByteArray::fromBase64(bytesOf(photoBase64())));
    QStringList grid;
    // Four sheets make three athletes, as the two of Bianchi Luca fall into one group: 1 + 2 + 1.
    // An empty search text hides none of them.
    for (const AthleteGroup &group : HomeAthleteGrid::visibleAthletes(sheets, QString())) {
        grid << group.representative().displayName() + " / "
                + HomeAthleteGrid::sheetCountText(int(group.sheets.size()));
    }
    EXPECT_EQ(grid,
        (QStringList { QStringLiteral("Nuovo atleta / 1 scheda"), QStringLiteral("Bianchi Luca / 2 schede"),
            QStringLiteral("Ávila Zoe / 1 scheda") }));
}

// An empty answer from the open dialog is a cancel: the future gives false and carries no error.
TEST(DatabaseBackupImport, CancelledOpenDialogChangesNothing)
{
    Installation local;
    const QStringList before = local.snapshot();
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
    // Sealed correctly, so it passes the codec and fails later, when the payload is read and its
    // sheets turn out not to be an array.
    const QByteArray bad = local.codec.encrypt("{\"format\": 1, \"athlete_sheets\": 7}");
    for (int i = 0; i < 200; ++i) {
        // The two remainders give four combinations, 50 times each: 0 fails and 1 merges with the
        // file given at once, 2 fails and 3 merges with the file read on another thread.
        const bool failing = i % 2 == 0;
        local.dialogs.openAnswersFromAnotherThread = i % 4 >= 2;
        local.dialogs.openAnswers.push_back(failing ? bad : good);
        const QFuture<bool> import = local.service.importDatabase();
        // Waits for the import and gives an empty text when it did not fail, so the emptiness
        // alone tells the two outcomes apart.
        const QString failure = failureMessage(import);
        ASSERT_EQ(!failure.isEmpty(), failing) << "import " << i << ": " << failure.toStdString();
        if (!failing) {
            // Finishing without an error is not enough: a future with no result would leave
            // `await` nothing to return.
            ASSERT_EQ(import.resultCount(), 1) << "import " << i;
        }
    }
    // Every import after the first found its sheets already there.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT COUNT(*) FROM athlete_sheets")), QStringList { "4" });
    // The last round left the reading on another thread, so this cancel comes from there too.
    local.dialogs.openAnswers.push_back(std::nullopt);
    EXPECT_FALSE(await(local.service.importDatabase()));
    local.dialogs.openAnswersFromAnotherThread = false;

    // The path of the database comes from a function, and this one throws. The codec, the dialogs
    // and the file are those that worked above, so the database is the sole reason for the
    // failure, and its message must reach the caller unchanged.
    AppDatabase unopenable(
        []() -> QString { throw std::runtime_error("cartella dei dati non disponibile"); });
    DatabaseBackupService service { unopenable, local.codec, local.dialogs, local.clock };
    local.dialogs.openAnswers.push_back(good);
    EXPECT_EQ(failureMessage(service.importDatabase()), QStringLiteral("cartella dei dati non disponibile"));
}

namespace {

// How closely a case pins its message: the full text, a part of it when the rest comes from a
// library such as the parser or SQLite, or just that there is one.
enum class Expect { Exactly, Containing, AnyError };

// One way for an import to fail. The file is made by a function called inside the test, because
// sealing needs the codec of an installation that does not exist yet when the table is built.
struct FailureCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold letters,
    // digits or underscores, as GoogleTest requires.
    const char *name;
    // The file chosen in the dialog; `seal` wraps a payload as this installation would.
    std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &seal)> file;
    Expect expect;
    // Stays empty for `AnyError`, which does not look at it.
    const char *message = "";
};

// The fixture's payload after `change`, sealed.
std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &)> changed(
    std::function<void(Json &)> change)
{
    // `change` is copied into the function, which is called long after `changed` has returned. The
    // payload is made anew on each call, so one case cannot alter what another one starts from.
    return [change](const auto &seal) {
        Json payload = fixturePayload();
        change(payload);
        return seal(bytesOf(payload.dump()));
    };
}

// For payloads that Json could not hold or would write differently: broken syntax, invalid UTF-8,
// extreme nesting. The text is sealed just as it is.
std::function<QByteArray(const std::function<QByteArray(const QByteArray &)> &)> sealedText(std::string text)
{
    return [text](const auto &seal) { return seal(bytesOf(text)); };
}

// `index` is the position in the payload and must name an existing sheet: a Json array that can be
// changed grows with nulls when indexed past its end, and the case would then test something else.
Json &sheet(Json &payload, std::size_t index)
{
    return payload["athlete_sheets"][index];
}

// Gives a reference into the payload, so a change made through it lands there. It stays valid
// until the array is added to or removed from.
Json &field(Json &payload, const std::string &id, const std::string &key)
{
    for (Json &row : payload["athlete_fields"]) {
        if (row["athlete_id"] == id && row["field_key"] == key)
            return row;
    }
    // If the fixture loses the row, the case stops here and does not go on with a payload that was
    // not changed.
    throw std::logic_error("no such field in the fixture");
}

// The same lookup for the settings, where the key alone names the row.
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
            // Flips one bit past the four bytes that mark the file, so it is still taken for a ZOV
            // file and is refused for its content.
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
         // A "bytes" object is decoded in child rows as well as in photos. The four characters
         // have a valid length, so it is the alphabet that must refuse them.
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
         // A copy, not a reference: `push_back` may move the rows of the array that `field` points
         // into.
         const Json repeated = field(p, "1741600000000000", "noteFinali");
         p["athlete_fields"].push_back(repeated);
     }),
        Expect::Containing, "UNIQUE constraint failed" },
    { "ColumnNameCarryingSql",
        changed([](Json &p) { sheet(p, 0)["x\", \"id\") VALUES ('a','b'); DROP TABLE settings; --"] = "x"; }),
        Expect::Containing, "has no column named" },
};

// Adds nothing of its own; TEST_P needs a class that carries the parameter.
class DatabaseBackupImportFailure : public ::testing::TestWithParam<FailureCase>
{
};

} // namespace

// Runs once for each row of the table. The database already holds a sheet, so an import that
// emptied it or wrote over it would show as well as one that left rows behind.
TEST_P(DatabaseBackupImportFailure, FailsAndLeavesTheDatabaseUnchanged)
{
    const FailureCase &failure = GetParam();
    Installation local;
    local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-01-02"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    const QStringList before = local.snapshot();

    // The seal uses this installation's own codec, so a sealed case gets past decryption and fails
    // on what it holds. A case that is not about the payload ignores it.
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
    EXPECT_EQ(local.snapshot(), before);
}

// The generator names each test after its case, so a failure reads as "/FormatTwo" and not as a
// number.
INSTANTIATE_TEST_SUITE_P(EveryRefusal, DatabaseBackupImportFailure, ::testing::ValuesIn(failureCases),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A member named twice keeps its first place and takes its last value, the table members of
// the payload as much as the members of a row and of a "bytes" object.
TEST(DatabaseBackupImport, RepeatedMembersTakeTheirLastValue)
{
    Installation local;
    // The first "id", the first photo and the first "bytes" inside the second photo are all
    // invalid, so the row is accepted only if values are checked once the last one is known.
    const std::string row = "{\"id\":7,\"created_at\":\"2025-03-07T10:00:00.000\",\"updated_at\":\"x\","
                            "\"photo\":{\"bytes\":\"!!\"},\"author_first_name\":\"Anna\","
                            "\"author_last_name\":\"Verdi\",\"is_imported\":0,\"id\":\"a\","
                            "\"photo\":{\"bytes\":[],\"bytes\":\"QUJD\"},"
                            "\"updated_at\":\"2025-03-08T10:00:00.000\"}";
    // The same for the payload itself: format 2 and the text "none" would each end the import, but
    // the later members replace them, with the format right at the end.
    const std::string text = "{\"format\":2,\"athlete_sheets\":\"none\",\"athlete_fields\":[],"
                             "\"athlete_checks\":[],\"assessments\":[],\"settings\":[],"
                             "\"athlete_sheets\":["
        + row + "],\"format\":1}";
    EXPECT_TRUE(local.importFile(local.codec.encrypt(bytesOf(text))));
    // "QUJD" is base64 for "ABC", whose bytes are 414243 in hex.
    EXPECT_EQ(local.rows(
                  QStringLiteral("SELECT id, updated_at, hex((SELECT photo FROM athlete_photos WHERE sheet_id = id)), author_first_name FROM athlete_sheets")),
        QStringList { importPrefix + "0|2025-03-08T10:00:00.000|414243|Anna" });
}

// Once a file is chosen, the import reports how far it has come, up to the end.
TEST(DatabaseBackupImport, ReportsProgressUpToTheEnd)
{
    Installation local;
    // The answer is queued by hand because `importFile` would wait for the import itself, while
    // here the watch has to see it from the start.
    local.dialogs.openAnswers.push_back(fixtureFile());
    ProgressWatch progress(local, [&] { return local.service.importDatabase(); });
    const QFuture<bool> &imported = progress.action;
    const std::vector<int> &values = progress.values;
    EXPECT_TRUE(await(imported));
    // The last value can arrive after the import has finished, so it is waited for and not read at
    // once.
    ASSERT_TRUE(waitUntil(
        [&] { return !values.empty() && values.back() == DatabaseBackupService::progressMaximum; }));
    // The whole list must rise: unlike the export, nothing follows the end that could take the
    // progress back.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(imported.progressMinimum(), 0);
    EXPECT_EQ(imported.progressMaximum(), DatabaseBackupService::progressMaximum);
}

// The first import makes the sheets of the fixture known here, so the second has none to insert
// and does not miss the table it lacks.
TEST(DatabaseBackupImport, MissingChecksMatterOnlyOnceASheetWouldBeInserted)
{
    Installation local;
    ASSERT_TRUE(local.importFile(fixtureFile()));
    const QStringList before = local.snapshot();

    Json payload = fixturePayload();
    payload.erase("athlete_checks");
    EXPECT_TRUE(local.importFile(local.seal(payload)));
    EXPECT_EQ(local.snapshot(), before);

    // The failing half, with a sheet to insert, is a row of the refusal table.
}

namespace {

// Every row of a read payload, members and values written out, in payload order.
std::vector<std::string> rowsOf(const BackupPayload &payload)
{
    std::vector<std::string> rows;
    // The kind is written beside the text and the integer, so a null, an empty text and a zero
    // stay different: they would differ in the number after "=".
    const auto write = [&payload](const BackupPayload::Row &row) {
        std::string text;
        payload.forEachMember(row, [&text](std::string_view name, const BackupPayload::Value &value) {
            text += std::string(name) + "=" + std::to_string(int(value.kind)) + ":" + std::string(value.data)
                + ":" + std::to_string(value.integer) + ";";
        });
        return text;
    };
    for (const BackupPayload::Sheet &sheet : payload.sheets()) {
        rows.push_back(write(sheet.row));
        // The child tables go by number, 0 to 2, and their rows are asked for by the sheet's id as
        // it stands in the payload.
        for (std::size_t table = 0; table < 3; ++table) {
            for (const BackupPayload::Row &child : payload.children(table, sheet.id))
                rows.push_back(write(child));
        }
    }
    return rows;
}

// A source that gives out `text` `step` bytes at a time, whatever it is asked for.
BackupPayload::TextSource inSteps(const std::string &text, qsizetype step)
{
    // The position is shared because a `std::function` may be copied; a copy with a position of
    // its own would give out the same bytes again.
    auto at = std::make_shared<std::size_t>(0);
    return [&text, step, at](char *out, qsizetype max) {
        // The smallest of the three sizes wins. Ten bytes in steps of 4 come as 4, 4, 2 and then
        // 0, which marks the end.
        const std::size_t size = std::min({ std::size_t(step), std::size_t(max), text.size() - *at });
        std::memcpy(out, text.data() + *at, size);
        *at += size;
        return qsizetype(size);
    };
}

// Reads the text in steps and gives the message of the failure. Other kinds of exception are let
// through and fail the test.
std::string readFailure(const std::string &text, qsizetype step)
{
    try {
        BackupPayload(inSteps(text, step), qint64(text.size()));
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "no failure";
}

} // namespace

// A payload read in parts is read as the whole text is, wherever the parts end: inside a
// multi-byte character, a number, a name or a base64 text.
TEST(DatabaseBackupImport, APayloadReadInPartsIsReadAsAWhole)
{
    Json payload = fixturePayload();
    // Characters of two, three and four bytes, so that small steps cut through each length.
    payload["athlete_fields"][0]["value"] = "Ávila · Zoë 👣 – ’";
    const std::string text = payload.dump();
    const BackupPayload whole(bytesOf(text));
    // A step of 1 ends a part after each byte; 2, 3 and 5 move the cuts to other places, and 4096
    // is the size at which most of the text comes in large pieces.
    for (const qsizetype step : { 1, 2, 3, 5, 4096 }) {
        SCOPED_TRACE("parts of " + std::to_string(step) + " bytes");
        std::vector<double> progress;
        // The total size is given beforehand, as the source does not tell it; the progress is a
        // fraction that ends at 1 at most.
        const BackupPayload parted(
            inSteps(text, step), qint64(text.size()), [&progress](double done) { progress.push_back(done); });
        EXPECT_EQ(rowsOf(parted), rowsOf(whole));
        EXPECT_EQ(parted.technician().first, whole.technician().first);
        EXPECT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LE(progress.back(), 1.0);
    }

    const std::string notUtf8 = "Backup non leggibile: il testo non è UTF-8 valido";
    // Three bytes of a four-byte character, then the closing quote. The payload also lacks its
    // tables, but the text must be refused for its encoding first.
    const std::string cutCharacter = "{\"format\":1,\"settings\":[{\"value\":\"\xF0\x9F\x91\"}]}";
    // The object is complete and the stray lead byte comes after it, so it is found only if the
    // check goes on to the end of the text and asks there whether a character is still open.
    const std::string loneLeadAtTheEnd = "{\"format\":1}\xC3";
    for (const qsizetype step : { 1, 2, 3, 64 }) {
        EXPECT_EQ(readFailure(cutCharacter, step), notUtf8);
        EXPECT_EQ(readFailure(loneLeadAtTheEnd, step), notUtf8);
    }
}
