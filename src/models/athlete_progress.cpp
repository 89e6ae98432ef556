/*
 * Puts an athlete's sheets in date order and turns them into a table with one column per sheet,
 * one row per catalogue item and a mean per area. Sorting, finding the previous sheet and building
 * the table all use the same sort key, so they agree on which sheet comes before another.
 * compute() fixes the columns first, lays out the rows in catalogue order, fills in the scores,
 * and only then works out changes and means, because both read the finished cells. The last
 * functions turn dates and changes into display text.
 */
#include "models/athlete_progress.h"

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace AthleteProgress {

// A text that is present but does not parse counts as no date. SortKey applies the same test, so
// both agree on which sheets are dated.
bool hasOwnDate(const AthleteSheet &sheet)
{
    const QString text = sheet.text(u"dataScheda");
    return !text.isEmpty() && LocalDateTime::parseIgnoringZone(text).has_value();
}

namespace {

// Starts out as an undated key holding the creation time, and becomes dated only when the field
// parses. An empty or unreadable field therefore still leaves a usable date to sort by.
struct SortKey
{
    bool undated;
    LocalDateTime date;
    LocalDateTime created;
    QString id;

    // The date field is parsed here once: it is the costly part of ordering.
    explicit SortKey(const AthleteSheet &sheet)
        : undated(true)
        , date(sheet.createdAt())
        , created(sheet.createdAt())
        , id(sheet.id())
    {
        const QString text = sheet.text(u"dataScheda");
        if (text.isEmpty())
            return;
        if (const auto parsed = LocalDateTime::parseIgnoringZone(text)) {
            undated = false;
            date = *parsed;
        }
    }
    auto operator<=>(const SortKey &other) const
    {
        // false sorts before true, so dated sheets come first: a sheet dated 2024 precedes an
        // undated one created in 2020.
        if (undated != other.undated)
            return undated <=> other.undated;
        if (date != other.date)
            return date <=> other.date;
        if (created != other.created)
            return created <=> other.created;
        // The int from compare() is set against 0 to get an ordering value, since every return
        // here must have the same deduced type.
        return id.compare(other.id) <=> 0;
    }
};

// Builds each key once before sorting, so the comparisons parse nothing. The pointers are
// dereferenced and must not be null.
std::vector<std::pair<SortKey, SheetPtr>> keyedInDateOrder(std::span<const SheetPtr> sheets)
{
    std::vector<std::pair<SortKey, SheetPtr>> keyed;
    keyed.reserve(sheets.size());
    for (const SheetPtr &sheet : sheets)
        keyed.emplace_back(SortKey(*sheet), sheet);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return keyed;
}

// Place of a catalogue id ("sec3_07") in the catalogue, read from the id itself so that
// a sheet's entries are visited once instead of searched once per item.
std::optional<std::size_t> cataloguePlace(QStringView id)
{
    // Where sections 2, 3 and 4 start in the catalogue. The order must match the one in which
    // compute() lays out its items.
    static const std::array<std::size_t, 3> offsets { 0, fundamentalsDefinitions.size(),
        fundamentalsDefinitions.size() + executionDefinitions.size() };
    static const std::array<std::size_t, 3> sizes { fundamentalsDefinitions.size(),
        executionDefinitions.size(), mentalDefinitions.size() };
    // Plain code unit arithmetic: this runs for every entry of every sheet.
    if (id.size() != 7)
        return std::nullopt;
    const char16_t *c = id.utf16();
    const auto digit = [](char16_t unit) { return unit >= u'0' && unit <= u'9' ? int(unit - u'0') : -1; };
    if (c[0] != u's' || c[1] != u'e' || c[2] != u'c' || c[4] != u'_')
        return std::nullopt;
    const int section = digit(c[3]);
    const int tens = digit(c[5]);
    const int units = digit(c[6]);
    if (section < 2 || section > 4 || tens < 0 || units < 0)
        return std::nullopt;
    const int number = tens * 10 + units;
    const std::size_t area = std::size_t(section - 2);
    // The limit is that of the section itself, so a number too high for its section cannot land on
    // an item of the next one.
    if (number < 1 || std::size_t(number) > sizes[area])
        return std::nullopt;
    // "sec3_07" gives area 1 and number 7, so its place is the size of the fundamentals plus 6.
    return offsets[area] + std::size_t(number - 1);
}

} // namespace

std::vector<SheetPtr> inDateOrder(std::vector<SheetPtr> sheets)
{
    std::vector<SheetPtr> ordered;
    ordered.reserve(sheets.size());
    for (auto &entry : keyedInDateOrder(sheets))
        ordered.push_back(std::move(entry.second));
    return ordered;
}

// Finds the greatest key below that of the sheet in one pass, without sorting. The comparison is
// strict, so another object with an equal key is not taken as the previous sheet.
SheetPtr previousSheet(const AthleteSheet &sheet, std::span<const SheetPtr> athleteSheets)
{
    const SortKey key(sheet);
    SheetPtr best;
    std::optional<SortKey> bestKey;
    for (const SheetPtr &candidate : athleteSheets) {
        if (candidate.get() == &sheet)
            continue;
        SortKey candidateKey(*candidate);
        if (candidateKey < key && (!bestKey || *bestKey < candidateKey)) {
            best = candidate;
            bestKey = std::move(candidateKey);
        }
    }
    return best;
}

Progress compute(std::span<const SheetPtr> sheets)
{
    // Shares ownership of the sheets until the function returns, which keeps the priorities
    // pointed at further down alive.
    const auto ordered = keyedInDateOrder(sheets);
    const std::size_t columnCount = ordered.size();
    const auto catalogue = assessmentCatalogue();

    Progress progress;
    progress.columns.reserve(columnCount);
    for (const auto &[key, sheet] : ordered)
        progress.columns.push_back({ sheet->id(), key.date.date(), !key.undated });

    progress.items.resize(catalogue.size());
    // Runs on across the three sections, giving each item the index that cataloguePlace() computes
    // from its id.
    std::size_t place = 0;
    for (int section = 2; section <= 4; ++section) {
        const auto definitions = assessmentSection(section);
        for (std::size_t row = 0; row < definitions.size(); ++row, ++place) {
            Item &item = progress.items[place];
            item.id = definitions[row].id;
            item.section = section;
            item.number = int(row) + 1;
            item.label = definitions[row].label;
            item.cells.resize(columnCount);
        }
    }

    // Scores and priorities, one pass over each sheet's entries. The latest priority is
    // pointed at and copied once at the end rather than assigned on every sheet.
    std::vector<const QString *> latestPriorities(progress.items.size(), nullptr);
    for (std::size_t c = 0; c < columnCount; ++c) {
        // as_const selects the read-only assessments() accessor, since the pointer itself gives
        // mutable access. Ids outside the catalogue are skipped.
        for (const auto &[id, entry] : std::as_const(*ordered[c].second).assessments()) {
            const auto at = cataloguePlace(id);
            if (!at)
                continue;
            // Columns run from oldest to newest, so a later priority replaces an earlier one and
            // an empty one changes nothing: "A", "M", "" ends as "M".
            if (!entry.priority.isEmpty())
                latestPriorities[*at] = &entry.priority;
            // A score outside the scale leaves the cell at 0, which the passes below treat as not
            // rated.
            if (entry.score >= AssessmentScale::minScore && entry.score <= AssessmentScale::maxScore)
                progress.items[*at].cells[c].score = entry.score;
        }
    }
    for (std::size_t i = 0; i < progress.items.size(); ++i) {
        if (latestPriorities[i])
            progress.items[i].latestPriority = *latestPriorities[i];
    }

    std::array<std::vector<int>, 3> sums;
    std::array<std::vector<int>, 3> counts;
    for (std::size_t a = 0; a < 3; ++a) {
        sums[a].assign(columnCount, 0);
        counts[a].assign(columnCount, 0);
    }
    for (Item &item : progress.items) {
        const std::size_t a = std::size_t(item.section - 2);
        // Carried over unrated sheets: scores 2, 0, 4 give no change in the first two cells and +2
        // in the third.
        std::optional<int> lastRated;
        for (std::size_t c = 0; c < columnCount; ++c) {
            Cell &cell = item.cells[c];
            if (cell.score == 0)
                continue;
            if (lastRated)
                cell.change = cell.score - *lastRated;
            lastRated = cell.score;
            sums[a][c] += cell.score;
            ++counts[a][c];
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        Area &area = progress.areas[a];
        area.section = int(a) + 2;
        area.name = SheetVocabulary::section(area.section).navigationLabel.toString();
        area.means.resize(columnCount);
        for (std::size_t c = 0; c < columnCount; ++c) {
            // Unrated items do not pull the mean down: 3, 0 and 4 give 3.5. Without a rated item
            // the mean stays empty, which also avoids dividing by zero.
            if (counts[a][c] > 0)
                area.means[c] = double(sums[a][c]) / counts[a][c];
        }
    }
    return progress;
}

QString displayDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString columnLabel(const Column &column)
{
    return column.dated ? displayDate(column.date) : QStringLiteral("senza data");
}

QString changeText(std::optional<int> change)
{
    if (!change || *change == 0)
        return {};
    // The arrow carries the direction, so the number loses its sign: going from 4 to 2 is a change
    // of -2, shown as "▼2".
    return (*change > 0 ? QStringLiteral("▲") : QStringLiteral("▼")) + QString::number(std::abs(*change));
}

} // namespace AthleteProgress
