#include "backup/backup_merge.h"

#include "backup/backup_merge_rules.h"
#include "backup/backup_payload.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "platform/clock.h"
#include "repositories/backup_tables.h"
#include "repositories/settings_repository.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

using namespace Schema;
namespace Rules = BackupMergeRules;

[[noreturn]] void fail(const std::string &message)
{
    throw std::runtime_error(message);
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

} // namespace

namespace BackupMerge {

std::set<std::string> existingKeys(Sqlite::Connection &connection)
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

int merge(Sqlite::Connection &connection, const BackupPayload &payload, const Clock &clock,
    const Progress &progress)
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
        Value photo;
        payload.forEachMember(sheet.row, [&](std::string_view name, const Value &value) {
            const Value *bound = &value;
            if (name == Sheets::photo) {
                // Stored in the table of photos, once the sheet's row is there.
                photo = value;
                return;
            }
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
        if (photo.kind != Kind::Null) {
            insert.clear();
            insert.add(Photos::sheetId, newIdValue);
            insert.add(Photos::photo, photo);
            insert.run(inserter, Photos::table);
        }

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

int mergeText(Sqlite::Connection &connection, const QByteArray &payload, const Clock &clock)
{
    return merge(connection, BackupPayload(payload), clock);
}

} // namespace BackupMerge
