#pragma once

#include "models/athlete_sheet.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <span>
#include <vector>

// The whole squad at a glance: one row per athlete, read from their latest sheet, and how many
// athletes give each item each priority.
namespace SquadOverview {

struct Row
{
    QString athleteKey;
    // The latest sheet's display name.
    QString name;
    // The newest dated sheet; the newest undated one (by creation) when none is dated.
    SheetPtr latest;
    // The latest sheet's own date; none when no sheet of the athlete is dated.
    std::optional<QDate> latestDate;
    // Days from the latest sheet's date to today; none without a date.
    std::optional<qint64> daysSince;
    int sheetCount = 0;
    // Per area (fundamentals, execution, mental) the mean of the latest sheet's rated items;
    // none when it rates none of the area.
    std::array<std::optional<double>, 3> areaMeans;
    // The latest sheet's items with priority A.
    int priorityA = 0;
};

// One row per athlete among `sheets` (grouped as the home grid groups them), in name order.
std::vector<Row> rows(std::span<const SheetPtr> sheets, const QDate &today);

enum class Column { Name, LatestDate, DaysSince, Sheets, Fundamentals, Execution, Mental, PriorityA };
// Sorts by `column`; rows without a value (no date, nothing rated) come last either way, and
// ties keep name order.
void sort(std::vector<Row> &rows, Column column, bool descending);

// The rows whose latest sheet is more than `days` days old, and those without any dated
// sheet, whose age nobody knows.
std::vector<Row> dueForReassessment(std::span<const Row> rows, int days);

// How the squad stands on one catalogue item, from each athlete's latest sheet.
struct ItemStanding
{
    QStringView itemId; // catalogue data, alive for the whole run
    QStringView label;
    int section = 0; // 2, 3 or 4
    int number = 0; // from 1 within its section
    int priorityA = 0;
    int priorityM = 0;
    int priorityB = 0;
    // The mean of the rated scores; none when no athlete's latest sheet rates the item.
    std::optional<double> mean;
};
// The 40 items in editor order.
std::vector<ItemStanding> itemStandings(std::span<const Row> rows);

} // namespace SquadOverview
