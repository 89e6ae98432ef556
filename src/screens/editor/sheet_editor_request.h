#pragma once

#include "models/athlete_sheet.h"
#include "screens/page_requests.h"

#include <QtQml/qqmlregistration.h>

// The editor page of one sheet. The page edits the very sheet object of the home list;
// save() asks the home screen to store it (the home screen also stores it on closing).
class SheetEditorRequest : public PageRequest
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the home screen")
    Q_PROPERTY(QString displayName READ displayName NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetId READ sheetId CONSTANT)
    Q_PROPERTY(QString brandingTitle READ brandingTitle CONSTANT)

public:
    SheetEditorRequest(SheetPtr sheet, QString brandingTitle, QObject *parent = nullptr);

    const SheetPtr &sheet() const { return m_sheet; }
    QString displayName() const { return m_sheet->displayName(); }
    QString sheetId() const { return m_sheet->id(); }
    QString brandingTitle() const { return m_brandingTitle; }

    Q_INVOKABLE void save() { emit saveRequested(); }

signals:
    void sheetChanged();
    void saveRequested();

private:
    SheetPtr m_sheet;
    QString m_brandingTitle;
};
