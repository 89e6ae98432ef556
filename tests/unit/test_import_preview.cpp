// What an import would do, worked out before anything is written: the counts against the
// merge's own result, and the sheets changed later on the other computer.
#include "backup_fixture.h"

#include "backup/backup_merge.h"
#include "backup/backup_payload.h"

using namespace BackupTests;

namespace {

// Works out the plan on the database worker. The payload is turned into text first and the lambda
// owns that text, so the worker does not touch the caller's Json.
BackupMerge::Plan planOf(Installation &local, const Json &payload)
{
    return await(local.db.database->run([text = payload.dump()](Sqlite::Connection &connection) {
        return BackupMerge::plan(connection, BackupPayload(bytesOf(text)));
    }));
}

// Carries out a plan made earlier and returns how many sheets were written. The plan and the
// installation are captured by reference, so they must outlive the work; awaiting the result
// before returning sees to that.
int applyTo(Installation &local, const Json &payload, const BackupMerge::Plan &plan, bool replaceNewer)
{
    return await(local.db.database->run([&, text = payload.dump()](Sqlite::Connection &connection) {
        return BackupMerge::apply(connection, BackupPayload(bytesOf(text)), plan, replaceNewer, local.clock);
    }));
}

// The surnames of the planned additions, with their authors and flags, as the merge stores them.
QStringList describe(const Json &payload, const BackupMerge::Plan &plan)
{
    QStringList described;
    // Gives one line per addition in the plan's order, for example "Bianchi|Anna|Verdi|0", the
    // same form in which the database rows are read for comparison.
    for (const BackupMerge::PlannedSheet &sheet : plan.additions) {
        // A planned sheet holds a position in the payload's athlete_sheets and not an id, so the
        // id is looked up there to find its fields.
        const std::string id = payload["athlete_sheets"][sheet.sheet]["id"].get<std::string>();
        QString surname;
        // The isEmpty() condition keeps the first surname found, should the payload repeat the
        // field for one sheet.
        for (const Json &field : payload["athlete_fields"])
            if (field["athlete_id"] == id && field["field_key"] == "cognome" && surname.isEmpty())
                surname = QString::fromStdString(field["value"].get<std::string>());
        described << QStringLiteral("%1|%2|%3|%4")
                         .arg(surname, QString::fromStdString(sheet.author.first),
                             QString::fromStdString(sheet.author.last))
                         .arg(sheet.imported ? 1 : 0);
    }
    return described;
}

} // namespace

TEST(ImportPreview, PlannedAdditionsAreExactlyWhatTheMergeInserts)
{
    struct Case
    {
        const char *name;
        // The sheets in the backup: id, surname, first name, date, then the author's first name
        // and surname, either of which may be missing.
        std::vector<Incoming> backup;
        bool withoutTechnician = false;
        // The two expected counts must add up to the size of the backup, as a sheet is either
        // added or already present.
        int additions;
        int alreadyPresent;
    };
    // Every installation already holds Ávila Zoe 2025-03-08 by Mario Rossi.
    const Case cases[] = {
        { "new sheets", { { "a", "Neri", "Ada", "2025-03-07", "Mario", "Rossi" },
                            { "b", "Neri", "Ada", "2025-03-09", "Mario", "Rossi" } },
            false, 2, 0 },
        { "case and blanks", { { "a", "\u2003ÁVILA ", "zoe", " 2025-03-08", " mario", "ROSSI\u00a0" } }, false,
            0, 1 },
        { "another technician", { { "a", "Ávila", "Zoe", "2025-03-08", "Anna", "Verdi" } }, false, 1, 0 },
        { "twins within the backup",
            { { "a", "Bianchi", "Luca", "2025-03-07", "Anna", "Verdi" },
                { "b", "bianchi", "LUCA", "2025-03-07", "anna", "verdi " },
                { "c", "Ávila", "Zoe", "2025-03-08", "Mario", "Rossi" },
                { "d", "Ávila", "Zoe", "2025-03-08", "Mario", "Rossi" } },
            false, 1, 3 },
        { "missing authors, the backup's technician",
            { { "a", "Ávila", "Zoe", "2025-03-08", std::nullopt, std::nullopt },
                { "b", "Gialli", "Ugo", "2025-03-08", std::nullopt, "Verdi" } },
            false, 1, 1 },
        { "missing authors, no technician either",
            { { "a", "Ávila", "Zoe", "2025-03-08", std::nullopt, std::nullopt },
                { "b", "Gialli", "Ugo", "2025-03-08", std::nullopt, std::nullopt } },
            true, 2, 0 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh installation for every case, so sheets merged by one case cannot count as
        // present in the next.
        Installation local;
        local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Ávila"), QStringLiteral("Zoe"),
            QStringLiteral("2025-03-08"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
        Json payload = payloadOf(test.backup);
        // Without settings the backup names no technician to stand in for a missing author. The
        // unsigned Ávila sheet then no longer matches the local one by Mario Rossi and is added;
        // with the technician it counts as already present.
        if (test.withoutTechnician)
            payload["settings"] = Json::array();

        const BackupMerge::Plan plan = planOf(local, payload);
        // Take the twins: "a" is new, "b" equals "a" but for case and blanks, "c" and "d" equal
        // the local sheet. That makes 1 addition and 3 already present, so twins are sought within
        // the backup as well as in the database.
        EXPECT_EQ(int(plan.additions.size()), test.additions);
        EXPECT_EQ(plan.alreadyPresent, test.alreadyPresent);
        EXPECT_EQ(int(plan.additions.size()) + plan.alreadyPresent, int(test.backup.size()));

        // The merge inserts those very sheets, in that order, signed and flagged as planned.
        EXPECT_EQ(await(local.service.mergeBackup(payload)), int(plan.additions.size()));
        // Merged sheets get ids that begin with "import", which leaves out the local sheet, and
        // ordering by id gives the order of insertion. Author and flag are compared too, so a plan
        // with the right count but wrong signatures still fails.
        EXPECT_EQ(local.rows(QStringLiteral("SELECT f.value, author_first_name, author_last_name, is_imported "
                                            "FROM athlete_sheets JOIN athlete_fields f ON f.athlete_id = id "
                                            "AND f.field_key = 'cognome' WHERE id LIKE 'import%' ORDER BY id")),
            describe(payload, plan));

        // The same file again: nothing left to add.
        const BackupMerge::Plan again = planOf(local, payload);
        EXPECT_TRUE(again.additions.empty());
        // Sheets merged a moment ago now count as present, including those whose author was
        // missing in the backup.
        EXPECT_EQ(again.alreadyPresent, int(test.backup.size()));
    }
}

TEST(ImportPreview, SheetsChangedLaterElsewhereAreOfferedAndReplacedOnlyWhenAsked)
{
    Installation other;
    other.saveSheet(QStringLiteral("1735000000000001"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-07"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    other.saveSheet(QStringLiteral("1735000000000002"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-08"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    other.saveSheet(QStringLiteral("1735000000000003"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-09"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    // The payload comes from a real export, decrypted, so its tables and columns are those a
    // backup file has.
    Json payload = Json::parse(other.codec.decrypt(other.exportFile()).toStdString());

    Installation local;
    // The rows are copied with plain SQL because an import would give the sheets new ids. Here
    // both installations must hold the same ids, contents and times. The sheets go in first, as
    // the other tables refer to them.
    for (const char *table : { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments" }) {
        for (const Json &row : payload[table]) {
            QStringList columns, values;
            for (const auto &[name, value] : row.items()) {
                columns << QString::fromStdString(name);
                // Turns a JSON value into an SQL literal: text in quotes, null as NULL, numbers as
                // written.
                values << (value.is_string() ? QStringLiteral("'%1'").arg(QString::fromStdString(value.get<std::string>()))
                              : value.is_null() ? QStringLiteral("NULL")
                                                : QString::fromStdString(value.dump()));
            }
            local.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(QLatin1String(table), columns.join(','), values.join(','))
                           .toStdString());
        }
    }
    // This photo exists only locally, which later shows whether replacing a sheet whose backup has
    // no photo keeps it.
    local.exec("INSERT INTO athlete_photos VALUES ('1735000000000001', x'0102')");
    const QStringList before = local.snapshot();

    // First sheet: changed later elsewhere, with a new note and a new stage.
    // Second: touched later elsewhere but with the same content. Third: changed, but earlier.
    for (Json &sheet : payload["athlete_sheets"]) {
        // The local copies were last changed on 2 January 2025, so December 2024 is earlier and
        // June 2025 later.
        if (sheet["id"] == "1735000000000003")
            sheet["updated_at"] = "2024-12-01T08:00:00.000";
        else
            sheet["updated_at"] = "2025-06-01T08:00:00.000";
    }
    for (Json &entry : payload["assessments"])
        if (entry["athlete_id"] != "1735000000000002" && entry["assessment_id"] == "sec2_01")
            entry["notes"] = "rivisto";
    payload["athlete_fields"].push_back(
        { { "athlete_id", "1735000000000001" }, { "field_key", "societa" }, { "value", "Arcieri Uniti" } });

    const BackupMerge::Plan plan = planOf(local, payload);
    EXPECT_TRUE(plan.additions.empty());
    // All three sheets count as present, and the newer one is among them: being offered for
    // replacement does not take it out of this count.
    EXPECT_EQ(plan.alreadyPresent, 3);
    // Both a later time and different content are needed. The second sheet has only the time, the
    // third only the content, so the first alone is offered.
    ASSERT_EQ(plan.newer.size(), 1u);
    EXPECT_EQ(plan.newer[0].localId, "1735000000000001");

    // The default merge leaves every local row as it was, previewed or not.
    EXPECT_EQ(applyTo(local, payload, plan, false), 0);
    EXPECT_EQ(local.snapshot(), before);
    // The same payload, sealed and imported as a file, must leave the newer sheet alone too, not
    // just the direct call.
    EXPECT_TRUE(local.importFile(local.seal(payload)));
    EXPECT_EQ(local.snapshot(), before);

    // Asked for, the sheet takes the backup's rows and change under its own id, keeping its photo.
    EXPECT_EQ(applyTo(local, payload, plan, true), 1);
    // Only the first sheet takes the backup's time. The others keep theirs to the microsecond, so
    // they were not rewritten.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, updated_at, author_last_name FROM athlete_sheets ORDER BY id")),
        (QStringList { "1735000000000001|2025-06-01T08:00:00.000|Rossi",
            "1735000000000002|2025-01-02T03:04:05.000006|Rossi", "1735000000000003|2025-01-02T03:04:05.000006|Rossi" }));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT value FROM athlete_fields WHERE athlete_id = '1735000000000001' "
                                        "AND field_key = 'societa'")),
        QStringList { "Arcieri Uniti" });
    // The third sheet's note was changed in the payload as well, yet it stays "ok" here because
    // its change was the earlier one.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT athlete_id, notes FROM assessments WHERE notes != '' ORDER BY athlete_id")),
        (QStringList { "1735000000000001|rivisto", "1735000000000002|ok", "1735000000000003|ok" }));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT sheet_id, hex(photo) FROM athlete_photos")),
        QStringList { "1735000000000001|0102" });
    // Nothing newer is left to offer.
    EXPECT_TRUE(planOf(local, payload).newer.empty());

    // A backup photo replaces the local one.
    payload["athlete_sheets"][0]["photo"] = { { "bytes", "AwQ=" } };
    // The local sheet now carries the June time, so the backup needs a later one to be offered
    // again.
    payload["athlete_sheets"][0]["updated_at"] = "2025-07-01T08:00:00.000";
    const BackupMerge::Plan photoPlan = planOf(local, payload);
    ASSERT_EQ(photoPlan.newer.size(), 1u);
    EXPECT_EQ(applyTo(local, payload, photoPlan, true), 1);
    // "AwQ=" is Base64 for the bytes 03 and 04, which take the place of the local 01 and 02.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT sheet_id, hex(photo) FROM athlete_photos")),
        QStringList { "1735000000000001|0304" });
}

TEST(ImportPreview, APlanMadeBeforeTheDatabaseChangedWritesNothing)
{
    Installation local;
    const Json payload = payloadOf({ { "a", "Neri", "Ada", "2025-03-07", "Mario", "Rossi" },
        { "b", "Verdi", "Anna", "2025-03-08", "Mario", "Rossi" } });
    const BackupMerge::Plan plan = planOf(local, payload);
    ASSERT_EQ(plan.additions.size(), 2u);
    // Same athlete, date and author as the backup's sheet "a", saved after the plan was made. The
    // plan still lists "a" as an addition, so it no longer fits the database.
    local.saveSheet(QStringLiteral("1735000000000000"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-07"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    const QStringList before = local.snapshot();

    // Run directly and not through applyTo, because the test needs the failed future itself to
    // read its message.
    const QFuture<int> applied = local.db.database->run([&, text = payload.dump()](Sqlite::Connection &connection) {
        return BackupMerge::apply(connection, BackupPayload(bytesOf(text)), plan, false, local.clock);
    });
    EXPECT_EQ(failureMessage(applied), QStringLiteral("Il database è cambiato dopo l’anteprima: ripeti l’importazione"));
    // Nothing at all is written, not even sheet "b", which would still be new: a stale plan is
    // refused as a whole.
    EXPECT_EQ(local.snapshot(), before);
}
