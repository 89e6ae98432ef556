/*
 * Builds the identity key of a sheet and settles an incoming sheet's author, flag and id, with one
 * shared normalize() so that keys, author comparisons and the test for a missing author agree on
 * which texts are equal.
 */
#include "backup/backup_merge_rules.h"

#include "models/text_rules.h"

#include <QString>

namespace BackupMergeRules {

namespace {

std::string normalize(std::string_view text)
{
    return TextRules::normalize(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
}

} // namespace

void IdentityFields::take(std::string_view fieldKey, std::string_view value)
{
    const int slot = fieldKey == "cognome" ? 0 : fieldKey == "nome" ? 1 : fieldKey == "dataScheda" ? 2 : -1;
    // The first row wins even when its value is empty: "nome" with "" and then "nome" with "X"
    // leaves the first name empty. Other field keys are ignored.
    if (slot < 0 || m_seen[slot])
        return;
    m_seen[slot] = true;
    (slot == 0 ? surname : slot == 1 ? firstName : sheetDate) = std::string(value);
}

std::string key(std::string_view surname, std::string_view firstName, std::string_view sheetDate,
    std::string_view authorLast, std::string_view authorFirst)
{
    // For example, " Abc ", "De", "F1" with author last "Gh" and first "Ij" give
    // "abc|de|f1|gh|ij".
    return normalize(surname) + '|' + normalize(firstName) + '|' + normalize(sheetDate) + '|'
        + normalize(authorLast) + '|' + normalize(authorFirst);
}

std::string key(const IdentityFields &fields, const Author &author)
{
    return key(fields.surname, fields.firstName, fields.sheetDate, author.last, author.first);
}

bool same(std::string_view a, std::string_view b)
{
    return normalize(a) == normalize(b);
}

Author incomingAuthor(const std::optional<std::string_view> &first,
    const std::optional<std::string_view> &last, const Author &backupTechnician)
{
    // An empty text that is present does not fall back. An absent first name with an empty last
    // name takes the technician's first name and keeps the last name empty.
    Author author { first ? std::string(*first) : backupTechnician.first,
        last ? std::string(*last) : backupTechnician.last };
    if (normalize(author.first).empty() && normalize(author.last).empty())
        author.last = unknownAuthor;
    return author;
}

bool isImported(const Author &author, const Author &localTechnician)
{
    return !(same(author.first, localTechnician.first) && same(author.last, localTechnician.last));
}

std::string importedId(qint64 epochMicros, int importedCount)
{
    return "import_" + std::to_string(epochMicros) + "_" + std::to_string(importedCount);
}

} // namespace BackupMergeRules
