#include "services/database_backup_service.h"

#include "database/app_database.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "models/athlete_sheet.h"
#include "models/utf8.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "repositories/settings_repository.h"
#include "services/backup_merge_rules.h"
#include "services/backup_payload.h"
#include "services/base64.h"
#include "services/zov_backup_codec.h"

#include <QCoreApplication>
#include <algorithm>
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

// Binds a payload value to a column. JSON booleans go in as 1 and 0; objects other than
// {"bytes": text}, and arrays, fit no column.
void bind(Sqlite::Statement &statement, int index, const Json &value, std::string_view member)
{
    switch (value.type()) {
    case Json::value_t::null:
        statement.bindNull(index);
        return;
    case Json::value_t::boolean:
        statement.bind(index, qint64(value.get<bool>() ? 1 : 0));
        return;
    case Json::value_t::number_integer:
        statement.bind(index, qint64(value.get<std::int64_t>()));
        return;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            statement.bind(index, qint64(number));
        else
            statement.bind(index, double(number));
        return;
    }
    case Json::value_t::number_float:
        statement.bind(index, value.get<double>());
        return;
    case Json::value_t::string:
        statement.bind(index, std::string_view(value.get_ref<const std::string &>()));
        return;
    default:
        // The payload was checked, so the text decodes.
        if (const std::string *text = BackupPayload::bytesText(value)) {
            statement.bindBlob(index, Base64::decode(*text).value_or(QByteArray()));
            return;
        }
        fail("Valore non supportato per la colonna \"" + std::string(member) + "\"");
    }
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
    void add(std::string_view name, const Json *value)
    {
        m_names.push_back(name);
        m_values.push_back(value);
    }
    void run(BackupTables::Inserter &inserter, const char *table) const
    {
        Sqlite::Statement &statement = inserter.statement(table, m_names);
        for (std::size_t i = 0; i < m_values.size(); ++i)
            bind(statement, int(i + 1), *m_values[i], m_names[i]);
        statement.run();
    }

private:
    std::vector<std::string_view> m_names;
    std::vector<const Json *> m_values;
};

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
    ZovBackupCodec *codec = &m_codec;
    FileDialogs *dialogs = &m_fileDialogs;
    // The read completes on the database worker; the dialog must open on the user-interface
    // thread, so the rest is continued there rather than wherever the read finished.
    return m_database.run([](Sqlite::Connection &connection) { return exportPayload(connection); })
        .then(QCoreApplication::instance(),
            [codec, dialogs](const QByteArray &payload) {
                const QByteArray file = codec->encrypt(payload);
                return dialogs->saveFile(QStringLiteral("Esporta database"),
                    QStringLiteral("velmora_backup.zov"), zovFilter, file);
            })
        .unwrap();
}

QFuture<bool> DatabaseBackupService::importDatabase()
{
    return m_fileDialogs.openFile(QStringLiteral("Importa database"), zovFilter)
        .then([this](const std::optional<QByteArray> &file) -> QFuture<bool> {
            if (!file)
                return QtFuture::makeReadyFuture(false);
            Json payload = BackupPayload::parse(m_codec.decrypt(*file));
            return mergeBackup(std::move(payload)).then([](int) { return true; });
        })
        .unwrap();
}

QFuture<int> DatabaseBackupService::mergeBackup(Json payload)
{
    const Clock *clock = &m_clock;
    auto shared = std::make_shared<const Json>(std::move(payload));
    return m_database.run(
        [shared, clock](Sqlite::Connection &connection) { return mergeBackup(connection, *shared, *clock); });
}

QByteArray DatabaseBackupService::exportPayload(Sqlite::Connection &connection)
{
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
        });
        payload[table] = std::move(rows);
    }
    const std::string text = payload.dump();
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

int DatabaseBackupService::mergeBackup(
    Sqlite::Connection &connection, const Json &document, const Clock &clock)
{
    const BackupPayload payload(document);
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
    for (const BackupPayload::Sheet &sheet : payload.sheets()) {
        const Rules::Author author
            = Rules::incomingAuthor(sheet.authorFirst, sheet.authorLast, payload.technician());
        // A later twin within the same backup is skipped too.
        if (!known.insert(Rules::key(payload.identity(sheet.id), author)).second)
            continue;

        const Json newId = Rules::importedId(clock.nowEpochMicros(), importedCount);
        const Json authorFirst = author.first;
        const Json authorLast = author.last;
        const Json imported = Rules::isImported(author, localTechnician) ? 1 : 0;

        insert.clear();
        bool hasFirst = false, hasLast = false, hasImported = false;
        for (const auto &[name, value] : sheet.row->items()) {
            const Json *bound = &value;
            if (name == Sheets::id) {
                bound = &newId;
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
            insert.add(name, bound);
        }
        if (!hasFirst)
            insert.add(Sheets::authorFirstName, &authorFirst);
        if (!hasLast)
            insert.add(Sheets::authorLastName, &authorLast);
        if (!hasImported)
            insert.add(Sheets::isImported, &imported);
        insert.run(inserter, Sheets::table);

        for (std::size_t table = 0; table < std::size(childTables); ++table) {
            for (const Json *child : payload.children(table, sheet.id)) {
                insert.clear();
                for (const auto &[name, value] : child->items())
                    insert.add(name, name == Fields::athleteId ? &newId : &value);
                insert.run(inserter, childTables[table]);
            }
        }
        ++importedCount;
    }
    transaction.commit();
    return importedCount;
}
