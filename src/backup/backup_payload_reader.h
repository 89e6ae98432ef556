#pragma once

#include "backup/backup_payload.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The streaming parse of a payload's text: the tables as the text holds them, their rows
// packed into a BackupPayload, and what the payload's checks need to know of each table.
namespace BackupPayloadText {

enum class Table { Sheets, Fields, Checks, Assessments, Settings, None };

struct TableState
{
    bool present = false;
    bool isArray = false;
    bool holdsNonObject = false;
    std::optional<std::string> base64Fault;
    std::vector<BackupPayload::Row> rows;
};
using Tables = std::array<TableState, std::size_t(Table::None) + 1>;

// Throws on text that is not JSON, nested too deep, or not an object of format 1.
Tables read(BackupPayload &payload, std::string_view text, const BackupPayload::Progress &progress);
// The same over text given in parts, `size` bytes in all; throws as well on text that is not
// UTF-8, and passes on what `source` throws.
Tables read(BackupPayload &payload, const BackupPayload::TextSource &source, qint64 size,
    const BackupPayload::Progress &progress);

} // namespace BackupPayloadText
