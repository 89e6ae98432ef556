// Exporting the database as a backup, and reading it back.
#include "backup_fixture.h"

using namespace BackupTests;

// Fills a database from the fixture, exports it while the worker is busy, then takes the saved
// bytes apart from the outside in: the dialog call, the file's first bytes, the decrypted payload,
// its tables and columns, and last a few single values.
TEST(DatabaseBackupExport, WritesTheWholeDatabaseAsOneSealedCompactPayload)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    const std::string logo = "iVBORw0KGgoAAAANSUhEUg==";
    source.exec("INSERT INTO settings (setting_key, value) VALUES ('branding_logo', '" + logo + "')");

    // The worker is held until the export has started, so the read finishes on the worker
    // after the export has chained its next step, as with a database that takes its time.
    QSemaphore started;
    // The job holds a reference to `started`, so it must end before the semaphore goes out of
    // scope; `await(held)` sees to that. The release has to come before that wait, or the job and
    // the test would block each other.
    const QFuture<void> held
        = source.db.database->run([&started](Sqlite::Connection &) { started.acquire(); });
    source.dialogs.saveAnswers.push_back(true);
    const QFuture<bool> exported = source.service.exportDatabase();
    started.release();
    await(held);
    EXPECT_TRUE(await(exported));
    // Two calls, because `importFile` above went through the open dialog first; the save dialog is
    // the last one.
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

    ASSERT_TRUE(file.startsWith(QByteArray("ZOV\x01", 4)));
    const QByteArray payload = source.codec.decrypt(file);
    // Sealing adds 52 bytes: a payload of 1000 bytes would make a file of 1052. Compressing or
    // padding the payload would break this equality.
    EXPECT_EQ(file.size(), payload.size() + 52);
    // The database has not changed since the export, so the writer run directly on the worker must
    // give the same bytes as those decrypted from the file.
    EXPECT_EQ(payload, await(source.db.database->run([](Sqlite::Connection &connection) {
        return BackupWriter::payload(connection);
    })));

    const std::string text = payload.toStdString();
    const Json parsed = Json::parse(text);
    // `dump()` without arguments writes no spaces and leaves non-ASCII characters as they are, so
    // parsing and dumping gives the text back only if the writer did the same.
    EXPECT_EQ(parsed.dump(), text) << "not compact, or non-ASCII escaped";
    EXPECT_NE(text.find("Ávila"), std::string::npos);
    EXPECT_NE(text.find("👣"), std::string::npos);
    // The lists are compared in order: the position of a table in the payload counts as much as
    // its presence, and "format" comes first.
    EXPECT_EQ(columnNames(parsed),
        (QStringList {
            "format", "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" }));
    EXPECT_EQ(parsed["format"], 1);

    // The columns of the payload are not quite those of the database: "photo" is listed with the
    // sheet although the image is stored in `athlete_photos`, under the sheet's id.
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
        // Counting against the table itself catches a row lost or doubled on the way, for instance
        // a sheet dropped because it has no photo.
        EXPECT_EQ(
            parsed[table].size(), std::size_t(source.rows(QStringLiteral("SELECT * FROM ") + table).size()));
        for (const Json &row : parsed[table])
            EXPECT_EQ(columnNames(row), columns);
    }

    // Looked up by id, so that the checks below do not depend on the order of the sheets in the
    // payload.
    std::map<std::string, Json> photoById;
    for (const Json &row : parsed["athlete_sheets"])
        photoById[row["id"].get<std::string>()] = row["photo"];
    // A blob is written as an object with its base64 text under "bytes"; a sheet without a photo
    // has a plain null in the same place.
    EXPECT_EQ(photoById[(importPrefix + "0").toStdString()], (Json { { "bytes", photoBase64() } }));
    EXPECT_TRUE(photoById[(importPrefix + "1").toStdString()].is_null());
    EXPECT_EQ(parsed["athlete_checks"][0]["value"], 1);
    // The comparison above would also accept 1.0, since Json compares numbers by value; this one
    // requires the value to be written as an integer.
    EXPECT_TRUE(parsed["athlete_checks"][0]["value"].is_number_integer());
    // Without the flag the loop would pass when the row is missing. The logo is base64 too, but it
    // is stored as text, so it must come out as a plain string and not as a "bytes" object.
    bool logoSeen = false;
    for (const Json &row : parsed["settings"]) {
        if (row["setting_key"] == "branding_logo") {
            EXPECT_EQ(row["value"], logo);
            logoSeen = true;
        }
    }
    EXPECT_TRUE(logoSeen);
}

// The payload is written row by row straight into its text; the text is byte for byte what a
// document of the same rows writes, whatever the values: escapes, every number, nulls, blobs
// of every length around base64's groups, and a photo larger than one slice of the encoder.
TEST(DatabaseBackupExport, WritesTheSameTextAsADocumentOfTheRows)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    // The id needs all kinds of escape: a quote, a backslash, a newline, a tab and a control
    // character without a short form. The integers are the two ends of the 64-bit range, and the
    // reals include negative zero and exponents.
    source.exec("INSERT INTO athlete_sheets (id, created_at, updated_at, author_first_name, "
                "author_last_name, is_imported) VALUES "
                "('q\"uo\\te\n\t\x01', '2026-01-01T00:00:00', '', 'Zoë', '日本', -9223372036854775808), "
                "('b1', 1.5, -0.0, 'x', 'a/b', 9223372036854775807), ('b4', 2, 3, 'y', 'z', 2), "
                "('b2', 1e300, 3.0, '', '', 0), "
                "('b3', 0.1, 2.5e-8, '\u2019', '👣', 1)");
    // An empty blob, then one, two and three bytes: x'ff' is "/w==" in base64 and x'fffefd' is
    // "//79". The row of b2 must exist here because the UPDATE below replaces its photo, and b1
    // gets no row, so its photo is null.
    source.exec("INSERT INTO athlete_photos (sheet_id, photo) VALUES ('q\"uo\\te\n\t\x01', x''), "
                "('b4', x'ff'), ('b2', x'fffe'), ('b3', x'fffefd')");
    source.exec("INSERT INTO athlete_fields (athlete_id, field_key, value) VALUES ('b1', 'note', "
                "'riga 1\nriga 2 \"citata\" \\ fine')");
    // 31 and 256 share no factor, so the bytes run through all 256 values before they repeat. The
    // 200001 bytes are 66667 groups of three, or 266668 characters of base64, and a slice that
    // ended inside a group would put padding in the middle.
    QByteArray large(200'001, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 256);
    // The update and the payload share one job on the worker, so the payload is written with the
    // large photo in place. The job has its own copy of `large`, as it runs on another thread.
    const QByteArray payload = await(source.db.database->run([large](Sqlite::Connection &connection) {
        Sqlite::Statement photo = connection.prepare("UPDATE athlete_photos SET photo = ? WHERE sheet_id = 'b2'");
        photo.bindBlob(1, large);
        photo.run();
        return BackupWriter::payload(connection);
    }));

    // The expected text is built the slow way: the same rows are gathered in a Json document,
    // which is then dumped whole. It has to run after the job above, so that it reads the large
    // photo too.
    const std::string expected = await(source.db.database->run([](Sqlite::Connection &connection) {
        Json document = Json::object();
        document["format"] = 1;
        for (const char *table :
            { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" }) {
            Json rows = Json::array();
            BackupTables::forEachRow(connection, table, [&rows](const BackupTables::Row &row) {
                Json json = Json::object();
                for (const BackupTables::Column &column : row) {
                    std::visit(
                        [&](const auto &value) {
                            using T = std::decay_t<decltype(value)>;
                            // Blobs are the one type that needs wrapping; numbers, text and null
                            // are assigned as they are and Json picks how to write them.
                            if constexpr (std::is_same_v<T, QByteArray>)
                                json[column.name] = Json { { "bytes", value.toBase64().toStdString() } };
                            else
                                json[column.name] = value;
                        },
                        column.value);
                }
                rows.push_back(std::move(json));
            });
            document[table] = std::move(rows);
        }
        return document.dump();
    }));
    EXPECT_EQ(payload.toStdString(), expected);
    // An empty photo must stay an object with an empty text and not turn into null, which stands
    // for a sheet without a photo.
    EXPECT_NE(expected.find("\"photo\":{\"bytes\":\"\"}"), std::string::npos) << "the empty blob";
}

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
    // The last range can arrive after the export has finished, so it is waited for. A range of 0
    // to 0 is how the future says that it has no progress to show.
    ASSERT_TRUE(waitUntil([&] { return !ranges.empty() && ranges.back() == std::pair(0, 0); }));
    EXPECT_EQ(ranges.front(), std::pair(0, DatabaseBackupService::progressMaximum));
    // The order is checked up to the first time the maximum appears; what follows belongs to the
    // dialog, when the progress is withdrawn.
    const auto end = std::find(values.begin(), values.end(), DatabaseBackupService::progressMaximum);
    ASSERT_NE(end, values.end()) << "the progress reaches the end";
    EXPECT_TRUE(std::is_sorted(values.begin(), end));
    EXPECT_EQ(source.dialogs.calls.size(), 2u) << "the dialog opened once the payload was sealed";
}

// The cancelled export still hands its bytes to the dialog, which records them, and that is how
// the payload of a database without sheets can be read here. The second export fails inside the
// dialog, and its message must reach the caller through the future.
TEST(DatabaseBackupExport, CancelReturnsFalseAndAFailedWriteIsTheExportsError)
{
    Installation source;
    source.dialogs.saveAnswers.push_back(false);
    EXPECT_FALSE(await(source.service.exportDatabase()));
    ASSERT_EQ(source.dialogs.calls.size(), 1u);

    // Even without sheets the payload carries every table, and the settings rows.
    const Json payload = Json::parse(source.codec.decrypt(source.dialogs.calls[0].bytes).toStdString());
    // An empty table is written as [] and not left out: the import refuses a backup without one of
    // these members as incomplete.
    for (const char *table : { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments" })
        EXPECT_EQ(payload[table], Json::array()) << table;
    // A new installation has three settings rows before anything is saved in it.
    EXPECT_EQ(payload["settings"].size(), 3u);

    source.dialogs.saveFailure = "Permesso negato";
    EXPECT_EQ(failureMessage(source.service.exportDatabase()), QStringLiteral("Permesso negato"));
}

// A database written by another program can hold text that is not UTF-8, which no payload can
// carry: the export names the sheet to correct, opens no dialog and changes nothing.
TEST(DatabaseBackupExport, TextThatIsNotUtf8NamesItsAthleteAndWritesNothing)
{
    // Finds the sheet by its surname. The surname case cannot break this lookup for the others, as
    // each case has its own database.
    const std::string neri = "(SELECT athlete_id FROM athlete_fields WHERE value = 'Neri')";
    // CAST of a blob to TEXT keeps the bytes without checking them, which is how invalid text gets
    // into the database. C3 announces a second byte that does not come, C0 AE is a two-byte form
    // of a one-byte character, ED A0 80 encodes a surrogate, and FF does not occur in UTF-8.
    const struct
    {
        const char *where;
        std::string sql;
        // When the surname itself is damaged, the message shows a replacement mark for each
        // invalid byte: C0 AE gives two.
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
        // A healthy sheet beside the damaged one, so that the message has to pick the right
        // athlete.
        source.saveSheet(QStringLiteral("1735000000000001"), QStringLiteral("Bianchi"),
            QStringLiteral("Luca"), QStringLiteral("2025-03-07"), QStringLiteral("Mario"),
            QStringLiteral("Rossi"));
        source.saveSheet(QStringLiteral("1735000000000002"), QStringLiteral("Neri"), QStringLiteral("Ada"),
            QStringLiteral("2025-03-08"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
        source.exec(c.sql);
        // Taken after the damage is done, so the comparison at the end covers the export alone.
        const QStringList before = source.snapshot();
        // An answer is ready in case the dialog is opened by mistake; the call would then be
        // recorded and fail the check below.
        source.dialogs.saveAnswers.push_back(true);

        EXPECT_EQ(failureMessage(source.service.exportDatabase()), QString::fromUtf8(c.message));
        EXPECT_TRUE(source.dialogs.calls.empty()) << "a file was offered for saving";
        EXPECT_EQ(source.snapshot(), before);
    }
}

// The source holds the four sheets that the fixture brings in and one saved by hand, so both
// imported and local sheets make the trip.
TEST(DatabaseBackupExport, ExportThenImportIntoAnEmptyDatabaseRoundTripsEverySheet)
{
    Installation source;
    ASSERT_TRUE(source.importFile(fixtureFile()));
    source.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-01-02"), QStringLiteral("Mario"), QStringLiteral("Rossi"));

    Installation target;
    EXPECT_TRUE(target.importFile(source.exportFile()));

    const auto expected = await(SheetRepository(*source.db.database).findAll());
    const auto actual = await(SheetRepository(*target.db.database).findAll());
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.size(), 5u);
    // Sheets are paired by position in `findAll`, not by id, because the import gives new ids to
    // the sheets it inserts. What the sheet says of itself, its imported mark included, must come
    // through as it was.
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i]->id().toStdString());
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
