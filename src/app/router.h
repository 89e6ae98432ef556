#pragma once

#include "screens/editor/sheet_editor_state.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/import_preview_request.h"
#include "screens/home/technician_dialog.h"
#include "screens/page_requests.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "screens/restore/restore_page_state.h"
#include "screens/squad/squad_page_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How the screens' C++ state asks the window for pages, dialogs and messages: each request is a
// signal that the window's stack of pages answers (see the page requests). It also counts the
// pages open above the home screen.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    explicit Router(QObject *parent = nullptr);
    ~Router() override;

    int pagesOpen() const { return m_pagesOpen; }
    void pageOpened() { ++m_pagesOpen; }
    void pageClosed() { --m_pagesOpen; }

signals:
    void editorRequested(SheetEditorState *editor);
    void pickerRequested(AthleteSheetPickerState *picker);
    void progressRequested(AthleteProgressPageState *progress);
    void confirmationRequested(ConfirmationRequest *request);
    void technicianRequested(TechnicianDialogState *dialog);
    void organizationRequested(TextInputRequest *request);
    void closeTopPageRequested();
    void messageRequested(const QString &text);
    // A message with an action the coach may take while it shows.
    void actionMessageRequested(const QString &text, const QString &actionLabel, MessageAction *action);
    void importPreviewRequested(ImportPreviewRequest *preview);
    void restoreRequested(RestorePageState *restore);
    void squadRequested(SquadPageState *squad);

private:
    int m_pagesOpen = 0;
};
