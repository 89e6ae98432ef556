#include "backup/backup_writer.h"

#include "backup/base64.h"
#include "backup/zov_backup_codec.h"
#include "database/schema_names.h"
#include "database/sqlite.h"
#include "models/athlete_sheet.h"
#include "models/utf8.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using namespace Schema;
using Json = nlohmann::ordered_json;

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

void appendJson(QByteArray &out, const Json &value)
{
    const std::string text = value.dump();
    out.append(text.data(), qsizetype(text.size()));
}

// Reading and writing the rows take this share of the progress; the sealing takes the rest.
constexpr double rowsShare = 0.93;

} // namespace

namespace BackupWriter {

void appendRow(QByteArray &out, const BackupTables::Row &row)
{
    out.append('{');
    bool first = true;
    for (const BackupTables::Column &column : row) {
        if (!first)
            out.append(',');
        first = false;
        appendJson(out, Json(column.name));
        out.append(':');
        std::visit(
            [&out](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QByteArray>) {
                    out.append("{\"bytes\":\"");
                    Base64::appendEncoded(out, value);
                    out.append("\"}");
                } else {
                    appendJson(out, Json(value));
                }
            },
            column.value);
    }
    out.append('}');
}

QByteArray payload(Sqlite::Connection &connection, const Progress &progress, qsizetype leading)
{
    // Progress goes by rows, counted first: a count costs little next to reading every row.
    qint64 total = 0;
    for (const char *table : tables) {
        Sqlite::Statement count = connection.prepare(sql({ "SELECT COUNT(*) FROM ", table }));
        if (count.step())
            total += count.int64(0);
    }
    qint64 read = 0;
    // Room for the whole text asked for at once, as address space only: pages count once
    // written. Grown step by step from small, the text would be copied whole where the
    // allocator moves it from its heap to a mapping of its own, holding it twice.
    qint64 databaseBytes = 0;
    Sqlite::Statement pages
        = connection.prepare("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    if (pages.step())
        databaseBytes = pages.int64(0);
    QByteArray out;
    out.reserve(leading + 2 * databaseBytes + 4096);
    out.append(leading, '\0');
    out.append("{\"format\":1");
    for (const char *table : tables) {
        out.append(",\"").append(table).append("\":[");
        bool first = true;
        BackupTables::forEachRow(connection, table, [&](BackupTables::Row &row) {
            for (const BackupTables::Column &column : row) {
                const auto *text = std::get_if<std::string>(&column.value);
                if (text && !Utf8::isValid(*text))
                    failNotUtf8(connection, table, row);
            }
            if (!first)
                out.append(',');
            first = false;
            appendRow(out, row);
            // Every 64 rows: often enough for a bar, rarely enough to cost nothing.
            if (progress && ++read % 64 == 0)
                progress(double(read) / double(total));
        });
        out.append(']');
    }
    out.append('}');
    if (progress)
        progress(1);
    return out;
}

QByteArray file(Sqlite::Connection &connection, const QByteArray &nonce, const Progress &progress)
{
    QByteArray sealed = payload(
        connection,
        [&progress](double done) {
            if (progress)
                progress(rowsShare * done);
        },
        ZovBackupCodec::headerSize);
    ZovBackupCodec::sealInPlace(sealed, nonce);
    if (progress)
        progress(1);
    return sealed;
}

} // namespace BackupWriter
