#pragma once

#include "backup/backup_merge_rules.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace BackupPayloadText {
struct TableState;
}

// A backup payload read straight from its UTF-8 JSON text into the rows a merge inserts, and
// checked once, before anything is written: the tables a merge reads are arrays of objects,
// every "bytes" member is base64, and the members the merge rules read have the types they
// need. No document tree is built: a large backup's tree took several times the text, and the
// rows alone take less than the text does.
class BackupPayload
{
public:
    // How far the reading has come, from 0 to 1. Called on the reading thread.
    using Progress = std::function<void(double)>;

    // Throws the first fault found, except in the checks and assessments tables, which are
    // needed only once a sheet is inserted: their fault is thrown by children(). The text is let
    // go as soon as it has been read, before the rows are grouped.
    explicit BackupPayload(QByteArray text, const Progress &progress = {});
    // Fills up to `max` bytes of the text into `out` and returns how many; 0 once it is over.
    using TextSource = std::function<qsizetype(char *out, qsizetype max)>;
    // The same over a text given in parts, `size` bytes in all, never held whole.
    BackupPayload(const TextSource &source, qint64 size, const Progress &progress = {});
    ~BackupPayload();
    BackupPayload(BackupPayload &&) noexcept;
    BackupPayload &operator=(BackupPayload &&) noexcept;

    enum class Kind : std::uint8_t { Null, False, True, Integer, Unsigned, Float, Text, Bytes, Unsupported };

    // A member's value. `data` holds a text, or the decoded bytes of a {"bytes": base64}
    // object; Unsupported is any other object, or an array, which fits no column.
    struct Value
    {
        Kind kind = Kind::Null;
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger = 0;
        double real = 0;
        std::string_view data;
    };

    // One row, its members in payload order (a repeated name keeps its first place and its
    // last value).
    struct Row
    {
        const unsigned char *values = nullptr;
        std::uint32_t shape = 0;
    };

    template<typename Visit> void forEachMember(const Row &row, Visit &&visit) const
    {
        const unsigned char *cursor = row.values;
        for (std::uint32_t name : m_shapes[row.shape])
            visit(std::string_view(m_names[name]), readValue(cursor));
    }
    // The member's value, or none when the row lacks it.
    std::optional<Value> member(const Row &row, std::string_view name) const;

    struct Sheet
    {
        Row row;
        std::string_view id;
        // Absent when the member is absent or null.
        std::optional<std::string_view> authorFirst;
        std::optional<std::string_view> authorLast;
    };
    const std::vector<Sheet> &sheets() const { return m_sheets; }

    // The technician named in the backup's settings, "" for a name it lacks.
    const BackupMergeRules::Author &technician() const { return m_technician; }

    // The identity fields among the field rows of the sheet with this id.
    const BackupMergeRules::IdentityFields &identity(std::string_view sheetId) const;

    // The rows of a child table (index into Schema::childTables) that belong to the sheet,
    // in payload order.
    std::span<const Row> children(std::size_t table, std::string_view sheetId) const;

private:
    friend class BackupRowPacker;

    // The checks and the grouping, once the text is read into its tables.
    void take(std::span<BackupPayloadText::TableState> tables);

    Value readValue(const unsigned char *&cursor) const;

    // Where the rows live: blocks that never move once written, so that rows and the texts
    // in them can be referred to directly.
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    // Decoded "bytes" values, which may be large, kept whole rather than copied into a block.
    std::vector<QByteArray> m_blobs;
    std::vector<std::string> m_names;
    std::vector<std::vector<std::uint32_t>> m_shapes;

    std::vector<Sheet> m_sheets;
    BackupMergeRules::Author m_technician;

    // The rows of one child table grouped by sheet, each group in payload order.
    struct ChildTable
    {
        std::vector<Row> rows;
        std::unordered_map<std::string_view, std::pair<std::uint32_t, std::uint32_t>> rangeBySheet;
        std::optional<std::string> fault;
    };
    std::array<ChildTable, 3> m_children;
    std::unordered_map<std::string_view, BackupMergeRules::IdentityFields> m_identities;
};
