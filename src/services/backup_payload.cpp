#include "services/backup_payload.h"

#include "database/schema_names.h"
#include "models/utf8.h"
#include "services/base64.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Json = BackupPayload::Json;
using namespace Schema;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void typeError(std::string_view member, const char *expected)
{
    fail("Valore non valido per \"" + std::string(member) + "\": atteso " + expected);
}

// A text member: absent or null gives none, anything but text is an error.
std::optional<std::string_view> optionalText(const Json &row, const char *member)
{
    const auto it = row.find(member);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        typeError(member, "testo");
    return it->get_ref<const std::string &>();
}

// A member that is text, or none; rows whose "athlete_id" is not text belong to no sheet.
std::optional<std::string_view> textMember(const Json &row, const char *member)
{
    const auto it = row.find(member);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return it->get_ref<const std::string &>();
}

// The table as an array of objects whose "bytes" members hold valid base64.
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
            const std::string *text = BackupPayload::bytesText(value);
            if (text && !Base64::decode(*text))
                fail("Dati base64 non validi in \"" + name + "\"");
        }
    }
    return *it;
}

// The value of the first settings row with this key, "" when there is none or it is null.
std::string setting(const Json &settings, std::string_view key)
{
    for (const Json &row : settings) {
        const auto settingKey = row.find(Settings::settingKey);
        if (settingKey == row.end() || !settingKey->is_string() || *settingKey != key)
            continue;
        return std::string(optionalText(row, Settings::value).value_or(std::string_view()));
    }
    return {};
}

} // namespace

namespace {

// Far above the payload's own four levels.
constexpr int maxNesting = 32;

// The deepest nesting of arrays and objects in JSON text, strings skipped. A payload nests
// four levels (document, table, row, bytes); the JSON library copies values recursively
// while it builds objects, so text nested many thousand levels deep would exhaust the stack.
int nestingDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

Json BackupPayload::parse(const QByteArray &bytes)
{
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    if (!Utf8::isValid(text))
        fail("Backup non leggibile: il testo non è UTF-8 valido");
    if (nestingDepth(text) > maxNesting)
        fail("Backup non leggibile: struttura annidata troppo in profondità");
    Json payload;
    try {
        payload = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &error) {
        fail(std::string("Backup non leggibile: ") + error.what());
    }
    const auto format = payload.is_object() ? payload.find("format") : payload.end();
    if (format == payload.end() || !format->is_number() || *format != 1)
        fail("Formato del backup non valido");
    return payload;
}

const std::string *BackupPayload::bytesText(const Json &value)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find("bytes");
    return it != value.end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

BackupPayload::BackupPayload(const Json &document)
{
    const Json &sheets = checkedTable(document, Sheets::table);
    const Json &fields = checkedTable(document, Fields::table);
    const Json &settings = checkedTable(document, Settings::table);

    m_technician = { setting(settings, SettingKeys::technicianFirstName),
        setting(settings, SettingKeys::technicianLastName) };

    m_sheets.reserve(sheets.size());
    for (const Json &row : sheets) {
        const auto id = row.find(Sheets::id);
        if (id == row.end() || id->is_null())
            fail("Scheda non valida");
        if (!id->is_string())
            typeError(Sheets::id, "testo");
        m_sheets.push_back({ &row, id->get_ref<const std::string &>(),
            optionalText(row, Sheets::authorFirstName), optionalText(row, Sheets::authorLastName) });
    }

    for (const Json &row : fields) {
        const std::optional<std::string_view> value = optionalText(row, Fields::value);
        const std::optional<std::string_view> sheet = textMember(row, Fields::athleteId);
        if (!sheet)
            continue;
        SheetFields &sheetFields = m_fields[*sheet];
        sheetFields.rows.push_back(&row);
        if (const std::optional<std::string_view> key = textMember(row, Fields::fieldKey))
            sheetFields.identity.take(*key, value.value_or(std::string_view()));
    }

    for (std::size_t i = 0; i < m_laterChildren.size(); ++i) {
        ChildTable &child = m_laterChildren[i];
        try {
            for (const Json &row : checkedTable(document, childTables[i + 1])) {
                if (const std::optional<std::string_view> sheet = textMember(row, Fields::athleteId))
                    child.rowsBySheet[*sheet].push_back(&row);
            }
        } catch (const std::runtime_error &error) {
            child.rowsBySheet.clear();
            child.fault = error.what();
        }
    }
}

const BackupMergeRules::IdentityFields &BackupPayload::identity(std::string_view sheetId) const
{
    static const BackupMergeRules::IdentityFields none;
    const auto it = m_fields.find(sheetId);
    return it == m_fields.end() ? none : it->second.identity;
}

std::span<const BackupPayload::Json *const> BackupPayload::children(
    std::size_t table, std::string_view sheetId) const
{
    if (table == 0) {
        const auto it = m_fields.find(sheetId);
        return it == m_fields.end() ? std::span<const Json *const>() : it->second.rows;
    }
    const ChildTable &child = m_laterChildren[table - 1];
    if (child.fault)
        fail(*child.fault);
    const auto it = child.rowsBySheet.find(sheetId);
    return it == child.rowsBySheet.end() ? std::span<const Json *const>() : it->second;
}
