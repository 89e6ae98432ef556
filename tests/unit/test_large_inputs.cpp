/*
 * Drives very large and very deeply nested inputs through the report builder and the backup
 * service, and accepts a result or a message but not a dead process. An Installation bundles a
 * temporary database, a codec and a service with scripted file dialogs: an export leaves the
 * backup bytes in the recorded dialog calls and an import takes its bytes from the queued open
 * answers, so a backup passes between installations in memory. Times and memory peaks are printed
 * for the reader; no expectation rests on them.
 */
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "fakes.h"
#include "platform/clock.h"
#include "platform/process_memory.h"
#include "report/report_builder.h"
#include "repositories/sheet_repository.h"
#include "test_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

class FixedClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override { return 1718000000000000; }
};

class FixedNonce final : public RandomSource
{
public:
    // The same byte is repeated however many are asked for, so what the codec draws from here does
    // not change from run to run.
    QByteArray bytes(int count) override { return QByteArray(count, '\x5a'); }
};

// Members are built top down and destroyed bottom up: the codec takes the nonce source, and the
// service takes the database, codec, dialogs and clock, so the service has to stay last.
struct Installation
{
    TempDatabase db;
    FixedClock clock;
    FixedNonce nonce;
    ZovBackupCodec codec { nonce };
    ScriptedFileDialogs dialogs;
    DatabaseBackupService service { *db.database, codec, dialogs, clock };

    QString importFailure(const QByteArray &file)
    {
        dialogs.openAnswers.push_back(file);
        return failureMessage(service.importDatabase());
    }
    QStringList sheetRows() const
    {
        // A photo is reduced to its length and its first 16 bytes in hex, which keeps the rows
        // short. The left join keeps a sheet without a photo in the list.
        return query(db.path,
            QStringLiteral(
                "SELECT id, length(p.photo), hex(substr(p.photo, 1, 16)) FROM athlete_sheets "
                "LEFT JOIN athlete_photos p ON p.sheet_id = id ORDER BY id"));
    }
};

} // namespace

// The report of a sheet with a 40 MB photo under a 20 MB logo is built; a note of 200,000
// characters either fits or fails the report with a message, never the process.
TEST(LargeInputs, TheReportTakesLargePicturesAndAHugeNote)
{
    AthleteSheet sheet(AthleteSheet::Init { .id = QStringLiteral("1"),
        .createdAt = LocalDateTime(QDate(2025, 1, 2)),
        .updatedAt = LocalDateTime(QDate(2025, 1, 2)),
        .fields = { { QStringLiteral("cognome"), QStringLiteral("Rossi") } },
        .photoBytes = largePng(40) });
    const QByteArray logo = largePng(20);
    QElapsedTimer clock;
    clock.start();
    const QByteArray pdf = ReportBuilder().build(sheet, logo);
    std::printf("report with a 40 MB photo and a 20 MB logo: %lld ms, %.1f MB\n",
        static_cast<long long>(clock.elapsed()), pdf.size() / 1e6);
    EXPECT_TRUE(pdf.startsWith("%PDF"));

    // The phrase has 13 characters, so 20,000 copies make 260,000, cut to exactly 200,000.
    sheet.entry(QStringLiteral("sec2_01")).notes
        = QStringLiteral("osservazione ").repeated(20'000).left(200'000);
    clock.restart();
    QString outcome;
    try {
        outcome = QStringLiteral("%1 bytes").arg(ReportBuilder().build(sheet, logo).size());
    } catch (const std::exception &error) {
        outcome = QString::fromUtf8(error.what());
        EXPECT_FALSE(outcome.isEmpty());
    }
    std::printf("report with a 200,000-character note: %lld ms, %s\n",
        static_cast<long long>(clock.elapsed()), outcome.left(200).toStdString().c_str());
}

// A backup of some 200 MB (large photos) is written and merged whole into another installation.
TEST(LargeInputs, ATwoHundredMegabyteBackupRoundTrips)
{
    Installation source;
    constexpr int sheets = 6;
    constexpr int photoSize = 25 * 1024 * 1024;
    // Six photos of 26,214,400 bytes are 157,286,400 bytes raw; the check below wants a file above
    // 200,000,000, the stored form being larger than the photos. Each photo is filled with its own
    // letter, A to F, so that a mix-up between sheets shows.
    for (int i = 0; i < sheets; ++i) {
        QByteArray photo(photoSize, char('A' + i));
        photo.replace(0, 4, "\x89PNG");
        AthleteSheet sheet(AthleteSheet::Init { .id = QString::number(1000 + i),
            .createdAt = LocalDateTime(QDate(2025, 1, 2)),
            .updatedAt = LocalDateTime(QDate(2025, 1, 2)),
            .fields = { { QStringLiteral("cognome"), QStringLiteral("Atleta %1").arg(i) } },
            .photoBytes = photo });
        await(SheetRepository(*source.db.database).save(sheet));
    }
    source.dialogs.saveAnswers.push_back(true);
    QFuture<bool> exported = source.service.exportDatabase();
    ASSERT_TRUE(waitUntil([&] { return exported.isFinished(); }, 600'000));
    ASSERT_TRUE(exported.result());
    const QByteArray file = source.dialogs.calls.back().bytes;
    ASSERT_GT(file.size(), 200'000'000);

    Installation target;
    await(target.db.database->connection());
    target.dialogs.openAnswers.push_back(file);
    // Source and target live in one process, so the peak is reset after the export; otherwise the
    // export's high-water mark would be counted as the import's. The connection is opened
    // beforehand to keep its cost in the idle figure.
    const qint64 idleKb = qint64(ProcessMemory::statusBytes("VmRSS:") / 1024);
    ProcessMemory::resetPeak();
    QElapsedTimer clock;
    clock.start();
    QFuture<bool> imported = target.service.importDatabase();
    // What the call did before returning ran on the calling thread: the window's, in the app.
    const qint64 callingThreadMs = clock.elapsed();
    // Far longer than await()'s own limit: a loaded machine takes its time over 200 MB.
    ASSERT_TRUE(waitUntil([&] { return imported.isFinished(); }, 600'000));
    ASSERT_TRUE(imported.result());
    const qint64 peakKb = qint64(ProcessMemory::statusBytes("VmHWM:") / 1024);
    std::printf(
        "import of a %.0f MB backup: %lld ms in all, %lld ms on the calling thread, peak %.0f MB above "
        "the idle process\n",
        file.size() / 1e6, static_cast<long long>(clock.elapsed()), static_cast<long long>(callingThreadMs),
        (peakKb - idleKb) / 1024.0);

    // Rows are compared from the second column on, so the ids may differ between the two
    // databases: "1000|26214400|89504E47..." becomes "26214400|89504E47...".
    QStringList expected;
    for (const QString &row : source.sheetRows())
        expected << row.section(QLatin1Char('|'), 1);
    QStringList stored;
    for (const QString &row : target.sheetRows())
        stored << row.section(QLatin1Char('|'), 1);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored.size(), sheets);
}

// A payload nested 100,000 levels deep, where a table or the whole document belongs, is
// refused with a message; nothing is written and the process survives it.
TEST(LargeInputs, ABackupNestedAHundredThousandLevelsDeepIsRefused)
{
    constexpr int depth = 100'000;
    // Both payloads are well-formed JSON, so it is not their syntax that gets them refused. The
    // arrays take 200,000 bytes; the objects take 500,000 to open, 1 for the number and 100,000 to
    // close.
    const QByteArray arrays = QByteArray(depth, '[') + QByteArray(depth, ']');
    QByteArray objects;
    for (int i = 0; i < depth; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(depth, '}');
    const struct
    {
        const char *name;
        QByteArray payload;
    } cases[] = {
        { "arrays as the document", arrays },
        { "objects as the document", objects },
        { "arrays as a table", "{\"format\":1,\"athlete_sheets\":" + arrays + "}" },
        { "objects as a row", "{\"format\":1,\"athlete_sheets\":[" + objects + "]}" },
        { "arrays as a field value",
            "{\"format\":1,\"athlete_sheets\":[],\"athlete_fields\":[{\"athlete_id\":\"1\",\"field_key\":"
            "\"nome\","
            "\"value\":"
                + arrays + "}],\"athlete_checks\":[],\"assessments\":[],\"settings\":[]}" },
    };
    Installation installation;
    await(installation.db.database->connection());
    const QStringList before
        = query(installation.db.path, QStringLiteral("SELECT count(*) FROM athlete_sheets"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The payload is encrypted first so that it gets through the codec and the import meets
        // its nesting. The cases share one installation, so a later refusal also shows that the
        // earlier ones left it working.
        const QString message = installation.importFailure(installation.codec.encrypt(c.payload));
        EXPECT_EQ(message, QStringLiteral("Backup non leggibile: dati annidati oltre 64 livelli"));
        EXPECT_EQ(query(installation.db.path, QStringLiteral("SELECT count(*) FROM athlete_sheets")), before);
        EXPECT_EQ(
            query(installation.db.path, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
    }
}
