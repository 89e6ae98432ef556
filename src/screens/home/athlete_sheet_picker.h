#pragma once

#include "models/athlete_sheet.h"
#include "screens/page_requests.h"

#include <QVariantList>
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

// The page that lists one athlete's sheets by year. It shows the fixed list it was
// opened with; every action goes back to the home screen.
class AthleteSheetPickerState : public PageRequest
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList years READ years NOTIFY changed)

public:
    explicit AthleteSheetPickerState(std::vector<SheetPtr> sheets, QObject *parent = nullptr);

    QString title() const;
    // [{ year, key, sheets: [{ index, date, author, season, imported }] }], newest first.
    QVariantList years() const;
    const std::vector<SheetPtr> &sheets() const { return m_sheets; }

    Q_INVOKABLE static int columnCount(double width) { return AthleteSheetPicker::columnCount(width); }
    Q_INVOKABLE void openSheet(int index);
    Q_INVOKABLE void deleteSheet(int index);
    Q_INVOKABLE void newSheet();
    // The sheets may have been edited: show their current dates and seasons.
    void refresh() { emit changed(); }

signals:
    void changed();
    void openSheetRequested(const SheetPtr &sheet);
    void deleteSheetRequested(const SheetPtr &sheet);
    void newSheetRequested();

private:
    std::vector<SheetPtr> m_sheets;
};
