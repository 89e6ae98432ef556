#pragma once

#include "models/athlete_sheet.h"
#include "screens/page_requests.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The sheets of one calendar year of an athlete, newest first.
struct YearGroup
{
    int year;
    std::vector<SheetPtr> sheets;
};

namespace AthleteSheetPicker {

// Years newest first; inside a year, sheets by sheet date newest first.
std::vector<YearGroup> sheetsByYear(const std::vector<SheetPtr> &sheets);

// The whole part of width / 210, kept within 1 to 6.
int columnCount(double width);

// Day/month/year with two-digit day and month: 05/03/2025.
QString displayDate(const LocalDateTime &dateTime);

} // namespace AthleteSheetPicker

// The cards of one year of the picker, newest first. Each row knows its sheet's place
// in the picker's list, which is how a card names its sheet to the picker's actions.
class SheetCardListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sheet picker")

public:
    enum Role { SheetIndexRole = Qt::UserRole + 1, DateRole, AuthorRole, SeasonRole, ImportedRole };

    struct Card
    {
        int sheetIndex;
        SheetPtr sheet;
    };

    explicit SheetCardListModel(std::vector<Card> cards, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Texts are read from the sheet on every call: an edited sheet shows its current values.
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Its cards are these sheets, in this order.
    bool holds(const std::vector<SheetPtr> &sheets) const;
    // Every card shows its sheet's current texts.
    void refresh();

private:
    std::vector<Card> m_cards;
};

// The year sections of the picker, newest first, each with its grid's key and its cards.
class SheetYearListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sheet picker")

public:
    enum Role { YearRole = Qt::UserRole + 1, GridKeyRole, SheetsRole };

    explicit SheetYearListModel(QObject *parent = nullptr);

    // Groups again: a date changed in the editor can move a sheet to another year. When every
    // card keeps its place the cards are refreshed in place, with no reset.
    void setSheets(const std::vector<SheetPtr> &sheets);
    SheetCardListModel *cards(int row) const { return m_years.at(std::size_t(row)).cards; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Year
    {
        int year;
        SheetCardListModel *cards;
    };
    std::vector<Year> m_years;
};

// The page that lists one athlete's sheets by year. It shows the fixed list it was
// opened with; every action goes back to the home screen.
class AthleteSheetPickerState : public PageRequest
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(SheetYearListModel *years READ years CONSTANT)
    Q_PROPERTY(bool canShowProgress READ canShowProgress CONSTANT)

public:
    explicit AthleteSheetPickerState(std::vector<SheetPtr> sheets, QObject *parent = nullptr);

    QString title() const;
    SheetYearListModel *years() const { return m_years; }
    const std::vector<SheetPtr> &sheets() const { return m_sheets; }

    Q_INVOKABLE static int columnCount(double width) { return AthleteSheetPicker::columnCount(width); }
    // `index` is a card's sheetIndex: the sheet's place in the list the page was opened with.
    Q_INVOKABLE void openSheet(int index);
    Q_INVOKABLE void deleteSheet(int index);
    Q_INVOKABLE void newSheet();
    // Progress needs at least two sheets to compare.
    bool canShowProgress() const { return m_sheets.size() >= 2; }
    Q_INVOKABLE void showProgress();
    // The sheets may have been edited: show their current dates and seasons.
    void refresh();
    // Refreshes when `sheet` is one of the page's sheets.
    void sheetChanged(const SheetPtr &sheet);

signals:
    void changed();
    void openSheetRequested(const SheetPtr &sheet);
    void deleteSheetRequested(const SheetPtr &sheet);
    void newSheetRequested();
    void progressRequested();

private:
    std::vector<SheetPtr> m_sheets;
    SheetYearListModel *m_years;
};
