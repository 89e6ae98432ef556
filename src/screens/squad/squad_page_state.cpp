/*
 * Keeps the squad page's two tables in step with the sheets held in memory. A refresh computes the
 * athletes' rows and the items' standings, and sorting, filtering or choosing an item then only
 * rebuilds the lists QML shows from those results. Library changes are folded into one queued
 * refresh while the page is open, put off while another page covers it, and ignored while it is
 * closed, since opening reads everything again. The stored filter arrives asynchronously and gives
 * way to one chosen in the meantime.
 */
#include "screens/squad/squad_page_state.h"

#include "library/sheet_library.h"
#include "models/athlete_progress.h"
#include "models/local_date_time.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "repositories/settings_repository.h"
#include "screens/home/database_actions.h"
#include "screens/home/home_screen.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "screens/sheet_photo_provider.h"

#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

using SquadOverview::ItemStanding;
using SquadOverview::Row;
using SheetTable::Cell;

// Shown where a value is missing, so that an unrated mean is not taken for zero.
const QString none = QStringLiteral("\u2014");

// Counts days back from today: 0 gives "oggi", 1 "1 giorno", 12 "12 giorni", and -3, a date still
// to come, "tra 3 giorni".
QString daysText(qint64 days)
{
    if (days == 0)
        return QStringLiteral("oggi");
    // A sheet dated ahead of today.
    const QString count = std::abs(days) == 1 ? QStringLiteral("1 giorno")
                                              : QString::number(std::abs(days)) + QStringLiteral(" giorni");
    return days > 0 ? count : QStringLiteral("tra ") + count;
}

QString meanText(const std::optional<double> &mean)
{
    return mean ? AthleteProgress::displayMean(*mean) : none;
}

// "2.1": the item's section and its number within it, as the sheet numbers them.
QString itemCode(const ItemStanding &item)
{
    return QStringLiteral("%1.%2").arg(item.section).arg(item.number);
}

// The photo the athlete's home card shows: its representative's.
QString photoOf(const SheetLibrary &library, const QString &key)
{
    const AthletePtr athlete = library.athlete(key);
    return athlete ? SheetPhotoProvider::sourceFor(athlete->representative()) : QString();
}

Cell text(const QString &value)
{
    Cell cell;
    cell.kind = Cell::Kind::Text;
    cell.text = value;
    return cell;
}

Cell number(double value)
{
    Cell cell;
    cell.kind = Cell::Kind::Number;
    cell.number = value;
    return cell;
}

// Without a date the cell stays as constructed, not marked as a date.
Cell date(const std::optional<QDate> &value)
{
    Cell cell;
    if (value) {
        cell.kind = Cell::Kind::Date;
        cell.date = *value;
    }
    return cell;
}

// A mean as shown, to one decimal.
Cell mean(const std::optional<double> &value)
{
    // Halves round away from zero: 2.25 becomes 22.5, then 23, then 2.3. A missing mean leaves a
    // default cell instead of a 0 that would count as a rating.
    return value ? number(std::round(*value * 10) / 10) : Cell {};
}

// Gives counts and mean one type, so that a single comparison sorts by either. Only the mean can
// be missing among these columns; Item has no value here, and showItems deals with it before
// calling.
std::optional<double> itemValue(const ItemStanding &item, int column)
{
    switch (column) {
    case SquadPageState::CountA:
        return item.priorityA;
    case SquadPageState::CountM:
        return item.priorityM;
    case SquadPageState::CountB:
        return item.priorityB;
    case SquadPageState::Mean:
        return item.mean;
    default:
        return std::nullopt;
    }
}

} // namespace

SquadPageState::SquadPageState(SheetLibrary &library, HomeScreenState &home, const Clock &clock,
    AppDatabase &database, SpreadsheetExportService &spreadsheet, DatabaseActions &actions, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_home(home)
    , m_clock(clock)
    , m_settings(SettingsRepository(database))
    , m_spreadsheet(spreadsheet)
    , m_actions(actions)
{
    // Every library signal leads to the same queued refresh, whatever changed; no row is patched
    // singly.
    const auto follow = [this] { scheduleRefresh(); };
    for (auto signal : { &SheetLibrary::athleteInserted, &SheetLibrary::athleteChanged,
             &SheetLibrary::athleteRemoved })
        connect(&m_library, signal, this, follow);
    connect(&m_library, &SheetLibrary::sheetChanged, this, follow);
    connect(&m_library, &SheetLibrary::reloaded, this, follow);

    m_filterLoaded = Async::on(this, m_settings.loadSquadReassessment())
                         .then([this](QFuture<SettingsStore::SquadReassessment> loaded) {
                             // Unreadable settings leave the defaults: the page works without them.
                             try {
                                 // Throws again whatever made the load fail, which the catch below
                                 // turns into keeping the defaults.
                                 const SettingsStore::SquadReassessment stored = loaded.result();
                                 // A choice made while the load was running has already been shown
                                 // and sent to be stored; the older value must not undo it.
                                 if (m_filterChosen)
                                     return;
                                 m_filter = stored;
                             } catch (...) {
                                 return;
                             }
                             // If the page has not been opened yet the rows are still empty, and
                             // the filter takes effect at the first refresh.
                             emit filterChanged();
                             showAthletes();
                         });
}

SquadPageState::~SquadPageState() = default;

// Changes made while the page was closed left no mark, so opening reads everything again, at once
// and not through the queue.
void SquadPageState::opened()
{
    m_open = true;
    refresh();
}

// A refresh still queued finds the page closed and does nothing; the lists keep their last content
// until the next opening.
void SquadPageState::closed()
{
    m_open = false;
}

// Uncovering queues a single refresh, however many changes came meanwhile, and none if nothing
// changed. Covering does not cancel a refresh already queued.
void SquadPageState::setCovered(bool covered)
{
    m_covered = covered;
    if (!covered && m_stale && m_open)
        scheduleRefresh();
}

void SquadPageState::scheduleRefresh()
{
    // Tested before the queue flag, so that a change made while covered is remembered even when a
    // refresh is already waiting.
    if (m_open && m_covered) {
        m_stale = true;
        return;
    }
    // With five signals in one turn of the event loop, the first queues the refresh and the other
    // four stop here.
    if (!m_open || m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Runs once control is back in the event loop; with `this` as context, the call is dropped if
    // the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Lowered before refreshing, so that a change signalled during the refresh can queue
        // another.
        m_refreshQueued = false;
        if (m_open)
            refresh();
    });
}

void SquadPageState::refresh()
{
    m_stale = false;
    // Read at each refresh, so a page left open past midnight counts from the new day the next
    // time it refreshes.
    const QDate today = LocalDateTime::fromEpochMicros(m_clock.nowEpochMicros()).date();
    m_rows = SquadOverview::rows(m_library.sheets(), today);
    // Built from the rows just computed, and from all of them: the reassessment filter does not
    // touch the items' table.
    m_standings = SquadOverview::itemStandings(m_rows);
    showAthletes();
    showItems();
}

// Rebuilds the shown athletes from m_rows, which stays unfiltered, so turning the filter off needs
// no new reading of the sheets.
void SquadPageState::showAthletes()
{
    m_shown = m_filter.only ? SquadOverview::dueForReassessment(m_rows, m_filter.days) : m_rows;
    // The cast relies on AthleteColumn and SquadOverview::Column keeping the same order;
    // sortAthletesBy lets no other number in.
    SquadOverview::sort(m_shown, SquadOverview::Column(m_athleteSort), m_athleteDescending);
    m_athleteList.clear();
    for (const Row &row : m_shown) {
        m_athleteList.append(QVariantMap {
            { QStringLiteral("key"), row.athleteKey },
            { QStringLiteral("name"), row.name },
            { QStringLiteral("photo"), photoOf(m_library, row.athleteKey) },
            { QStringLiteral("latestDate"), row.latestDate ? AthleteProgress::displayDate(*row.latestDate) : none },
            { QStringLiteral("daysSince"), row.daysSince ? daysText(*row.daysSince) : none },
            { QStringLiteral("sheets"), QString::number(row.sheetCount) },
            { QStringLiteral("fundamentals"), meanText(row.areaMeans[0]) },
            { QStringLiteral("execution"), meanText(row.areaMeans[1]) },
            { QStringLiteral("mental"), meanText(row.areaMeans[2]) },
            { QStringLiteral("priorityA"), QString::number(row.priorityA) },
        });
    }
    emit athletesChanged();
}

void SquadPageState::showItems()
{
    // A copy, so that m_standings keeps its original order, which the Item column shows and which
    // settles ties.
    std::vector<ItemStanding> items = m_standings;
    // The editor's order breaks ties, and an item nobody rated has no mean: last either way.
    std::stable_sort(items.begin(), items.end(), [this](const ItemStanding &a, const ItemStanding &b) {
        // Calling every pair equal makes the stable sort leave the order alone.
        if (m_itemSort == Item)
            return false;
        const std::optional<double> x = itemValue(a, m_itemSort);
        const std::optional<double> y = itemValue(b, m_itemSort);
        // An item with a mean goes before one without, in both directions; two without are equal,
        // which keeps the comparison consistent, as the sort requires.
        if (!x || !y)
            return bool(x) && !y;
        return m_itemDescending ? *x > *y : *x < *y;
    });
    // The comparison above ignores the direction for this column, so descending order is made by
    // turning the list around.
    if (m_itemSort == Item && m_itemDescending)
        std::reverse(items.begin(), items.end());
    m_itemList.clear();
    for (const ItemStanding &item : items) {
        m_itemList.append(QVariantMap {
            { QStringLiteral("id"), item.itemId.toString() },
            { QStringLiteral("code"), itemCode(item) },
            { QStringLiteral("label"), item.label.toString() },
            { QStringLiteral("a"), item.priorityA },
            { QStringLiteral("m"), item.priorityM },
            { QStringLiteral("b"), item.priorityB },
            { QStringLiteral("mean"), meanText(item.mean) },
        });
    }
    // Also sends itemsChanged, so QML hears once, after both lists are ready.
    showItemAthletes();
}

void SquadPageState::showItemAthletes()
{
    m_itemAthletes.clear();
    if (!m_selectedItem.isEmpty()) {
        // Goes through all rows, not the shown ones, so an athlete hidden by the filter is still
        // listed under the item.
        for (const Row &row : m_rows) {
            const AssessmentEntry *entry = row.latest->assessments().find(m_selectedItem);
            // An entry can exist and say nothing: score 0 means unrated, and notes of spaces alone
            // count as empty. A priority by itself is enough to be listed.
            if (!entry || (entry->score == 0 && entry->priority.isEmpty() && entry->notes.trimmed().isEmpty()))
                continue;
            m_itemAthletes.append(QVariantMap {
                { QStringLiteral("key"), row.athleteKey },
                { QStringLiteral("name"), row.name },
                { QStringLiteral("photo"), photoOf(m_library, row.athleteKey) },
                { QStringLiteral("score"), entry->score > 0 ? QString::number(entry->score) : none },
                { QStringLiteral("priority"), entry->priority },
                { QStringLiteral("notes"), entry->notes },
            });
        }
    }
    emit itemsChanged();
}

// Looked up among the standings at each call, so it is empty when no item there has the chosen id.
QString SquadPageState::selectedItemTitle() const
{
    for (const ItemStanding &item : m_standings) {
        if (item.itemId == m_selectedItem)
            return itemCode(item) + QLatin1Char(' ') + item.label.toString();
    }
    return {};
}

void SquadPageState::sortAthletesBy(int column)
{
    // QML passes a plain int, so a number outside the enum is ignored.
    if (column < Name || column > PriorityA)
        return;
    // Compares with the old column, so it must come before the assignment. From Name ascending,
    // choosing Mental gives ascending, Mental again descending, and a third time ascending.
    m_athleteDescending = column == m_athleteSort && !m_athleteDescending;
    m_athleteSort = column;
    showAthletes();
}

void SquadPageState::sortItemsBy(int column)
{
    if (column < Item || column > Mean)
        return;
    m_itemDescending = column == m_itemSort && !m_itemDescending;
    m_itemSort = column;
    showItems();
}

void SquadPageState::setReassessmentOnly(bool only)
{
    if (only == m_filter.only)
        return;
    m_filter.only = only;
    saveFilter();
}

void SquadPageState::setReassessmentDays(int days)
{
    // Clamped before comparing: 0 becomes 1, and if the filter already holds 1 nothing is
    // signalled or stored.
    days = std::clamp(days, 1, maxReassessmentDays());
    if (days == m_filter.days)
        return;
    m_filter.days = days;
    saveFilter();
}

// Shows the new filter without waiting for it to be stored. The flag is set first, so that a load
// still running leaves this choice alone.
void SquadPageState::saveFilter()
{
    m_filterChosen = true;
    emit filterChanged();
    showAthletes();
    // A filter that could not be stored still works for this run.
    m_settings.saveSquadReassessment(m_filter);
}

// Leaves the items' table as it is and rebuilds only the athletes under it. The choice outlives a
// refresh, which lists its athletes again from the new rows.
void SquadPageState::selectItem(const QString &itemId)
{
    m_selectedItem = itemId;
    showItemAthletes();
}

void SquadPageState::openAthlete(const QString &athleteKey)
{
    // The athlete may have left the library since the row was drawn; the click then does nothing.
    if (const AthletePtr athlete = m_library.athlete(athleteKey))
        m_home.openAthlete(*athlete);
}

// Uses the shown rows, so the export follows the current sort and filter, but with real numbers
// and dates in place of the page's texts. Headers, widths and cells are matched by position: a new
// column needs an entry in all three, at the same place.
SpreadsheetExportService::Table SquadPageState::table() const
{
    SpreadsheetExportService::Table table {
        .title = QStringLiteral("Squadra"),
        .headers = { QStringLiteral("Atleta"), QStringLiteral("Ultima scheda"),
            QStringLiteral("Giorni dall\u2019ultima scheda"), QStringLiteral("Schede"),
            QStringLiteral("Fondamentali"), QStringLiteral("Esecuzione"), QStringLiteral("Mentale"),
            QStringLiteral("Priorità A") },
        .rows = {},
        .widths = { 28, 14, 14, 10, 14, 14, 14, 12 },
    };
    for (const Row &row : m_shown) {
        table.rows.push_back({
            text(row.name),
            date(row.latestDate),
            row.daysSince ? number(double(*row.daysSince)) : Cell {},
            number(row.sheetCount),
            mean(row.areaMeans[0]),
            mean(row.areaMeans[1]),
            mean(row.areaMeans[2]),
            number(row.priorityA),
        });
    }
    return table;
}

QFuture<bool> SquadPageState::exportShown()
{
    // Taken before the action starts and carried by value, so a sort or a library change made
    // while the action runs does not alter what is written.
    SpreadsheetExportService::Table shown = table();
    return m_actions.runBackupAction(
        [this, shown = std::move(shown)] {
            return m_spreadsheet.exportTable(
                shown, QStringLiteral("Esporta la squadra"), QStringLiteral("velmora_squadra.xlsx"));
        },
        [] { return QStringLiteral("Foglio di calcolo esportato"); });
}
