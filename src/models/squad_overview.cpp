/*
 * Reduces a pile of sheets to one row per athlete, then answers questions from those rows alone.
 * rows() groups the sheets by athlete key, picks each group's latest sheet and keeps it in the
 * row; sort() and dueForReassessment() work on the values copied from it, while itemStandings()
 * goes back to the kept sheet for its single assessments. Older sheets therefore affect nothing
 * but the sheet count.
 */
#include "models/squad_overview.h"

#include "data/assessment_definitions.h"
#include "models/athlete_progress.h"

#include <algorithm>
#include <map>

namespace SquadOverview {

namespace {

bool nameBefore(const Row &a, const Row &b)
{
    const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    // Names equal but for case fall back to the athlete key, which is unique among the rows built
    // here, so the order doesn't depend on the input.
    return byName != 0 ? byName < 0 : a.athleteKey < b.athleteKey;
}

// The value a row is sorted by; none sorts last.
std::optional<double> sortValue(const Row &row, Column column)
{
    switch (column) {
    case Column::Name:
        break;
    case Column::LatestDate:
        return row.latestDate ? std::optional<double>(double(row.latestDate->toJulianDay())) : std::nullopt;
    case Column::DaysSince:
        return row.daysSince ? std::optional<double>(double(*row.daysSince)) : std::nullopt;
    case Column::Sheets:
        return double(row.sheetCount);
    case Column::Fundamentals:
        return row.areaMeans[0];
    case Column::Execution:
        return row.areaMeans[1];
    case Column::Mental:
        return row.areaMeans[2];
    case Column::PriorityA:
        return double(row.priorityA);
    }
    return std::nullopt;
}

} // namespace

std::vector<Row> rows(std::span<const SheetPtr> sheets, const QDate &today)
{
    std::map<QString, std::vector<SheetPtr>> byAthlete;
    for (const SheetPtr &sheet : sheets)
        byAthlete[sheet->athleteKey()].push_back(sheet);

    std::vector<Row> result;
    result.reserve(byAthlete.size());
    for (auto &[key, athleteSheets] : byAthlete) {
        const std::vector<SheetPtr> ordered = AthleteProgress::inDateOrder(athleteSheets);
        // Dated sheets come first in date order, the undated ones after them.
        auto latest = std::find_if(ordered.rbegin(), ordered.rend(),
            [](const SheetPtr &sheet) { return AthleteProgress::hasOwnDate(*sheet); });
        Row row;
        row.athleteKey = key;
        row.sheetCount = int(ordered.size());
        if (latest != ordered.rend()) {
            row.latest = *latest;
            row.latestDate = row.latest->sheetDate().date();
            // Negative when the sheet is dated after today.
            row.daysSince = row.latestDate->daysTo(today);
        } else {
            // A group exists only because a sheet was put in it, so back() is valid.
            row.latest = ordered.back();
        }
        row.name = row.latest->displayName();
        // Computing progress over this one sheet makes the first mean of each area the latest
        // sheet's own.
        const SheetPtr one[] = { row.latest };
        const AthleteProgress::Progress progress = AthleteProgress::compute(one);
        for (std::size_t area = 0; area < row.areaMeans.size(); ++area)
            row.areaMeans[area] = progress.areas[area].means.front();
        // Catalogue items only, as the priorities' tab counts them.
        for (const AssessmentDefinition &definition : assessmentCatalogue()) {
            const AssessmentEntry *entry = row.latest->assessments().find(definition.id);
            if (entry && entry->priority == u"A")
                ++row.priorityA;
        }
        result.push_back(std::move(row));
    }
    std::sort(result.begin(), result.end(), nameBefore);
    return result;
}

void sort(std::vector<Row> &rows, Column column, bool descending)
{
    std::stable_sort(rows.begin(), rows.end(), [column, descending](const Row &a, const Row &b) {
        if (column == Column::Name)
            return descending ? nameBefore(b, a) : nameBefore(a, b);
        const std::optional<double> x = sortValue(a, column);
        const std::optional<double> y = sortValue(b, column);
        // Missing values are settled before the direction is looked at, which keeps them last in
        // both orders. If only one row has a value it goes first; if neither has, the name
        // decides.
        if (!x || !y) {
            if (x || y)
                return bool(x);
            return nameBefore(a, b);
        }
        if (*x != *y)
            return descending ? *x > *y : *x < *y;
        // Equal values stay in ascending name order even when the column is descending.
        return nameBefore(a, b);
    });
}

std::vector<Row> dueForReassessment(std::span<const Row> rows, int days)
{
    std::vector<Row> due;
    for (const Row &row : rows) {
        // The limit itself isn't due yet: with 90 days, a sheet 90 days old is left out and one of
        // 91 is included.
        if (!row.daysSince || *row.daysSince > days)
            due.push_back(row);
    }
    return due;
}

std::vector<ItemStanding> itemStandings(std::span<const Row> rows)
{
    std::vector<ItemStanding> items;
    for (int section = 2; section <= 4; ++section) {
        // Restarts for each section and is incremented before use, so the first item gets 1.
        int number = 0;
        for (const AssessmentDefinition &definition : assessmentSection(section)) {
            ItemStanding item { definition.id, definition.label, section, ++number };
            int rated = 0;
            int total = 0;
            for (const Row &row : rows) {
                const AssessmentEntry *entry = row.latest->assessments().find(definition.id);
                if (!entry)
                    continue;
                if (entry->priority == u"A")
                    ++item.priorityA;
                else if (entry->priority == u"M")
                    ++item.priorityM;
                else if (entry->priority == u"B")
                    ++item.priorityB;
                // A score outside the scale counts as unrated and stays out of the mean, though
                // the entry's priority has been counted above. Scores 3 and 4 beside one unrated
                // entry give 3.5.
                if (entry->score >= AssessmentScale::minScore && entry->score <= AssessmentScale::maxScore) {
                    ++rated;
                    total += entry->score;
                }
            }
            if (rated > 0)
                item.mean = double(total) / double(rated);
            items.push_back(item);
        }
    }
    return items;
}

} // namespace SquadOverview
