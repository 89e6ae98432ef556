/*
 * Shows one athlete's progress as a table and as chart data. load() has the sheets read and the
 * progress computed, then stores it in `m_progress`. The table model holds only a pointer to that
 * member and a flat list of rows built from it, while areas(), axisLabels() and the two header
 * lists are derived anew on each call. Until load() completes the model has no progress and
 * reports no rows or columns.
 */
#include "screens/progress/athlete_progress_page_state.h"

#include "platform/async.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace AthleteProgress {

QString displayMean(double mean)
{
    // QString::number writes a dot whatever the locale, so 3.46 becomes "3.5" and then "3,5".
    return QString::number(mean, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace AthleteProgress

ProgressTableModel::ProgressTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ProgressTableModel::setProgress(const AthleteProgress::Progress *progress)
{
    // The progress is not copied: it must live as long as the model uses it. After a change to it
    // this must be called again, even with the same pointer, because `m_rows` holds indexes into
    // its items. Null empties the table.
    beginResetModel();
    m_progress = progress;
    m_rows.clear();
    if (m_progress) {
        int area = -1;
        for (std::size_t i = 0; i < m_progress->items.size(); ++i) {
            // Sections 2, 3 and 4 become areas 0, 1 and 2. A heading row goes in whenever the area
            // changes, so the items must arrive grouped by section: sections 2, 2, 3 give heading
            // 0, items 0 and 1, heading 1, item 2.
            const int itemArea = m_progress->items[i].section - 2;
            if (itemArea != area) {
                area = itemArea;
                m_rows.push_back({ area, -1 });
            }
            m_rows.push_back({ area, int(i) });
        }
    }
    endResetModel();
}

int ProgressTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProgressTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_progress ? 0 : int(m_progress->columns.size());
}

QVariant ProgressTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_progress || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    const auto column = std::size_t(index.column());
    // A heading row has no item to look up: its cells show the area's mean on that sheet, or a
    // dash where there is none.
    if (row.item < 0) {
        const auto &mean = m_progress->areas[std::size_t(row.area)].means[column];
        switch (role) {
        case TextRole:
        case TipRole:
            return mean ? AthleteProgress::displayMean(*mean) : QStringLiteral("–");
        case HeadingRole:
            return true;
        case TrendRole:
            return 0;
        default:
            return QString();
        }
    }
    const AthleteProgress::Cell &cell = m_progress->items[std::size_t(row.item)].cells[column];
    switch (role) {
    case TextRole:
    case TipRole:
        // A score of zero or less is shown as a dash, not as a number.
        return cell.score > 0 ? QString::number(cell.score) : QStringLiteral("–");
    case ChangeRole:
        return AthleteProgress::changeText(cell.change);
    case TrendRole:
        // The sign of the change as a number: +2 gives 1 - 0 = 1, -3 gives 0 - 1 = -1, and zero or
        // a missing change gives 0.
        return cell.change ? (*cell.change > 0) - (*cell.change < 0) : 0;
    case HeadingRole:
        return false;
    default:
        return QString();
    }
}

QVariant ProgressTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_progress || section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount())
            return {};
        const AthleteProgress::Column &column = m_progress->columns[std::size_t(section)];
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
            return AthleteProgress::columnLabel(column);
        case TipRole:
            return column.dated
                ? AthleteProgress::displayDate(column.date)
                : QStringLiteral("Senza data: creata il ") + AthleteProgress::displayDate(column.date);
        case HeadingRole:
            return false;
        default:
            return QString();
        }
    }
    // From here on the header is a vertical one, where `section` is a row of the table, headings
    // included.
    if (section >= rowCount())
        return {};
    const Row &row = m_rows[std::size_t(section)];
    if (row.item < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case TextRole:
        case TipRole:
            return m_progress->areas[std::size_t(row.area)].name;
        case HeadingRole:
            return true;
        default:
            return QString();
        }
    }
    const AthleteProgress::Item &item = m_progress->items[std::size_t(row.item)];
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
    case TipRole:
        return QString::number(item.number) + QStringLiteral(". ") + item.label.toString();
    case PriorityRole:
        return item.latestPriority;
    case HeadingRole:
        return false;
    default:
        return QString();
    }
}

QHash<int, QByteArray> ProgressTableModel::roleNames() const
{
    return { { Qt::DisplayRole, "display" }, { TextRole, "text" }, { ChangeRole, "change" },
        { TrendRole, "trend" }, { HeadingRole, "heading" }, { PriorityRole, "priority" },
        { TipRole, "tip" } };
}

AthleteProgressPageState::AthleteProgressPageState(
    SheetRepository repository, QStringList sheetIds, QString athleteName, QObject *parent)
    : PageRequest(parent)
    , m_repository(repository)
    , m_sheetIds(std::move(sheetIds))
    , m_athleteName(std::move(athleteName))
    , m_table(this)
{ }

QFuture<void> AthleteProgressPageState::load()
{
    // Only this athlete's rows are read, photos left out. The continuation without a context
    // runs on the worker as the read finishes: the sheets are copies no one else holds, and the
    // window thread only takes the result.
    auto work = m_repository.findByIds(m_sheetIds, SheetRepository::Photos::Skip)
                    .then([](const std::vector<SheetPtr> &mine) { return AthleteProgress::compute(mine); });
    return Async::on(this, work).then([this](QFuture<AthleteProgress::Progress> done) {
        // A failed read leaves the page empty: like other reads, it is not reported.
        // (A page closed meanwhile never gets here: the relay is cancelled without a failure.)
        try {
            m_progress = done.result();
        } catch (...) { }
        // The table is reset before `loaded` is emitted, because the listeners then read
        // columnHeaders() and rowHeaders(), which go through the table.
        m_table.setProgress(&m_progress);
        m_loading = false;
        emit loaded();
    });
}

QVariantList AthleteProgressPageState::areas() const
{
    QVariantList list;
    for (const AthleteProgress::Area &area : m_progress.areas) {
        QVariantList segments;
        QVariantList run;
        for (std::size_t c = 0; c < area.means.size(); ++c) {
            // A missing mean closes the current run: means 3, 4, none, 5 give one run with x 0 and
            // 1 and another with x 3. Since x is the column and not the position in the run, the
            // gap keeps its width on the chart.
            if (!area.means[c]) {
                // The run is wrapped in a QVariant because appending a list to a QVariantList adds
                // its elements one by one, which would merge the runs.
                if (!run.isEmpty())
                    segments.append(QVariant(run));
                run.clear();
                continue;
            }
            run.append(
                QVariantMap { { QStringLiteral("x"), double(c) }, { QStringLiteral("y"), *area.means[c] } });
        }
        // The last run has no gap after it to close it.
        if (!run.isEmpty())
            segments.append(QVariant(run));
        list.append(
            QVariantMap { { QStringLiteral("name"), area.name }, { QStringLiteral("segments"), segments } });
    }
    return list;
}

QVariantList AthleteProgressPageState::axisLabels(int maxLabels) const
{
    QVariantList labels;
    const int count = sheetCount();
    if (count == 0)
        return labels;
    // Rounded up so the labels stay within the limit: 10 sheets with `maxLabels` 4 give ceil(2.5)
    // = 3 and labels at 0, 3, 6 and 9. A limit below 1 counts as 1, which also avoids a division
    // by zero.
    const int step = std::max(1, int(std::ceil(double(count) / std::max(1, maxLabels))));
    QStringList used;
    for (int c = 0; c < count; c += step) {
        QString text = AthleteProgress::columnLabel(m_progress.columns[std::size_t(c)]);
        // Two sheets of one day, or two without a date, would give two equal labels; a
        // zero-width space tells them apart.
        while (used.contains(text))
            text += QChar(0x200B);
        used.append(text);
        labels.append(QVariantMap { { QStringLiteral("x"), double(c) }, { QStringLiteral("text"), text } });
    }
    return labels;
}

QVariantList AthleteProgressPageState::columnHeaders() const
{
    QVariantList list;
    // The table counts its columns in `m_progress`, so `c` is also a valid index into the columns
    // there.
    for (int c = 0; c < m_table.columnCount(); ++c) {
        list.append(QVariantMap {
            { QStringLiteral("text"), m_table.headerData(c, Qt::Horizontal, ProgressTableModel::TextRole) },
            { QStringLiteral("tip"), m_table.headerData(c, Qt::Horizontal, ProgressTableModel::TipRole) },
            { QStringLiteral("dated"), m_progress.columns[std::size_t(c)].dated } });
    }
    return list;
}

QVariantList AthleteProgressPageState::rowHeaders() const
{
    QVariantList list;
    for (int r = 0; r < m_table.rowCount(); ++r) {
        // On a heading row the priority is an empty string, from the default case of headerData().
        list.append(QVariantMap {
            { QStringLiteral("text"), m_table.headerData(r, Qt::Vertical, ProgressTableModel::TextRole) },
            { QStringLiteral("heading"),
                m_table.headerData(r, Qt::Vertical, ProgressTableModel::HeadingRole) },
            { QStringLiteral("priority"),
                m_table.headerData(r, Qt::Vertical, ProgressTableModel::PriorityRole) } });
    }
    return list;
}
