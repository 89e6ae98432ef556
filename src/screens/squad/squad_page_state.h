#pragma once

#include "models/squad_overview.h"
#include "services/settings_store.h"
#include "services/spreadsheet_export_service.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

class AppDatabase;
class Clock;
class DatabaseActions;
class HomeScreenState;
class SheetLibrary;

// "Squadra": every athlete's latest sheet at a glance, read from the sheets in memory, and how
// the squad stands on each item. Both tables sort by any of their columns; the athletes can be
// narrowed to those due for a new assessment, which is remembered between runs. A row opens
// the athlete's sheets as a home card does, over this page.
class SquadPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    // [{ key, name, photo, latestDate, daysSince, sheets, fundamentals, execution, mental,
    // priorityA }], every value a text as shown: sorted, and filtered when the filter is on.
    Q_PROPERTY(QVariantList athletes READ athletes NOTIFY athletesChanged)
    // The athletes before the filter.
    Q_PROPERTY(int athleteCount READ athleteCount NOTIFY athletesChanged)
    Q_PROPERTY(int athleteSortColumn READ athleteSortColumn NOTIFY athletesChanged)
    Q_PROPERTY(bool athleteSortDescending READ athleteSortDescending NOTIFY athletesChanged)
    Q_PROPERTY(bool reassessmentOnly READ reassessmentOnly WRITE setReassessmentOnly NOTIFY filterChanged)
    Q_PROPERTY(int reassessmentDays READ reassessmentDays WRITE setReassessmentDays NOTIFY filterChanged)
    Q_PROPERTY(int maxReassessmentDays READ maxReassessmentDays CONSTANT)
    // [{ id, code ("2.1"), label, a, m, b, mean }], the counts as numbers, the mean as a text.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int itemSortColumn READ itemSortColumn NOTIFY itemsChanged)
    Q_PROPERTY(bool itemSortDescending READ itemSortDescending NOTIFY itemsChanged)
    // The chosen item's id, "" for none, and its code and label.
    Q_PROPERTY(QString selectedItem READ selectedItem NOTIFY itemsChanged)
    Q_PROPERTY(QString selectedItemTitle READ selectedItemTitle NOTIFY itemsChanged)
    // [{ key, name, photo, score, priority, notes }]: the athletes whose latest sheet rates,
    // prioritises or annotates the chosen item, in name order.
    Q_PROPERTY(QVariantList itemAthletes READ itemAthletes NOTIFY itemsChanged)

public:
    // The athletes' columns, in the order of SquadOverview::Column.
    enum AthleteColumn { Name, LatestDate, DaysSince, Sheets, Fundamentals, Execution, Mental, PriorityA };
    Q_ENUM(AthleteColumn)
    enum ItemColumn { Item, CountA, CountM, CountB, Mean };
    Q_ENUM(ItemColumn)

    // `actions` runs the export and tells how it went, as the home screen's export does.
    SquadPageState(SheetLibrary &library, HomeScreenState &home, const Clock &clock, AppDatabase &database,
        SpreadsheetExportService &spreadsheet, DatabaseActions &actions, QObject *parent = nullptr);
    ~SquadPageState() override;

    QVariantList athletes() const { return m_athleteList; }
    int athleteCount() const { return int(m_rows.size()); }
    int athleteSortColumn() const { return m_athleteSort; }
    bool athleteSortDescending() const { return m_athleteDescending; }
    bool reassessmentOnly() const { return m_filter.only; }
    int reassessmentDays() const { return m_filter.days; }
    static int maxReassessmentDays() { return SettingsStore::SquadReassessment::maxDays; }
    QVariantList items() const { return m_itemList; }
    int itemSortColumn() const { return m_itemSort; }
    bool itemSortDescending() const { return m_itemDescending; }
    QString selectedItem() const { return m_selectedItem; }
    QString selectedItemTitle() const;
    QVariantList itemAthletes() const { return m_itemAthletes; }

    // The rows as shown, sorted and filtered.
    const std::vector<SquadOverview::Row> &shownRows() const { return m_shown; }
    // The shown rows as the exported table: a header row and a row of cells per athlete.
    SpreadsheetExportService::Table table() const;
    // Completes once the stored filter is read (or found missing).
    QFuture<void> filterLoaded() const { return m_filterLoaded; }

    // Reads the sheets in memory again; while the page is open, each change of the library
    // does too.
    Q_INVOKABLE void refresh();
    // Called when the page is shown and once it is gone.
    void opened();
    Q_INVOKABLE void closed();
    bool isOpen() const { return m_open; }
    // Another page (an athlete's sheets, their editor) lies above this one: the changes made
    // there are read once the page shows again, not at every autosave, whose cost would
    // otherwise grow with the whole squad.
    Q_INVOKABLE void setCovered(bool covered);

    // Sorts by `column`, ascending; the column already sorted by turns around.
    Q_INVOKABLE void sortAthletesBy(int column);
    Q_INVOKABLE void sortItemsBy(int column);
    void setReassessmentOnly(bool only);
    void setReassessmentDays(int days);
    Q_INVOKABLE void selectItem(const QString &itemId);
    // The athlete's sheets, as a home card opens them.
    Q_INVOKABLE void openAthlete(const QString &athleteKey);
    // Asks where and writes the athletes as shown to .xlsx or .csv.
    Q_INVOKABLE void exportTable() { exportShown(); }
    QFuture<bool> exportShown();

signals:
    void athletesChanged();
    void filterChanged();
    void itemsChanged();

private:
    // Refreshes once, after the changes of one turn of the event loop.
    void scheduleRefresh();
    void showAthletes();
    void showItems();
    void showItemAthletes();
    void saveFilter();

    SheetLibrary &m_library;
    HomeScreenState &m_home;
    const Clock &m_clock;
    SettingsStore m_settings;
    SpreadsheetExportService &m_spreadsheet;
    DatabaseActions &m_actions;

    std::vector<SquadOverview::Row> m_rows;
    std::vector<SquadOverview::Row> m_shown;
    std::vector<SquadOverview::ItemStanding> m_standings;
    QVariantList m_athleteList;
    QVariantList m_itemList;
    QVariantList m_itemAthletes;
    int m_athleteSort = Name;
    bool m_athleteDescending = false;
    int m_itemSort = Item;
    bool m_itemDescending = false;
    QString m_selectedItem;
    SettingsStore::SquadReassessment m_filter;
    // The coach changed the filter before the stored one was read: theirs stands.
    bool m_filterChosen = false;
    QFuture<void> m_filterLoaded;
    bool m_open = false;
    bool m_refreshQueued = false;
    bool m_covered = false;
    // A change came while covered.
    bool m_stale = false;
};
