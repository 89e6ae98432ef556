#pragma once

#include "models/athlete_progress.h"
#include "repositories/sheet_repository.h"
#include "screens/page_requests.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The items by sheet: a heading row per area (showing the area's mean on each sheet)
// followed by the area's items; one column per sheet in date order. The header rows
// and columns are read through headerData with the same roles as the cells.
class ProgressTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the progress page")

public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        ChangeRole, // "▲2", "▼1" or ""
        TrendRole, // 1 up, -1 down, 0 none
        HeadingRole, // an area's row
        PriorityRole, // the item's latest priority (row headers)
        TipRole, // the whole text, for a cut label
    };

    explicit ProgressTableModel(QObject *parent = nullptr);

    void setProgress(const AthleteProgress::Progress *progress);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        int area; // 0..2
        int item; // into progress items; -1 for the area's heading
    };
    const AthleteProgress::Progress *m_progress = nullptr;
    std::vector<Row> m_rows;
};

// The "Andamento" page of one athlete: the sheets are read again from the database and
// their progress worked out on the database worker, so the page never blocks the window.
class AthleteProgressPageState : public PageRequest
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString athleteName READ athleteName CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loaded)
    Q_PROPERTY(int sheetCount READ sheetCount NOTIFY loaded)
    Q_PROPERTY(QVariantList areas READ areas NOTIFY loaded)
    Q_PROPERTY(QVariantList columnHeaders READ columnHeaders NOTIFY loaded)
    Q_PROPERTY(QVariantList rowHeaders READ rowHeaders NOTIFY loaded)
    Q_PROPERTY(ProgressTableModel *table READ table CONSTANT)

public:
    AthleteProgressPageState(
        SheetRepository repository, QStringList sheetIds, QString athleteName, QObject *parent = nullptr);

    QString athleteName() const { return m_athleteName; }
    bool loading() const { return m_loading; }
    int sheetCount() const { return int(m_progress.columns.size()); }
    const AthleteProgress::Progress &progress() const { return m_progress; }
    ProgressTableModel *table() { return &m_table; }

    // Per area: { name, segments: runs of consecutive sheets with a mean, each a list of
    // { x: column, y: mean } }. A sheet without a mean breaks the line.
    QVariantList areas() const;
    // The table's date row: { text, tip, dated } per sheet.
    QVariantList columnHeaders() const;
    // The table's item column: { text, heading, priority } per row of the table.
    QVariantList rowHeaders() const;
    // The dates to write under the charts' axis: { x, text }, thinned so that at most
    // `maxLabels` are shown; texts are made distinct, which the chart's axis requires.
    Q_INVOKABLE QVariantList axisLabels(int maxLabels) const;

    // Reads the sheets and works out their progress; completes once the page shows it.
    QFuture<void> load();

signals:
    void loaded();

private:
    SheetRepository m_repository;
    QStringList m_sheetIds;
    QString m_athleteName;
    bool m_loading = true;
    AthleteProgress::Progress m_progress;
    ProgressTableModel m_table;
};

namespace AthleteProgress {
// A mean with one decimal and the Italian decimal comma: "3,5".
QString displayMean(double mean);
} // namespace AthleteProgress
