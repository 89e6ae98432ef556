#pragma once

#include "library/sheet_library.h"
#include "models/athlete_sheet.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace HomeAthleteGrid {

// Groups by athlete key, keeps the groups whose representative's lower-cased display
// name contains the trimmed, lower-cased query, and sorts them by surname then first name,
// athletes of one name in the order they first appear.
std::vector<AthleteGroup> visibleAthletes(const std::vector<SheetPtr> &sheets, const QString &query);

// The whole part of width / 230, kept within 1 to 6.
int columnCount(double width);

// "1 scheda", "4 schede".
QString sheetCountText(int count);

} // namespace HomeAthleteGrid

// The athlete cards of the home grid: the library's athletes that match the search text. A
// change of one athlete moves, inserts, removes or refreshes that athlete's card alone; only a
// new search text or a reload of the library resets the list.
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

    explicit HomeAthleteGridModel(SheetLibrary &library, QObject *parent = nullptr);

    QString query() const { return m_query; }
    // Every change of the search text filters the library again at once.
    void setQuery(const QString &query);
    // The trimmed search text is not empty.
    bool searching() const;
    int count() const { return int(m_rows.size()); }
    const AthleteGroup &group(int row) const { return *m_rows.at(std::size_t(row)); }

    Q_INVOKABLE static int columnCount(double width) { return HomeAthleteGrid::columnCount(width); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();
    void countChanged();

private:
    void rebuild();
    bool matches(const AthleteGroup &athlete) const;
    void insert(const AthletePtr &athlete);
    void update(const AthletePtr &athlete);
    void remove(const AthletePtr &athlete);
    // Where `athlete` goes among the rows, leaving out the row `skip`.
    int placeFor(const AthletePtr &athlete, int skip) const;

    SheetLibrary &m_library;
    QString m_query;
    // The normalized search text that the rows match.
    QString m_filter;
    std::vector<AthletePtr> m_rows;
};
