#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The names of the database's tables, columns and settings keys. Backups carry them as
// member names, so a name changed here changes the backup format too.
namespace Schema {

namespace Sheets {
inline constexpr char table[] = "athlete_sheets";
inline constexpr char id[] = "id";
inline constexpr char createdAt[] = "created_at";
inline constexpr char updatedAt[] = "updated_at";
// Since version 3 always NULL: photos live in their own table, so that saving a sheet's
// other columns never rewrites its photo. Kept for files opened by earlier versions, and
// as the member name a backup gives a sheet's photo.
inline constexpr char photo[] = "photo";
inline constexpr char authorFirstName[] = "author_first_name";
inline constexpr char authorLastName[] = "author_last_name";
inline constexpr char isImported[] = "is_imported";
} // namespace Sheets

// One row per sheet that has a photo.
namespace Photos {
inline constexpr char table[] = "athlete_photos";
inline constexpr char sheetId[] = "sheet_id";
inline constexpr char photo[] = "photo";
} // namespace Photos

namespace Fields {
inline constexpr char table[] = "athlete_fields";
inline constexpr char athleteId[] = "athlete_id";
inline constexpr char fieldKey[] = "field_key";
inline constexpr char value[] = "value";
} // namespace Fields

namespace Checks {
inline constexpr char table[] = "athlete_checks";
inline constexpr char athleteId[] = "athlete_id";
inline constexpr char checkKey[] = "check_key";
inline constexpr char value[] = "value";
} // namespace Checks

namespace Assessments {
inline constexpr char table[] = "assessments";
inline constexpr char athleteId[] = "athlete_id";
inline constexpr char assessmentId[] = "assessment_id";
inline constexpr char score[] = "score";
inline constexpr char priority[] = "priority";
inline constexpr char notes[] = "notes";
} // namespace Assessments

// The words of every sheet's fields and notes, for the search through them: an FTS5 table
// with one row per sheet, its rowid the sheet's own, and a column per editor section. Kept
// by the program alone; a backup never carries it.
namespace Search {
inline constexpr char table[] = "sheet_search";
inline constexpr char sheetId[] = "sheet_id";
// Then one column per editor section, "section1" to "section5".
// The sheets whose row above is to be written again: marked by triggers on every write to a
// sheet's row, by any program, and cleared once the row is written.
inline constexpr char pendingTable[] = "sheet_search_pending";
inline constexpr char pendingSheetId[] = "sheet_id";
} // namespace Search

namespace Settings {
inline constexpr char table[] = "settings";
inline constexpr char settingKey[] = "setting_key";
inline constexpr char value[] = "value";
} // namespace Settings

// The field keys a summary of a sheet holds: what the home grid shows, groups, sorts and
// searches by, and the sheet's date. The index of these fields names them in this form.
inline constexpr char summaryFieldKeys[] = "('cognome', 'nome', 'idAtleta', 'societa', 'dataScheda')";

// Every key the settings table holds.
namespace SettingKeys {
inline constexpr char themeMode[] = "theme_mode";
inline constexpr char brandingOrganization[] = "branding_organization";
inline constexpr char brandingLogo[] = "branding_logo";
inline constexpr char technicianFirstName[] = "technician_first_name";
inline constexpr char technicianLastName[] = "technician_last_name";
inline constexpr char radarComparison[] = "radar_compare_previous";
// The squad page's "Da rivalutare": its number of days and whether it is on.
inline constexpr char squadReassessmentDays[] = "squad_reassessment_days";
inline constexpr char squadReassessmentOnly[] = "squad_reassessment_only";
} // namespace SettingKeys

// Every table, in the order a backup lists them.
inline constexpr const char *tables[]
    = { Sheets::table, Fields::table, Checks::table, Assessments::table, Settings::table };
// The tables holding a sheet's rows besides its own, in the order a merge inserts them.
inline constexpr const char *childTables[] = { Fields::table, Checks::table, Assessments::table };

// SQL text put together from the names above.
inline std::string sql(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

} // namespace Schema
