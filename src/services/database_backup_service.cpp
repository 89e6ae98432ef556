#include "services/database_backup_service.h"

#include "database/app_database.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "models/athlete_sheet.h"
#include "models/utf8.h"
#include "platform/action_promise.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/thread_handover.h"
#include "repositories/settings_repository.h"
#include "services/backup_merge_rules.h"
#include "services/backup_payload.h"
#include "services/base64.h"
#include "services/zov_backup_codec.h"

#include <QCoreApplication>
#include <QPromise>
#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using Json = DatabaseBackupService::Json;
using namespace Schema;
namespace Rules = BackupMergeRules;

const FileFilter zovFilter { QStringLiteral("Backup Velmora"), { QStringLiteral("zov") } };

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

const std::string *textOf(const BackupTables::Row &row, std::string_view column)
{
    for (const BackupTables::Column &c : row) {
        if (c.name == column)
            return std::get_if<std::string>(&c.value);
    }
    return nullptr;
}

// Text that is not UTF-8 cannot go into the payload; only a database written by another
// program holds such text. The message names what the coach can open and correct.
[[noreturn]] void failNotUtf8(
    Sqlite::Connection &connection, std::string_view table, const BackupTables::Row &row)
{
    if (table == Settings::table) {
        const std::string *key = textOf(row, Settings::settingKey);
        const std::string_view name = key ? std::string_view(*key) : std::string_view();
        if (name == SettingKeys::brandingOrganization)
            fail("Il nome dell\u2019organizzazione contiene testo non leggibile (non UTF-8): "
                 "reinseriscilo e riprova");
        if (name == SettingKeys::technicianFirstName || name == SettingKeys::technicianLastName)
            fail("Il nome del tecnico memorizzato contiene testo non leggibile (non UTF-8)");
        fail("Un\u2019impostazione contiene testo non leggibile (non UTF-8)");
    }
    const std::string *owner = textOf(row, table == Sheets::table ? Sheets::id : Fields::athleteId);
    const std::string id = owner ? *owner : std::string();
    const auto [surname, firstName] = BackupTables::athleteNames(connection, id);
    const AthleteSheet sheet(AthleteSheet::Init { .id = QString::fromUtf8(id.data(), qsizetype(id.size())),
        .createdAt = {},
        .updatedAt = {},
        .fields = { { QStringLiteral("cognome"), surname }, { QStringLiteral("nome"), firstName } } });
    fail("La scheda di " + sheet.displayName().toStdString()
        + " contiene testo non leggibile (non UTF-8): correggila e riprova l\u2019esportazione");
}

using Value = BackupPayload::Value;
using Kind = BackupPayload::Kind;

Value textValue(std::string_view text)
{
    Value value;
    value.kind = Kind::Text;
    value.data = text;
    return value;
}

Value integerValue(std::int64_t number)
{
    Value value;
    value.kind = Kind::Integer;
    value.integer = number;
    return value;
}

// Binds a payload value to a column. JSON booleans go in as 1 and 0; objects other than
// {"bytes": text}, and arrays, fit no column.
void bind(Sqlite::Statement &statement, int index, const Value &value, std::string_view member)
{
    switch (value.kind) {
    case Kind::Null:
        statement.bindNull(index);
        return;
    case Kind::False:
    case Kind::True:
        statement.bind(index, qint64(value.kind == Kind::True ? 1 : 0));
        return;
    case Kind::Integer:
        statement.bind(index, qint64(value.integer));
        return;
    case Kind::Unsigned:
        if (value.unsignedInteger <= std::uint64_t(std::numeric_limits<qint64>::max()))
            statement.bind(index, qint64(value.unsignedInteger));
        else
            statement.bind(index, double(value.unsignedInteger));
        return;
    case Kind::Float:
        statement.bind(index, value.real);
        return;
    case Kind::Text:
        statement.bind(index, value.data);
        return;
    case Kind::Bytes:
        statement.bindBlob(index, QByteArray::fromRawData(value.data.data(), qsizetype(value.data.size())));
        return;
    case Kind::Unsupported:
        break;
    }
    fail("Valore non supportato per la colonna \"" + std::string(member) + "\"");
}

// One insert of a row whose members name the columns.
class RowInsert
{
public:
    void clear()
    {
        m_names.clear();
        m_values.clear();
    }
    void add(std::string_view name, const Value &value)
    {
        m_names.push_back(name);
        m_values.push_back(value);
    }
    void run(BackupTables::Inserter &inserter, const char *table) const
    {
        Sqlite::Statement &statement = inserter.statement(table, m_names);
        for (std::size_t i = 0; i < m_values.size(); ++i)
            bind(statement, int(i + 1), m_values[i], m_names[i]);
        statement.run();
    }

private:
    std::vector<std::string_view> m_names;
    std::vector<Value> m_values;
};

// How the import's progress is shared out among its steps, by their measured times.
constexpr double openShare = 0.2;
constexpr double readShare = 0.45;
// The same for the export: reading and encoding the rows, then writing the payload's text; the
// sealing takes the rest.
constexpr double rowsShare = 0.75;
constexpr double textShare = 0.18;

} // namespace

DatabaseBackupService::DatabaseBackupService(
    AppDatabase &database, ZovBackupCodec &codec, FileDialogs &fileDialogs, const Clock &clock)
    : m_database(database)
    , m_codec(codec)
    , m_fileDialogs(fileDialogs)
    , m_clock(clock)
{ }

QFuture<bool> DatabaseBackupService::exportDatabase()
{
    // Settled by its last step, with the outcome of the save dialog or the failure, like the
    // import's. The payload is written and sealed on the database worker, with a nonce drawn
    // here: the work may outlast the screens that own the codec when the app closes mid-export.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> exported = promise->future();
    promise->setProgressRange(0, progressMaximum);
    promise->setProgressValue(0);
    const auto report = [promise](double done) { promise->setProgressValue(int(done * progressMaximum)); };
    FileDialogs *dialogs = &m_fileDialogs;
    m_database
        .run([nonce = m_codec.drawNonce(), report](Sqlite::Connection &connection) {
            QByteArray payload = exportPayload(connection, [&report](double done) { report(done); });
            QByteArray file = ZovBackupCodec::encrypt(payload, nonce);
            report(1);
            return file;
        })
        // The dialog must open on the user-interface thread, so the rest is continued there
        // rather than wherever the work finished. From here on the export waits on the user:
        // its progress is over.
        .then(QCoreApplication::instance(),
            [dialogs, promise](const QByteArray &file) {
                promise->setProgressRange(0, 0);
                return dialogs->saveFile(QStringLiteral("Esporta database"),
                    QStringLiteral("velmora_backup.zov"), zovFilter, file);
            })
        .unwrap()
        .then([promise](QFuture<bool> saved) {
            try {
                // A link cancelled without a failure (the app closing) leaves no outcome.
                if (saved.isCanceled()) {
                    saved.waitForFinished();
                    throw std::runtime_error("esportazione interrotta");
                }
                promise->addResult(saved.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            HandOver::finish(*promise);
        });
    return exported;
}

QFuture<bool> DatabaseBackupService::importDatabase()
{
    // The import's future is settled here and nowhere else, by whichever step ends it: with
    // false when no file is chosen, true once merged, or the failure. A future left with
    // neither result nor failure would give the caller nothing to tell the user.
    const ActionPromise action;
    const std::shared_ptr<QPromise<bool>> &promise = action.shared();
    const QFuture<bool> imported = action.future();
    const auto settle = action.settler();
    const auto report = action.reporter(progressMaximum);

    AppDatabase *database = &m_database;
    // A copy, since the work may outlast the screens that own the codec when the app closes
    // mid-import; opening a file draws nothing from its random source.
    const ZovBackupCodec codec = m_codec;
    const Clock *clock = &m_clock;
    // The file is read off the window's thread and its future finished there. The next step is
    // continued on the window's thread, with the read's result copied, not taken: taking it
    // empties the read's future while its promise still lives on the reading thread, and Qt
    // 6.4 runs the step a second time, on that empty future, when the promise is destroyed.
    // The copy shares the bytes with the read's future until Qt lets go of it, right after this
    // step; the worker checks the whole file's tag before it decrypts the bytes in place, by
    // when they are the import's alone.
    m_fileDialogs.openFile(QStringLiteral("Importa database"), zovFilter)
        .then(QCoreApplication::instance(),
            [promise, settle, report, database, codec, clock](QFuture<std::optional<QByteArray>> chosen) {
                std::optional<QByteArray> file;
                try {
                    // A read that failed rethrows its error here.
                    file = chosen.result();
                } catch (...) {
                    settle(std::nullopt, std::current_exception());
                    return;
                }
                if (!file) {
                    settle(false, nullptr);
                    return;
                }
                promise->setProgressRange(0, progressMaximum);
                promise->setProgressValue(0);
                // Opened and read on the database worker, which has the merge to do next anyway and
                // which the app lets finish its work on the way out. The bytes are handed over in a
                // holder of their own, so that no copy of the work shares them: decryption then
                // overwrites them in place, and the file is never held twice.
                auto bytes = std::make_shared<QByteArray>(std::move(*file));
                // The work settles the import itself, as its last step on the worker; the
                // continuation is left only a database that could not be opened, when the work
                // never runs.
                auto settled = std::make_shared<bool>(false);
                database
                    ->run([bytes, codec, clock, report, settle, settled](Sqlite::Connection &connection) {
                        std::exception_ptr failure;
                        try {
                            QByteArray text = codec.decrypt(std::move(*bytes));
                            report(openShare);
                            const BackupPayload payload(std::move(text),
                                [report](double done) { report(openShare + readShare * done); });
                            mergeBackup(connection, payload, *clock, [report](double done) {
                                report(openShare + readShare + (1 - openShare - readShare) * done);
                            });
                        } catch (...) {
                            failure = std::current_exception();
                        }
                        *settled = true;
                        settle(true, failure);
                        // Passed on, so that the worker still gives up a connection that can no
                        // longer write.
                        if (failure)
                            std::rethrow_exception(failure);
                    })
                    .then([settle, settled](QFuture<void> done) {
                        if (*settled)
                            return;
                        try {
                            done.waitForFinished();
                            settle(std::nullopt,
                                std::make_exception_ptr(std::runtime_error("importazione interrotta")));
                        } catch (...) {
                            settle(std::nullopt, std::current_exception());
                        }
                    });
            });
    return imported;
}

QFuture<int> DatabaseBackupService::mergeBackup(const Json &payload)
{
    const Clock *clock = &m_clock;
    return m_database.run([text = payload.dump(), clock](Sqlite::Connection &connection) {
        return mergePayload(connection, QByteArray(text.data(), qsizetype(text.size())), *clock);
    });
}

int DatabaseBackupService::mergePayload(
    Sqlite::Connection &connection, const QByteArray &payload, const Clock &clock)
{
    return mergeBackup(connection, BackupPayload(payload), clock);
}

QByteArray DatabaseBackupService::exportPayload(Sqlite::Connection &connection, const Progress &progress)
{
    // Progress goes by rows, counted first: a count costs little next to reading every row.
    qint64 total = 0;
    for (const char *table : tables) {
        Sqlite::Statement count = connection.prepare(sql({ "SELECT COUNT(*) FROM ", table }));
        if (count.step())
            total += count.int64(0);
    }
    qint64 read = 0;
    const auto advance = [&](double share) {
        if (progress)
            progress(share);
    };
    Json payload = Json::object();
    payload["format"] = 1;
    for (const char *table : tables) {
        Json rows = Json::array();
        BackupTables::forEachRow(connection, table, [&](const BackupTables::Row &row) {
            for (const BackupTables::Column &column : row) {
                const auto *text = std::get_if<std::string>(&column.value);
                if (text && !Utf8::isValid(*text))
                    failNotUtf8(connection, table, row);
            }
            rows.push_back(encodeRow(row));
            // Every 64 rows: often enough for a bar, rarely enough to cost nothing.
            if (++read % 64 == 0)
                advance(rowsShare * double(read) / double(total));
        });
        payload[table] = std::move(rows);
    }
    advance(rowsShare);
    const std::string text = payload.dump();
    advance(rowsShare + textShare);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json DatabaseBackupService::encodeRow(const BackupTables::Row &row)
{
    Json json = Json::object();
    for (const BackupTables::Column &column : row) {
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QByteArray>)
                    json[column.name] = Json { { "bytes", Base64::encode(value).toStdString() } };
                else
                    json[column.name] = value;
            },
            column.value);
    }
    return json;
}

std::set<std::string> DatabaseBackupService::existingKeys(Sqlite::Connection &connection)
{
    std::set<std::string> keys;
    for (const BackupTables::LocalSheet &sheet : BackupTables::localSheets(connection)) {
        Rules::IdentityFields identity;
        for (const auto &[fieldKey, value] : sheet.identityFields)
            identity.take(fieldKey, value);
        // Local authors count as stored: no fallback, no stand-in name.
        keys.insert(Rules::key(identity, Rules::Author { sheet.authorFirst, sheet.authorLast }));
    }
    return keys;
}

int DatabaseBackupService::mergeBackup(Sqlite::Connection &connection, const BackupPayload &payload,
    const Clock &clock, const Progress &progress)
{
    const auto localSetting = [&connection](const char *key) {
        return SettingsRepository::read(connection, QLatin1String(key)).value_or(QString()).toStdString();
    };
    const Rules::Author localTechnician { localSetting(SettingKeys::technicianFirstName),
        localSetting(SettingKeys::technicianLastName) };
    std::set<std::string> known = existingKeys(connection);

    int importedCount = 0;
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    BackupTables::Inserter inserter(connection);
    RowInsert insert;
    const std::size_t sheetCount = payload.sheets().size();
    const std::size_t progressEvery = std::max<std::size_t>(1, sheetCount / 100);
    for (std::size_t index = 0; index < sheetCount; ++index) {
        if (progress && index % progressEvery == 0)
            progress(double(index) / double(sheetCount));
        const BackupPayload::Sheet &sheet = payload.sheets()[index];
        const Rules::Author author
            = Rules::incomingAuthor(sheet.authorFirst, sheet.authorLast, payload.technician());
        // A later twin within the same backup is skipped too.
        if (!known.insert(Rules::key(payload.identity(sheet.id), author)).second)
            continue;

        const std::string newId = Rules::importedId(clock.nowEpochMicros(), importedCount);
        const Value newIdValue = textValue(newId);
        const Value authorFirst = textValue(author.first);
        const Value authorLast = textValue(author.last);
        const Value imported = integerValue(Rules::isImported(author, localTechnician) ? 1 : 0);

        insert.clear();
        bool hasFirst = false, hasLast = false, hasImported = false;
        payload.forEachMember(sheet.row, [&](std::string_view name, const Value &value) {
            const Value *bound = &value;
            if (name == Sheets::id) {
                bound = &newIdValue;
            } else if (name == Sheets::authorFirstName) {
                bound = &authorFirst;
                hasFirst = true;
            } else if (name == Sheets::authorLastName) {
                bound = &authorLast;
                hasLast = true;
            } else if (name == Sheets::isImported) {
                bound = &imported;
                hasImported = true;
            }
            insert.add(name, *bound);
        });
        if (!hasFirst)
            insert.add(Sheets::authorFirstName, authorFirst);
        if (!hasLast)
            insert.add(Sheets::authorLastName, authorLast);
        if (!hasImported)
            insert.add(Sheets::isImported, imported);
        insert.run(inserter, Sheets::table);

        for (std::size_t table = 0; table < std::size(childTables); ++table) {
            for (const BackupPayload::Row &child : payload.children(table, sheet.id)) {
                insert.clear();
                payload.forEachMember(child, [&](std::string_view name, const Value &value) {
                    insert.add(name, name == Fields::athleteId ? newIdValue : value);
                });
                insert.run(inserter, childTables[table]);
            }
        }
        ++importedCount;
    }
    transaction.commit();
    if (progress)
        progress(1);
    return importedCount;
}
