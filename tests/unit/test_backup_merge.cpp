// The merge rules of an import: which sheets are skipped, how new ones are numbered and signed.
#include "backup_fixture.h"

using namespace BackupTests;

// Of the five sheets two go in. Sheet a matches the stored one, b is new, c matches b although b
// arrived in this same merge, d is new and e matches d. So a sheet is compared with those inserted
// earlier in the run too, not just with what the database held before.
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
    EXPECT_EQ(await(local.service.mergeBackup(payload)), 2);

    // The number at the end of an id counts insertions, not places in the payload: d is the fourth
    // sheet but gets 1. Anna Verdi is not the local technician, so her sheet is flagged 1, while d
    // falls to Mario Rossi and stays at 0.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, author_first_name, author_last_name, is_imported "
                                        "FROM athlete_sheets WHERE id LIKE 'import%' ORDER BY id")),
        (QStringList { importPrefix + "0|Anna|Verdi|1", importPrefix + "1|Mario|Rossi|0" }));
    // Payload ids of the two inserted sheets and the ids they are stored under. The skipped a, c
    // and e have no entry, as none of their rows is expected under a new id.
    const std::map<std::string, QString> ids { { "b", importPrefix + "0" }, { "d", importPrefix + "1" } };
    for (const char *table : { "athlete_fields", "athlete_checks", "assessments" }) {
        SCOPED_TRACE(table);
        // SQL promises no row order without ORDER BY, so the rows are sorted before they are
        // compared.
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
    SteppingClock clock { importMicros };
    // A second service on the same database, so that the ids come from the stepping clock and not
    // from the clock behind local.service.
    DatabaseBackupService service { *local.db.database, local.codec, local.dialogs, clock };

    const Json payload = payloadOf({
        { "a", "Neri", "Ada", "2025-03-07", "Mario", "Rossi" }, // present: skipped
        { "b", "Bianchi", "Luca", "2025-03-07", "Mario", "Rossi" },
        { "c", "Bianchi", "Luca", "2025-03-07", "Mario", "Rossi" }, // twin of b: skipped
        { "d", "Verdi", "Anna", "2025-03-08", "Mario", "Rossi" },
        { "e", "Gialli", "Ugo", "2025-03-09", "Mario", "Rossi" },
    });
    EXPECT_EQ(await(service.mergeBackup(payload)), 3);
    // Instant and count both rise by one per inserted sheet. Had the skipped a taken a clock
    // value, Bianchi would carry 1718000000000001; had c done so, Verdi would carry
    // 1718000000000002.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, value FROM athlete_sheets JOIN athlete_fields "
                                        "ON athlete_id = id AND field_key = 'cognome' "
                                        "WHERE id LIKE 'import%' ORDER BY id")),
        (QStringList { "import_1718000000000000_0|Bianchi", "import_1718000000000001_1|Verdi",
            "import_1718000000000002_2|Gialli" }));
}

// The first two sheets name an author and are recognised. The third has none, so it comes back
// under the placeholder name, which differs from the stored empty one, and is inserted as a new
// sheet.
TEST(DatabaseBackupMerge, OwnBackupAddsOnlyTheTwinOfASheetWithoutAuthor)
{
    Installation local;
    local.saveSheet(QStringLiteral("1735000000000001"), QStringLiteral("Bianchi"), QStringLiteral("Luca"),
        QStringLiteral("2025-03-07"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    local.saveSheet(QStringLiteral("1735000000000002"), QStringLiteral("Verdi"), QStringLiteral("Anna"),
        QStringLiteral("2025-03-08"), QStringLiteral("Anna"), QStringLiteral("Verdi"));
    local.saveSheet(QStringLiteral("1735000000000003"), QStringLiteral("Neri"), QStringLiteral("Ada"),
        QStringLiteral("2025-03-09"), QString(), QString());

    // Exported before any import and kept, so that the same bytes can be imported again below.
    const QByteArray ownBackup = local.exportFile();
    EXPECT_TRUE(local.importFile(ownBackup));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, author_first_name, author_last_name, is_imported "
                                        "FROM athlete_sheets WHERE id LIKE 'import%'")),
        QStringList { importPrefix + "0||Tecnico non indicato|1" });
    // Apart from the author, the twin must hold the same fields as its original, so both are read
    // from the database and compared.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT field_key, value FROM athlete_fields WHERE athlete_id = '%1' "
                                        "ORDER BY field_key")
                             .arg(importPrefix + "0")),
        local.rows(QStringLiteral("SELECT field_key, value FROM athlete_fields WHERE athlete_id = "
                                  "'1735000000000003' ORDER BY field_key")));

    // Neither the same file nor a fresh export, which now holds the twin too, adds more.
    const QStringList afterTwin = local.snapshot();
    EXPECT_TRUE(local.importFile(ownBackup));
    // Importing a file that adds nothing still counts as a success.
    EXPECT_TRUE(local.importFile(local.exportFile()));
    EXPECT_EQ(local.snapshot(), afterTwin);
}

TEST(DatabaseBackupMerge, SettingsTheMergeDoesNotReadMayHoldAnyValue)
{
    Installation local;
    Json payload = payloadOf({ { "1", "Neri", "Ada", "2025-03-07", std::nullopt, std::nullopt } });
    // One value is an array and the next an object, where a reader expecting text for every
    // setting would fail.
    payload["settings"].push_back({ { "setting_key", "futuro" }, { "value", Json::array({ 1, 2 }) } });
    payload["settings"].push_back({ { "setting_key", "altro" }, { "value", { { "colore", "rosso" } } } });
    EXPECT_EQ(await(local.service.mergeBackup(payload)), 1);
    // The sheet has no author members, so Rossi shows that the technician was still read from the
    // settings despite the odd entries beside him.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT author_last_name, is_imported FROM athlete_sheets")),
        QStringList { "Rossi|0" });
}
