#include "services/database_backup_service.h"

#include "database/app_database.h"
#include "database/sqlite.h"
#include "models/athlete_sheet.h"
#include "models/text_rules.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "services/base64.h"
#include "services/zov_backup_codec.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace {

using Json = DatabaseBackupService::Json;

const char *const tableNames[]
    = { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "settings" };
const char *const childTables[] = { "athlete_fields", "athlete_checks", "assessments" };

const FileFilter zovFilter { QStringLiteral("Backup Velmora"), { QStringLiteral("zov") } };

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void typeError(std::string_view member, const char *expected)
{
    fail("Valore non valido per \"" + std::string(member) + "\": atteso " + expected);
}

std::string normalize(std::string_view text)
{
    return TextRules::normalize(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
}

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += length;
    }
    return true;
}

// The base64 text of a {"bytes": text} member, or null when the value is not one.
const std::string *bytesText(const Json &value)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find("bytes");
    return it != value.end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

QByteArray decodeBase64(const std::string &text, std::string_view member)
{
    std::optional<QByteArray> decoded = Base64::decode(text);
    if (!decoded)
        fail("Dati base64 non validi in \"" + std::string(member) + "\"");
    return *std::move(decoded);
}

// A text member: absent or null gives `fallback`, anything but text is an error.
std::string optionalText(const Json &row, const char *member, const std::string &fallback)
{
    const auto it = row.find(member);
    if (it == row.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        typeError(member, "testo");
    return it->get<std::string>();
}

// Checks what rows() checks, without keeping decoded copies: the table is an array of
// objects whose "bytes" members hold valid base64.
const Json &checkedTable(const Json &payload, std::string_view table)
{
    const auto it = payload.find(table);
    if (it == payload.end() || !it->is_array())
        fail("Backup incompleto");
    for (const Json &row : *it) {
        if (!row.is_object())
            fail("Dati non validi");
    }
    for (const Json &row : *it) {
        for (const auto &[name, value] : row.items()) {
            if (const std::string *text = bytesText(value))
                decodeBase64(*text, name);
        }
    }
    return *it;
}

void bindJson(Sqlite::Statement &statement, int index, const Json &value, std::string_view member)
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
        if (const std::string *text = bytesText(value)) {
            statement.bindBlob(index, decodeBase64(*text, member));
            return;
        }
        fail("Valore non supportato per la colonna \"" + std::string(member) + "\"");
    }
}

// Inserts of one merge, prepared once per table and set of columns.
class Inserter
{
public:
    explicit Inserter(Sqlite::Connection &connection)
        : m_connection(connection)
    { }

    // Column names come from the backup: they are written as quoted identifiers and
    // every value is bound, so a name that is not a column fails with the database's error.
    void insert(const char *table, const std::vector<std::pair<std::string_view, const Json *>> &columns)
    {
        Sqlite::Statement &statement = statementFor(table, columns);
        statement.reset();
        for (std::size_t i = 0; i < columns.size(); ++i)
            bindJson(statement, int(i + 1), *columns[i].second, columns[i].first);
        statement.run();
    }

private:
    // The rows of a table nearly always name the same columns in the same order, so the
    // statement of the table's previous row is checked first and the SQL text is written
    // only when the columns differ.
    Sqlite::Statement &statementFor(
        const char *table, const std::vector<std::pair<std::string_view, const Json *>> &columns)
    {
        Recent &recent = m_recent[table];
        if (recent.statement
            && std::equal(columns.begin(), columns.end(), recent.columns.begin(), recent.columns.end(),
                [](const auto &column, const std::string &name) { return column.first == name; }))
            return *recent.statement;

        std::string sql = "INSERT INTO ";
        sql += table;
        sql += " (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i)
                sql += ", ";
            sql += Sqlite::quoteIdentifier(columns[i].first);
        }
        sql += ") VALUES (";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            it = m_statements.emplace(sql, m_connection.prepare(sql)).first;
        recent.columns.clear();
        for (const auto &column : columns)
            recent.columns.emplace_back(column.first);
        recent.statement = &it->second;
        return it->second;
    }

    struct Recent
    {
        std::vector<std::string> columns;
        Sqlite::Statement *statement = nullptr;
    };
    Sqlite::Connection &m_connection;
    std::unordered_map<std::string, Sqlite::Statement> m_statements;
    std::unordered_map<std::string_view, Recent> m_recent;
};

// The rows of a table grouped by their "athlete_id" text, in payload order.
using ChildIndex = std::unordered_map<std::string, std::vector<const Json *>>;

ChildIndex indexByAthlete(const Json &table)
{
    ChildIndex index;
    for (const Json &row : table) {
        const auto it = row.find("athlete_id");
        if (it != row.end() && it->is_string())
            index[it->get<std::string>()].push_back(&row);
    }
    return index;
}

// The first row's value for each of cognome, nome and dataScheda.
struct IdentityFields
{
    std::string surname;
    std::string firstName;
    std::string sheetDate;
    bool seen[3] = { false, false, false };

    // Where the value of a row with this key goes: null for other keys, and for a key
    // whose first row was already taken.
    std::string *slotFor(std::string_view fieldKey)
    {
        const int slot = fieldKey == "cognome" ? 0
            : fieldKey == "nome"               ? 1
            : fieldKey == "dataScheda"         ? 2
                                               : -1;
        if (slot < 0 || seen[slot])
            return nullptr;
        seen[slot] = true;
        return slot == 0 ? &surname : slot == 1 ? &firstName : &sheetDate;
    }
};

IdentityFields identityOf(const std::vector<const Json *> *fieldRows)
{
    IdentityFields identity;
    if (!fieldRows)
        return identity;
    for (const Json *row : *fieldRows) {
        const auto keyIt = row->find("field_key");
        if (keyIt == row->end() || !keyIt->is_string())
            continue;
        if (std::string *slot = identity.slotFor(keyIt->get_ref<const std::string &>()))
            *slot = optionalText(*row, "value", std::string());
    }
    return identity;
}

// Text that is not UTF-8 cannot go into the payload; only a database written by another
// program holds such text. The message names what the coach can open and correct.
[[noreturn]] void failNotUtf8(Sqlite::Connection &connection, std::string_view table,
    const Sqlite::Statement &row, const std::vector<std::string> &columns)
{
    const bool isSettings = table == "settings";
    const auto column = std::find(columns.begin(), columns.end(),
        isSettings                      ? "setting_key"
            : table == "athlete_sheets" ? "id"
                                        : "athlete_id");
    const std::string owner
        = column == columns.end() ? std::string() : std::string(row.textView(int(column - columns.begin())));
    if (isSettings) {
        if (owner == "branding_organization")
            fail("Il nome dell’organizzazione contiene testo non leggibile (non UTF-8): "
                 "reinseriscilo e riprova");
        if (owner == "technician_first_name" || owner == "technician_last_name")
            fail("Il nome del tecnico contiene testo non leggibile (non UTF-8): reinseriscilo e riprova");
        fail("Un’impostazione contiene testo non leggibile (non UTF-8)");
    }
    FieldMap names;
    Sqlite::Statement fields = connection.prepare("SELECT field_key, value FROM athlete_fields WHERE "
                                                  "athlete_id = ? AND field_key IN ('cognome', 'nome')");
    fields.bind(1, std::string_view(owner));
    while (fields.step())
        names.appendUnique(fields.text(0), fields.text(1));
    const AthleteSheet sheet(
        AthleteSheet::Init { .id = QString::fromUtf8(owner.data(), qsizetype(owner.size())),
            .createdAt = {},
            .updatedAt = {},
            .fields = std::move(names) });
    fail("La scheda di " + sheet.displayName().toStdString()
        + " contiene testo non leggibile (non UTF-8): correggila e riprova l’esportazione");
}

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
            Json payload = parsePayload(m_codec.decrypt(*file));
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
    for (const char *table : tableNames) {
        Json rowsJson = Json::array();
        Sqlite::Statement statement = connection.prepare(std::string("SELECT * FROM ") + table);
        const int columns = statement.columnCount();
        std::vector<std::string> names;
        for (int i = 0; i < columns; ++i)
            names.push_back(statement.columnName(i).toStdString());
        while (statement.step()) {
            Row row;
            row.reserve(std::size_t(columns));
            for (int i = 0; i < columns; ++i) {
                Value value;
                switch (statement.columnType(i)) {
                case Sqlite::ColumnType::Integer:
                    value = statement.int64(i);
                    break;
                case Sqlite::ColumnType::Float:
                    value = statement.real(i);
                    break;
                case Sqlite::ColumnType::Text:
                    value = std::string(statement.textView(i));
                    if (!isValidUtf8(std::get<std::string>(value)))
                        failNotUtf8(connection, table, statement, names);
                    break;
                case Sqlite::ColumnType::Blob:
                    value = statement.blob(i);
                    break;
                case Sqlite::ColumnType::Null:
                    value = nullptr;
                    break;
                }
                row.push_back(Column { names[std::size_t(i)], std::move(value) });
            }
            rowsJson.push_back(encodeRow(row));
        }
        payload[table] = std::move(rowsJson);
    }
    const std::string text = payload.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

DatabaseBackupService::Json DatabaseBackupService::encodeRow(const Row &row)
{
    Json json = Json::object();
    for (const Column &column : row) {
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

DatabaseBackupService::Row DatabaseBackupService::decodeRow(const Json &json)
{
    Row row;
    for (const auto &[name, value] : json.items()) {
        Value decoded;
        if (const std::string *text = bytesText(value))
            decoded = decodeBase64(*text, name);
        else if (value.is_null())
            decoded = nullptr;
        else if (value.is_boolean())
            decoded = qint64(value.get<bool>() ? 1 : 0);
        else if (value.is_number_integer() && !value.is_number_unsigned())
            decoded = qint64(value.get<std::int64_t>());
        else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            decoded = qint64(value.get<std::uint64_t>());
        else if (value.is_number())
            decoded = value.get<double>();
        else if (value.is_string())
            decoded = value.get<std::string>();
        else
            decoded = value;
        row.push_back(Column { name, std::move(decoded) });
    }
    return row;
}

std::vector<DatabaseBackupService::Row> DatabaseBackupService::rows(
    const Json &payload, std::string_view table)
{
    std::vector<Row> result;
    for (const Json &row : checkedTable(payload, table))
        result.push_back(decodeRow(row));
    return result;
}

DatabaseBackupService::Json DatabaseBackupService::parsePayload(const QByteArray &payloadBytes)
{
    if (!isValidUtf8(std::string_view(payloadBytes.constData(), std::size_t(payloadBytes.size()))))
        fail("Backup non leggibile: il testo non è UTF-8 valido");
    Json payload;
    try {
        payload = Json::parse(payloadBytes.constBegin(), payloadBytes.constEnd());
    } catch (const Json::exception &error) {
        fail(std::string("Backup non leggibile: ") + error.what());
    }
    const auto format = payload.is_object() ? payload.find("format") : payload.end();
    if (format == payload.end() || !format->is_number() || *format != 1)
        fail("Formato del backup non valido");
    return payload;
}

std::string DatabaseBackupService::key(std::string_view surname, std::string_view firstName,
    std::string_view sheetDate, std::string_view authorLast, std::string_view authorFirst)
{
    return normalize(surname) + '|' + normalize(firstName) + '|' + normalize(sheetDate) + '|'
        + normalize(authorLast) + '|' + normalize(authorFirst);
}

bool DatabaseBackupService::same(std::string_view a, std::string_view b)
{
    return normalize(a) == normalize(b);
}

std::string DatabaseBackupService::setting(const std::vector<Row> &settings, std::string_view key)
{
    for (const Row &row : settings) {
        const Value *settingKey = nullptr;
        const Value *value = nullptr;
        for (const Column &column : row) {
            if (column.name == "setting_key")
                settingKey = &column.value;
            else if (column.name == "value")
                value = &column.value;
        }
        const auto *keyText = settingKey ? std::get_if<std::string>(settingKey) : nullptr;
        if (!keyText || *keyText != key)
            continue;
        if (!value || std::holds_alternative<std::nullptr_t>(*value))
            return {};
        if (const auto *text = std::get_if<std::string>(value))
            return *text;
        typeError("value", "testo");
    }
    return {};
}

std::set<std::string> DatabaseBackupService::existingKeys(Sqlite::Connection &connection)
{
    struct Local
    {
        std::string authorFirst;
        std::string authorLast;
        IdentityFields identity;
    };
    std::unordered_map<std::string, Local> sheets;
    {
        Sqlite::Statement statement
            = connection.prepare("SELECT id, author_first_name, author_last_name FROM athlete_sheets");
        while (statement.step()) {
            Local local;
            local.authorFirst = std::string(statement.textView(1));
            local.authorLast = std::string(statement.textView(2));
            sheets.emplace(std::string(statement.textView(0)), std::move(local));
        }
    }
    {
        Sqlite::Statement statement
            = connection.prepare("SELECT athlete_id, field_key, value FROM athlete_fields "
                                 "WHERE field_key IN ('cognome', 'nome', 'dataScheda')");
        while (statement.step()) {
            auto it = sheets.find(std::string(statement.textView(0)));
            if (it == sheets.end())
                continue;
            if (std::string *slot = it->second.identity.slotFor(statement.textView(1)))
                *slot = std::string(statement.textView(2));
        }
    }
    std::set<std::string> keys;
    for (const auto &[id, local] : sheets) {
        keys.insert(key(local.identity.surname, local.identity.firstName, local.identity.sheetDate,
            local.authorLast, local.authorFirst));
    }
    return keys;
}

int DatabaseBackupService::mergeBackup(
    Sqlite::Connection &connection, const Json &payload, const Clock &clock)
{
    const Json &incomingSheets = checkedTable(payload, "athlete_sheets");
    const Json &incomingFields = checkedTable(payload, "athlete_fields");
    const std::vector<Row> incomingSettings = rows(payload, "settings");

    std::vector<Row> localSettings;
    {
        Sqlite::Statement statement = connection.prepare("SELECT setting_key, value FROM settings");
        while (statement.step()) {
            localSettings.push_back(Row { Column { "setting_key", std::string(statement.textView(0)) },
                Column { "value", std::string(statement.textView(1)) } });
        }
    }
    const std::string localFirst = setting(localSettings, "technician_first_name");
    const std::string localLast = setting(localSettings, "technician_last_name");
    const std::string backupFirst = setting(incomingSettings, "technician_first_name");
    const std::string backupLast = setting(incomingSettings, "technician_last_name");

    std::set<std::string> known = existingKeys(connection);
    const ChildIndex fieldsBySheet = indexByAthlete(incomingFields);
    // The other child tables are read only once a sheet is actually inserted.
    std::optional<std::array<ChildIndex, 2>> laterChildren;
    const ChildIndex *children[3] = { &fieldsBySheet, nullptr, nullptr };

    int importedCount = 0;
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
    Inserter inserter(connection);
    for (const Json &sheet : incomingSheets) {
        const auto idIt = sheet.find("id");
        if (idIt == sheet.end() || idIt->is_null())
            fail("Scheda non valida");
        if (!idIt->is_string())
            typeError("id", "testo");
        const std::string &id = idIt->get_ref<const std::string &>();

        const std::string authorFirst = optionalText(sheet, "author_first_name", backupFirst);
        std::string authorLast = optionalText(sheet, "author_last_name", backupLast);
        if (normalize(authorFirst).empty() && normalize(authorLast).empty())
            authorLast = "Tecnico non indicato";

        const auto fieldRows = fieldsBySheet.find(id);
        const IdentityFields identity
            = identityOf(fieldRows == fieldsBySheet.end() ? nullptr : &fieldRows->second);
        if (!known
                 .insert(
                     key(identity.surname, identity.firstName, identity.sheetDate, authorLast, authorFirst))
                 .second)
            continue;

        const Json newId
            = "import_" + std::to_string(clock.nowEpochMicros()) + "_" + std::to_string(importedCount);
        const Json firstJson = authorFirst;
        const Json lastJson = authorLast;
        const Json imported = (same(authorFirst, localFirst) && same(authorLast, localLast)) ? 0 : 1;

        std::vector<std::pair<std::string_view, const Json *>> columns;
        bool hasFirst = false, hasLast = false, hasImported = false;
        for (const auto &[name, value] : sheet.items()) {
            const Json *bound = &value;
            if (name == "id") {
                bound = &newId;
            } else if (name == "author_first_name") {
                bound = &firstJson;
                hasFirst = true;
            } else if (name == "author_last_name") {
                bound = &lastJson;
                hasLast = true;
            } else if (name == "is_imported") {
                bound = &imported;
                hasImported = true;
            }
            columns.emplace_back(name, bound);
        }
        if (!hasFirst)
            columns.emplace_back("author_first_name", &firstJson);
        if (!hasLast)
            columns.emplace_back("author_last_name", &lastJson);
        if (!hasImported)
            columns.emplace_back("is_imported", &imported);
        inserter.insert("athlete_sheets", columns);

        if (!laterChildren) {
            ChildIndex checks = indexByAthlete(checkedTable(payload, "athlete_checks"));
            ChildIndex assessments = indexByAthlete(checkedTable(payload, "assessments"));
            laterChildren.emplace(std::array<ChildIndex, 2> { std::move(checks), std::move(assessments) });
            children[1] = &(*laterChildren)[0];
            children[2] = &(*laterChildren)[1];
        }
        for (std::size_t t = 0; t < std::size(childTables); ++t) {
            const auto rowsIt = children[t]->find(id);
            if (rowsIt == children[t]->end())
                continue;
            for (const Json *child : rowsIt->second) {
                columns.clear();
                for (const auto &[name, value] : child->items())
                    columns.emplace_back(name, name == "athlete_id" ? &newId : &value);
                inserter.insert(childTables[t], columns);
            }
        }
        ++importedCount;
    }
    transaction.commit();
    return importedCount;
}
