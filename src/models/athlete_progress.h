#pragma once

#include "models/athlete_sheet.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

// How one athlete's assessments move from sheet to sheet: per area the mean of the rated
// items, per item the score on every sheet and its change since the last time it was rated.
namespace AthleteProgress {

// True when the sheet's own date field reads as a date; otherwise its date is its creation.
bool hasOwnDate(const AthleteSheet &sheet);

// Dated sheets by sheet date, then the undated ones by creation. Ties keep a fixed order
// (creation, then id), so the same sheets always line up the same way.
std::vector<SheetPtr> inDateOrder(std::vector<SheetPtr> sheets);

// The sheet right before `sheet` in date order among `athleteSheets` (which may hold
// `sheet` itself); none when `sheet` comes first.
SheetPtr previousSheet(const AthleteSheet &sheet, std::span<const SheetPtr> athleteSheets);

struct Column
{
    QString sheetId;
    QDate date; // its creation date when the sheet has no date of its own
    bool dated = true;
};

struct Area
{
    int section = 0; // 2, 3 or 4
    QString name;
    // One per column; none where no item of the area is rated on that sheet.
    std::vector<std::optional<double>> means;
};

struct Cell
{
    int score = 0; // 0 = not rated on that sheet
    // Score minus the latest earlier rated score; none when this sheet or every earlier
    // one leaves the item unrated.
    std::optional<int> change;
};

struct Item
{
    QStringView id; // catalogue data, alive for the whole run
    int section = 0;
    int number = 0; // from 1 within its section, as the editor numbers it
    QStringView label;
    std::vector<Cell> cells; // one per column
    // The priority of the most recent sheet that gives one; "" when none does.
    QString latestPriority;
};

struct Progress
{
    std::vector<Column> columns; // sheets in date order
    std::array<Area, 3> areas;
    std::vector<Item> items; // the 40 catalogue items in editor order
};

// `sheets` in any order; the result follows date order.
Progress compute(std::span<const SheetPtr> sheets);

// Day/month/year with two-digit day and month, as the sheet picker shows a sheet's date.
QString displayDate(const QDate &date);

// How a column is named on the page: its date, or "senza data" for a sheet without one (its
// creation date would pass for a date the coach gave it).
QString columnLabel(const Column &column);

// "▲2", "▼1"; "" for no change or none.
QString changeText(std::optional<int> change);

} // namespace AthleteProgress
