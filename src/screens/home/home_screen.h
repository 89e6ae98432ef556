#pragma once

#include "models/athlete_sheet.h"
#include "models/technician.h"
#include "repositories/sheet_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/home/note_search.h"
#include "screens/home/technician_dialog.h"
#include "screens/page_requests.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "screens/root_settings.h"
#include "services/unsaved_edits.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class PrintService;
class FileDialogs;
class Router;
class SheetLibrary;
class SheetPhotos;
class SquadPageState;

// What the home screen works with; production passes the native services, tests fakes.
struct HomeServices
{
    AppDatabase &database;
    FileDialogs &fileDialogs;
    const Clock &clock;
    // Where the photos of the sheets on show are published for the image provider.
    SheetPhotos &photos;
    PrintService &printer;
    // The sheets whose edits are not stored yet; it outlives every editor.
    UnsavedEdits &unsavedEdits;
    // Every sheet in memory, grouped by athlete; the grid and the picker are views of it.
    SheetLibrary &library;
    // Where pages, dialogs and messages are asked for.
    Router &router;
};

// The home screen's sheets: it loads the library of every sheet, which the grid, the picker
// and the editor share, tells it of each change, and opens the pages that show the sheets.
// Pages and dialogs are asked of the window through the router and continue when it completes
// the request.
class HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Why the list could not be read at start, shown in its place; empty once it is read.
    Q_PROPERTY(QString startFailure READ startFailure NOTIFY loadingChanged)
    Q_PROPERTY(HomeAthleteGridModel *athletes READ athletes CONSTANT)
    // "Nelle note", under the grid.
    Q_PROPERTY(NoteSearchModel *notes READ notes CONSTANT)
    Q_PROPERTY(UnsavedEdits *unsavedEdits READ unsavedEdits CONSTANT)

public:
    HomeScreenState(RootSettings &app, HomeServices services, QObject *parent = nullptr);
    ~HomeScreenState() override;

    bool loading() const { return m_loading; }
    const QString &startFailure() const { return m_startFailure; }
    HomeAthleteGridModel *athletes() { return &m_grid; }
    NoteSearchModel *notes() { return &m_notes; }
    UnsavedEdits *unsavedEdits() const { return &m_services.unsavedEdits; }
    const std::vector<SheetPtr> &sheets() const;
    const std::optional<Technician> &technician() const { return m_technician; }
    // The author of the new sheets of this run.
    void setTechnician(const Technician &technician) { m_technician = technician; }
    RootSettings &app() const { return m_app; }

    QFuture<void> load();
    // Stops loading and shows `failure` where the list would be.
    void failStart(const QString &failure);
    QFuture<void> newSheet();
    QFuture<void> newSheetFor(const SheetPtr &representative);
    // The editor of `sheet`, at the section of that index (from 0).
    QFuture<void> openSheet(const SheetPtr &sheet, int sectionIndex = 0);
    QFuture<void> openAthlete(const AthleteGroup &group);
    // The progress page of the athlete of `sheets`; completes when the page has closed.
    QFuture<void> openProgress(const std::vector<SheetPtr> &sheets);
    QFuture<void> deleteSheets(const std::vector<SheetPtr> &sheets);
    // Offers to bring back the edits that an earlier run could not store, when it left any.
    QFuture<void> offerRecovery();
    static QString isoDate(const LocalDateTime &date);
    // The squad page, which must outlive this, opened by openSquad().
    void squadWith(SquadPageState &squad) { m_squad = &squad; }

    // Entry points for QML.
    Q_INVOKABLE void addSheet() { newSheet(); }
    Q_INVOKABLE void openAthleteAt(int row);
    Q_INVOKABLE void deleteAthleteAt(int row);
    // The sheet of a row of "Nelle note", at the section its words were found in.
    Q_INVOKABLE void openNoteAt(int row);
    Q_INVOKABLE void setDarkMode(bool dark);
    // "Squadra", above the home screen; athletes opened from it open above it.
    Q_INVOKABLE void openSquad();

signals:
    void loadingChanged();

private:
    QFuture<void> appendSaveAndOpen(const SheetPtr &sheet);
    QFuture<void> showPicker(const std::vector<SheetPtr> &sheets);
    // Runs `open` once `sheets` are read whole (at once when they are); nothing when their read
    // fails or stops.
    QFuture<void> onceWhole(const std::vector<SheetPtr> &sheets, std::function<QFuture<void>()> open);
    // Gives the library's summaries the rest of their rows, read whole.
    void completeSummaries(std::vector<SheetPtr> wholeSheets);
    QFuture<void> restoreRecovered(const std::vector<AthleteSheet> &sheets);
    // Stores a sheet that the editor changed; a failure is told once per run of failures.
    QFuture<void> saveEdited(const SheetPtr &sheet);

    RootSettings &m_app;
    HomeServices m_services;
    Router &m_router;
    SheetRepository m_repository;
    bool m_loading = true;
    bool m_recoveryOffered = false;
    // The latest load, finished once every sheet is read whole.
    QFuture<void> m_wholeLoad = QtFuture::makeReadyFuture();
    QString m_startFailure;
    std::optional<Technician> m_technician;
    HomeAthleteGridModel m_grid;
    NoteSearchModel m_notes;
    bool m_saveFailureShown = false;
    SquadPageState *m_squad = nullptr;
};
