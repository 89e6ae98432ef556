#pragma once

#include "models/athlete_sheet.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The sheets that share one athlete key, in the home list's order. The first one is
// the representative: it gives the athlete's name, photo and club.
struct AthleteGroup
{
    std::vector<SheetPtr> sheets;
    const AthleteSheet &representative() const { return *sheets.front(); }
};

namespace HomeAthleteGrid {

// Groups by athlete key, keeps the groups whose representative's lower-cased display
// name contains the trimmed, lower-cased query, and sorts them by surname then first name.
std::vector<AthleteGroup> visibleAthletes(const std::vector<SheetPtr> &sheets, const QString &query);

// Trimmed, lower-cased surnames compared by UTF-16 code units, then first names likewise.
int compareAthletesBySurname(const AthleteSheet &a, const AthleteSheet &b);

// The whole part of width / 230, kept within 1 to 6.
int columnCount(double width);

// "1 scheda", "4 schede".
QString sheetCountText(int count);

} // namespace HomeAthleteGrid

class HomeScreenState;

// The athlete cards of the home grid: the visible athletes for the search text.
class HomeAthleteGridModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { DisplayNameRole = Qt::UserRole + 1, CountTextRole, ClubRole, PhotoRole };

    explicit HomeAthleteGridModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    // Every change of the search text rebuilds the list at once.
    void setQuery(const QString &query);
    // The trimmed search text is not empty.
    bool searching() const;
    int count() const { return int(m_groups.size()); }

    // `groups` are those visibleAthletes() made of `sheets` for `query`, perhaps off the
    // window's thread for a long list; they are made again if the search changed since.
    void setSheets(
        const std::vector<SheetPtr> &sheets, std::vector<AthleteGroup> groups, const QString &query);
    const AthleteGroup &group(int row) const { return m_groups.at(std::size_t(row)); }

    Q_INVOKABLE static int columnCount(double width) { return HomeAthleteGrid::columnCount(width); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();
    void countChanged();

private:
    void rebuild();
    void reset(std::vector<AthleteGroup> groups);

    std::vector<SheetPtr> m_sheets;
    QString m_query;
    std::vector<AthleteGroup> m_groups;
};
