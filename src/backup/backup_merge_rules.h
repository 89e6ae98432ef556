#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

// The rules by which a merge tells a sheet it already holds from a new one, names the
// author of an incoming sheet and flags it. Plain functions over texts: no database, no
// payload.
namespace BackupMergeRules {

// The author last name given to a sheet that names no author at all.
inline constexpr char unknownAuthor[] = "Tecnico non indicato";

struct Author
{
    std::string first;
    std::string last;

    bool operator==(const Author &) const = default;
};

// The athlete's names and the sheet date of one sheet. Only the first field row of each
// key counts; a sheet has at most one, but a backup may repeat a key.
struct IdentityFields
{
    std::string surname;
    std::string firstName;
    std::string sheetDate;

    // Takes the value of a field row in row order.
    void take(std::string_view fieldKey, std::string_view value);

private:
    bool m_seen[3] = { false, false, false };
};

// The identity key: the five texts trimmed and lower-cased, joined with "|".
std::string key(std::string_view surname, std::string_view firstName, std::string_view sheetDate,
    std::string_view authorLast, std::string_view authorFirst);
std::string key(const IdentityFields &fields, const Author &author);

// Equal once trimmed and lower-cased.
bool same(std::string_view a, std::string_view b);

// The author of an incoming sheet: its own author members, each falling back to the
// backup's technician when absent; a sheet left with no author at all gets unknownAuthor.
Author incomingAuthor(const std::optional<std::string_view> &first,
    const std::optional<std::string_view> &last, const Author &backupTechnician);

// A sheet is flagged as imported unless this installation's technician wrote it.
bool isImported(const Author &author, const Author &localTechnician);

// "import_" + the instant in microseconds + "_" + the number of sheets inserted before it.
std::string importedId(qint64 epochMicros, int importedCount);

} // namespace BackupMergeRules
