/*
 * Gives backup tests complete installations, each with its own database, codec, scripted dialogs
 * and backup service, along with helpers that build payloads and read results back. A Json payload
 * becomes file bytes through seal(); importFile() queues such bytes as the open dialog's answer
 * and runs the import, and exportFile() returns what the save dialog was given. Results are
 * compared as lists of text rows taken from the database or from a payload. Clock and random bytes
 * are fixed, so expected ids and files can be written down in advance.
 */
#pragma once

// Two installations of the app that exchange backups, and the payloads and files they read.
#include "backup/backup_writer.h"
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "database/app_database.h"
#include "database/sqlite.h"
#include "fakes.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/random_source.h"
#include "repositories/sheet_repository.h"
#include "screens/home/home_athlete_grid.h"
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

namespace BackupTests {

using namespace TestSupport;

using Json = nlohmann::ordered_json;

// The prefix below spells out this same number; change the two together.
constexpr qint64 importMicros = 1718000000000000;
inline const QString importPrefix = QStringLiteral("import_1718000000000000_");

class FixedClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override { return importMicros; }
};

// Answers each request with the byte 0x5a repeated, so the codec's random input is the same on
// every run: bytes(3) gives 5a 5a 5a.
class FixedNonce final : public RandomSource
{
public:
    QByteArray bytes(int count) override { return QByteArray(count, '\x5a'); }
};

using RecordingFileDialogs = ScriptedFileDialogs;

// The ordered Json type keeps the keys as the file lists them, which payloadRows() and
// columnNames() depend on.
inline Json fixturePayload()
{
    return Json::parse(readFile(fixturePath(QStringLiteral("backup/other-installation.json"))).toStdString());
}

inline QByteArray fixtureFile()
{
    return readFile(fixturePath(QStringLiteral("backup/other-installation.zov")));
}

// Passes the size explicitly, so zero bytes inside the text survive, and makes a copy, so the
// argument may be a temporary.
inline QByteArray bytesOf(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// One installation: its own database, the technician Mario Rossi and a local theme that
// an import must leave alone.
struct Installation
{
    Installation()
    {
        exec("INSERT INTO settings (setting_key, value) VALUES ('theme_mode', 'light'), "
             "('technician_first_name', 'Mario'), ('technician_last_name', 'Rossi')");
    }

    // Waits for the statement to finish, so the next step of a test finds its effect in place.
    void exec(const std::string &sql)
    {
        await(db.database->run([sql](Sqlite::Connection &connection) { connection.exec(sql); }));
    }

    QStringList rows(const QString &sql) const { return query(db.path, sql); }

    QByteArray seal(const Json &payload) const { return codec.encrypt(bytesOf(payload.dump())); }

    // The answer is queued first, because the import asks the dialog for its file while it runs.
    bool importFile(const QByteArray &file)
    {
        dialogs.openAnswers.push_back(file);
        return await(service.importDatabase());
    }

    // For files the import must refuse: gives the message of the failure in place of a result.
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
        // The export has finished by now, so the last recorded dialog call is its save.
        return dialogs.calls.back().bytes;
    }

    // Only the arguments vary. Timestamps, season, check and assessment are the same for each
    // sheet, so two saved sheets differ just where the test made them differ.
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
        // The temporary repository lives to the end of this statement, and await() keeps it alive
        // until the save is done.
        await(SheetRepository(*db.database).save(sheet));
    }

    // Every row of every table, and the schema objects: what "unchanged" compares.
    QStringList snapshot() const
    {
        QStringList all;
        // The tables are listed by hand: the rows of a new table are compared only once it has a
        // query here. Sorting makes the result independent of storage order, and hex() turns the
        // photo into comparable text.
        const QString queries[] = {
            QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"),
            QStringLiteral("SELECT id, created_at, updated_at, hex(photo), author_first_name, "
                           "author_last_name, is_imported FROM athlete_sheets ORDER BY id"),
            QStringLiteral("SELECT * FROM athlete_fields ORDER BY athlete_id, field_key"),
            QStringLiteral("SELECT * FROM athlete_checks ORDER BY athlete_id, check_key"),
            QStringLiteral("SELECT * FROM assessments ORDER BY athlete_id, assessment_id"),
            QStringLiteral("SELECT * FROM settings ORDER BY setting_key"),
        };
        // Each query's text goes in front of its rows, so that a difference can be traced to its
        // table.
        for (const QString &sql : queries)
            all << sql << rows(sql);
        return all;
    }

    // Declaration order is construction order: the codec takes the nonce, and the service takes
    // the database, codec, dialogs and clock, so the service stays last.
    TempDatabase db;
    FixedClock clock;
    FixedNonce nonce;
    ZovBackupCodec codec { nonce };
    RecordingFileDialogs dialogs;
    DatabaseBackupService service { *db.database, codec, dialogs, clock };
};

// The rows of a payload table as the raw query() renders them, for the given ids only,
// each "athlete_id" replaced by the id it was stored under.
inline QStringList payloadRows(
    const Json &payload, const char *table, const std::map<std::string, QString> &ids)
{
    QStringList result;
    // The table has to exist in the payload, since reading a const Json does not add a missing
    // key.
    for (const Json &row : payload[table]) {
        const auto id = ids.find(row["athlete_id"].get<std::string>());
        if (id == ids.end())
            continue;
        QStringList columns;
        for (const auto &[name, value] : row.items()) {
            // Strings go in without quotes, other values as JSON text. With "a" mapped to "b", the
            // row athlete_id "a", check_key "manoDx", value 1 becomes "b|manoDx|1".
            columns << (name == "athlete_id" ? id->second
                    : value.is_string()      ? QString::fromStdString(value.get<std::string>())
                                             : QString::fromStdString(value.dump()));
        }
        result << columns.join(QLatin1Char('|'));
    }
    // Payload order says nothing about database order; compare with rows passed through sorted().
    result.sort();
    return result;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Names come in the order they stand in the row, so a comparison covers column order too.
inline QStringList columnNames(const Json &row)
{
    QStringList names;
    for (const auto &[name, value] : row.items())
        names << QString::fromStdString(name);
    return names;
}

std::string photoBase64()
{
    return fixturePayload()["athlete_sheets"][0]["photo"]["bytes"].get<std::string>();
}

// Upper case, to match what SQLite's hex() returns for the stored photo: bytes 0a ff read "0AFF".
inline QString photoHex()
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
    // Without a value the author key is left out of the row entirely, which is different from an
    // empty string.
    std::optional<std::string> authorFirst;
    std::optional<std::string> authorLast;
};

// Two sheets give two sheet rows, six fields, two checks and two assessments. With no sheets these
// tables are still present, as empty arrays.
inline Json payloadOf(const std::vector<Incoming> &sheets)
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
        // Set after the optional authors, because keys keep their insertion order and this column
        // comes last.
        row["is_imported"] = 0;
        payload["athlete_sheets"].push_back(row);
        for (const auto &[key, value] : { std::pair { "cognome", sheet.surname },
                 std::pair { "nome", sheet.firstName }, std::pair { "dataScheda", sheet.date } }) {
            payload["athlete_fields"].push_back(
                { { "athlete_id", sheet.id }, { "field_key", key }, { "value", value } });
        }
        payload["athlete_checks"].push_back(
            { { "athlete_id", sheet.id }, { "check_key", "manoDx" }, { "value", 1 } });
        // The notes carry the sheet's id, "da x1" for "x1", so a test can tell which sheet an
        // assessment came from.
        payload["assessments"].push_back({ { "athlete_id", sheet.id }, { "assessment_id", "sec2_01" },
            { "score", 4 }, { "priority", "A" }, { "notes", "da " + sheet.id } });
    }
    return payload;
}

// The progress a backup action reports, watched from its start: the database worker is held
// until the watcher is set, so that no step of the work goes unseen.
struct ProgressWatch
{
    ProgressWatch(Installation &installation, const std::function<QFuture<bool>()> &start)
    {
        QSemaphore started;
        const QFuture<void> held
            = installation.db.database->run([&started](Sqlite::Connection &) { started.acquire(); });
        // The start function must return without waiting for the database: the worker is blocked
        // until the release below, so such a wait would never end.
        action = start();
        QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged,
            [this](int value) { values.push_back(value); });
        QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged,
            [this](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
        // Set after both connections, so their handlers are in place for the first report.
        watcher.setFuture(action);
        started.release();
        // The held job uses the local semaphore by reference, so it must end before the
        // constructor returns.
        await(held);
    }

    QFuture<bool> action;
    std::vector<int> values;
    std::vector<std::pair<int, int>> ranges;
    // Declared last and so destroyed first, while the lists its handlers write to still exist.
    QFutureWatcher<bool> watcher;
};

} // namespace BackupTests
