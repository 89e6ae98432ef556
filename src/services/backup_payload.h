#pragma once

#include "services/backup_merge_rules.h"

#include <QByteArray>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A backup payload checked once, before anything is written: the tables a merge reads are
// arrays of objects, every "bytes" member is base64, and the members the merge rules read
// have the types they need. The rows stay in the JSON document, which must outlive this
// view of it; each row is inserted with the members it has.
class BackupPayload
{
public:
    using Json = nlohmann::ordered_json;

    // The payload bytes of a backup file as a document: UTF-8 JSON, an object whose
    // "format" is 1.
    static Json parse(const QByteArray &bytes);

    // Throws the first fault found, except in the checks and assessments tables, which are
    // needed only once a sheet is inserted: their fault is thrown by children().
    explicit BackupPayload(const Json &document);

    struct Sheet
    {
        const Json *row;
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
    std::span<const Json *const> children(std::size_t table, std::string_view sheetId) const;

    // The base64 text of a {"bytes": text} value, or null when the value is not one.
    static const std::string *bytesText(const Json &value);

private:
    struct ChildTable
    {
        std::unordered_map<std::string_view, std::vector<const Json *>> rowsBySheet;
        std::optional<std::string> fault;
    };

    std::vector<Sheet> m_sheets;
    BackupMergeRules::Author m_technician;
    struct SheetFields
    {
        std::vector<const Json *> rows;
        BackupMergeRules::IdentityFields identity;
    };

    std::unordered_map<std::string_view, SheetFields> m_fields;
    // The checks and the assessments.
    std::array<ChildTable, 2> m_laterChildren;
};
