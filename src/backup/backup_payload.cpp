/*
 * Turns the tables read from a backup's text into sheets, identities and child rows that can be
 * looked up by sheet id. Both constructors let the reader fill the tables and then hand them to
 * take(), which checks them and builds the lookups. Faults in the sheets, fields or settings stop
 * construction, while a fault in another child table is kept and raised by children() when that
 * table is asked for. Texts and rows are handed out as views, so the payload must outlive whatever
 * was obtained from it.
 */
#include "backup/backup_payload.h"

#include "backup/backup_payload_reader.h"
#include "database/schema_names.h"
#include "models/utf8.h"

#include <stdexcept>

namespace {

using namespace Schema;
using Kind = BackupPayload::Kind;
using Value = BackupPayload::Value;
using Row = BackupPayload::Row;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void typeError(std::string_view member, const char *expected)
{
    fail("Valore non valido per \"" + std::string(member) + "\": atteso " + expected);
}

} // namespace

namespace {

using BackupPayloadText::Table;
using BackupPayloadText::TableState;

// The table as an array of objects whose "bytes" members hold valid base64.
void checkTable(const TableState &table)
{
    // The order decides which message is given: a missing table or one that is not an array comes
    // first, then entries that are not objects, then bad base64.
    if (!table.present || !table.isArray)
        fail("Backup incompleto");
    if (table.holdsNonObject)
        fail("Dati non validi");
    if (table.base64Fault)
        fail(*table.base64Fault);
}

} // namespace

BackupPayload::BackupPayload(QByteArray text, const Progress &progress)
{
    const std::string_view view(text.constData(), std::size_t(text.size()));
    if (!Utf8::isValid(view))
        fail("Backup non leggibile: il testo non è UTF-8 valido");
    BackupPayloadText::Tables tables = BackupPayloadText::read(*this, view, progress);
    // The text is let go before take() runs, so the rows in `tables` must not depend on it.
    text = QByteArray();
    take(tables);
}

BackupPayload::BackupPayload(const TextSource &source, qint64 size, const Progress &progress)
{
    BackupPayloadText::Tables tables = BackupPayloadText::read(*this, source, size, progress);
    take(tables);
}

void BackupPayload::take(std::span<BackupPayloadText::TableState> tables)
{

    // A text member: absent or null gives none, anything but text is an error.
    const auto optionalText
        = [this](const Row &row, std::string_view name) -> std::optional<std::string_view> {
        const std::optional<Value> value = member(row, name);
        if (!value || value->kind == Kind::Null)
            return std::nullopt;
        if (value->kind != Kind::Text)
            typeError(name, "testo");
        return value->data;
    };
    // A member that is text, or none; rows whose "athlete_id" is not text belong to no sheet.
    const auto textMember = [this](const Row &row, std::string_view name) -> std::optional<std::string_view> {
        const std::optional<Value> value = member(row, name);
        if (!value || value->kind != Kind::Text)
            return std::nullopt;
        return value->data;
    };
    // The value of the first settings row with this key, "" when there is none or it is null.
    const auto setting = [&](const TableState &settings, std::string_view key) {
        // Stops at the first row with the key, even if its value is null, and later rows with the
        // same key do not count. A value that is neither text nor null throws.
        for (const Row &row : settings.rows) {
            if (textMember(row, Settings::settingKey) == key)
                return std::string(optionalText(row, Settings::value).value_or(std::string_view()));
        }
        return std::string();
    };

    TableState &sheets = tables[std::size_t(Table::Sheets)];
    TableState &fields = tables[std::size_t(Table::Fields)];
    TableState &settings = tables[std::size_t(Table::Settings)];
    // All three are needed for every merge: the sheets themselves, the fields for their identity
    // and the settings for the author to fall back on.
    checkTable(sheets);
    checkTable(fields);
    checkTable(settings);

    m_technician = { setting(settings, SettingKeys::technicianFirstName),
        setting(settings, SettingKeys::technicianLastName) };

    m_sheets.reserve(sheets.rows.size());
    for (const Row &row : sheets.rows) {
        // A missing or null id and an id of another type give different errors, and either one
        // rejects the whole backup.
        const std::optional<Value> id = member(row, Sheets::id);
        if (!id || id->kind == Kind::Null)
            fail("Scheda non valida");
        if (id->kind != Kind::Text)
            typeError(Sheets::id, "testo");
        // Absent and null both become none, while an empty text stays a value. incomingAuthor()
        // depends on the difference, because only none falls back to the technician.
        const std::optional<std::string_view> authorFirst = optionalText(row, Sheets::authorFirstName);
        m_sheets.push_back({ row, id->data, authorFirst, optionalText(row, Sheets::authorLastName) });
    }
    sheets.rows = {};

    for (const Row &row : fields.rows) {
        // Read before the owner is looked at, so a value of the wrong type is an error even in a
        // row that belongs to no sheet.
        const std::optional<std::string_view> value = optionalText(row, Fields::value);
        const std::optional<std::string_view> sheet = textMember(row, Fields::athleteId);
        if (!sheet)
            continue;
        // A null value is taken as an empty text and still uses up its key, so a later row with
        // the same key is ignored.
        if (const std::optional<std::string_view> key = textMember(row, Fields::fieldKey))
            m_identities[*sheet].take(*key, value.value_or(std::string_view()));
    }

    // Pairs child table i with the parsed table i places after Fields, so that enum must list the
    // child tables in the order in which callers of children() number them.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        TableState &source = tables[std::size_t(Table::Fields) + i];
        ChildTable &child = m_children[i];
        try {
            checkTable(source);
        } catch (const std::runtime_error &error) {
            child.fault = error.what();
            continue;
        }
        // Grouped in two passes: count each sheet's rows, then place them, so that the groups
        // share one exactly sized array.
        for (const Row &row : source.rows) {
            // For owners A, B, A this counts 2 for A and 1 for B. If A is visited first, A starts
            // at 0 and B at 2; the second pass then puts A's rows at 0 and 1 and B's at 2.
            if (const std::optional<std::string_view> owner = textMember(row, Fields::athleteId))
                ++child.rangeBySheet[*owner].second;
        }
        std::uint32_t next = 0;
        for (auto &[sheet, range] : child.rangeBySheet) {
            range.first = next;
            next += range.second;
            // Set back to zero to serve as the fill position in the second pass, after which it
            // holds the count again.
            range.second = 0;
        }
        child.rows.resize(next);
        for (const Row &row : source.rows) {
            if (const std::optional<std::string_view> owner = textMember(row, Fields::athleteId)) {
                auto &range = child.rangeBySheet[*owner];
                // Rows are placed in the order they are read, so each sheet keeps its rows in the
                // backup's order.
                child.rows[range.first + range.second++] = row;
            }
        }
        source.rows = {};
    }
}

BackupPayload::~BackupPayload() = default;
BackupPayload::BackupPayload(BackupPayload &&) noexcept = default;
BackupPayload &BackupPayload::operator=(BackupPayload &&) noexcept = default;

std::optional<BackupPayload::Value> BackupPayload::member(const Row &row, std::string_view name) const
{
    // When a row repeats a member the first one wins; the walk still goes through the remaining
    // members.
    std::optional<Value> found;
    forEachMember(row, [&](std::string_view member, const Value &value) {
        if (!found && member == name)
            found = value;
    });
    return found;
}

const BackupMergeRules::IdentityFields &BackupPayload::identity(std::string_view sheetId) const
{
    // Shared by all sheets without usable field rows, and static so that the returned reference
    // stays valid. Such a sheet's key has three empty parts before the author.
    static const BackupMergeRules::IdentityFields none;
    const auto it = m_identities.find(sheetId);
    return it == m_identities.end() ? none : it->second;
}

std::span<const BackupPayload::Row> BackupPayload::children(std::size_t table, std::string_view sheetId) const
{
    const ChildTable &child = m_children[table];
    // Raised before the sheet is looked up, so a faulty table fails even for a sheet that has no
    // rows in it. An empty result therefore means that the table was read and holds nothing for
    // this sheet.
    if (child.fault)
        fail(*child.fault);
    const auto it = child.rangeBySheet.find(sheetId);
    if (it == child.rangeBySheet.end())
        return {};
    return std::span<const Row>(child.rows).subspan(it->second.first, it->second.second);
}
