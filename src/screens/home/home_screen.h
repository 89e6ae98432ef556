#pragma once

#include "models/athlete_sheet.h"
#include "models/technician.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/home/home_branding_actions.h"
#include "screens/home/home_database_actions.h"
#include "screens/home/home_technician_actions.h"
#include "screens/home/technician_dialog.h"
#include "screens/page_requests.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "screens/root_settings.h"
#include "services/unsaved_edits.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class PrintService;
class DatabaseBackupService;
class FileDialogs;
class SheetLibrary;
class SheetPhotos;

// What the home screen works with; production passes the native services, tests fakes.
struct HomeServices
{
    AppDatabase &database;
    FileDialogs &fileDialogs;
    const Clock &clock;
    DatabaseBackupService &backupService;
    // Where the photos of the sheets on show are published for the image provider.
    SheetPhotos &photos;
    PrintService &printer;
    // The sheets whose edits are not stored yet; it outlives every editor.
    UnsavedEdits &unsavedEdits;
    // Every sheet in memory, grouped by athlete; the grid and the picker are views of it.
    SheetLibrary &library;
};

// The home screen's state: it loads the library of every sheet, which the grid, the picker
// and the editor share, and tells it of each change. Pages and dialogs are asked of the QML layer through
// the *Requested signals and continue when it completes the request.
class HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Why the list could not be read at start, shown in its place; empty once it is read.
    Q_PROPERTY(QString startFailure READ startFailure NOTIFY loadingChanged)
    Q_PROPERTY(HomeAthleteGridModel *athletes READ athletes CONSTANT)
    // A backup action that takes long enough to notice shows how far it has come.
    Q_PROPERTY(bool backupProgressShown READ backupProgressShown NOTIFY backupProgressChanged)
    Q_PROPERTY(double backupProgress READ backupProgress NOTIFY backupProgressChanged)
    Q_PROPERTY(UnsavedEdits *unsavedEdits READ unsavedEdits CONSTANT)

public:
    HomeScreenState(RootSettings &app, HomeServices services, QObject *parent = nullptr);
    ~HomeScreenState() override;

    bool loading() const { return m_loading; }
    const QString &startFailure() const { return m_startFailure; }
    HomeAthleteGridModel *athletes() { return &m_grid; }
    bool backupProgressShown() const { return m_databaseActions.progressShown(); }
    double backupProgress() const { return m_databaseActions.progress(); }
    UnsavedEdits *unsavedEdits() const { return &m_services.unsavedEdits; }
    const std::vector<SheetPtr> &sheets() const;
    const std::optional<Technician> &technician() const { return m_technician; }
    RootSettings &app() const { return m_app; }

    QFuture<void> load();
    QFuture<void> newSheet();
    QFuture<void> newSheetFor(const SheetPtr &representative);
    QFuture<void> openSheet(const SheetPtr &sheet);
    QFuture<void> openAthlete(const AthleteGroup &group);
    // The progress page of the athlete of `sheets`; completes when the page has closed.
    QFuture<void> openProgress(const std::vector<SheetPtr> &sheets);
    QFuture<void> deleteSheets(const std::vector<SheetPtr> &sheets);
    // Offers to bring back the edits that an earlier run could not store, when it left any.
    QFuture<void> offerRecovery();
    static QString isoDate(const LocalDateTime &date);

    HomeTechnicianActions &technicianActions() { return m_technicianActions; }
    HomeBrandingActions &brandingActions() { return m_brandingActions; }
    HomeDatabaseActions &databaseActions() { return m_databaseActions; }

    // Entry points for QML.
    Q_INVOKABLE void initialize();
    Q_INVOKABLE void addSheet() { newSheet(); }
    Q_INVOKABLE void openAthleteAt(int row);
    Q_INVOKABLE void deleteAthleteAt(int row);
    Q_INVOKABLE void editOrganization();
    Q_INVOKABLE void pickLogo();
    Q_INVOKABLE void importDatabase();
    Q_INVOKABLE void exportDatabase();
    Q_INVOKABLE void exportSpreadsheet();
    Q_INVOKABLE void setDarkMode(bool dark);

signals:
    void loadingChanged();
    void backupProgressChanged();
    void editorRequested(SheetEditorState *editor);
    void pickerRequested(AthleteSheetPickerState *picker);
    void progressRequested(AthleteProgressPageState *progress);
    void confirmationRequested(ConfirmationRequest *request);
    void technicianRequested(TechnicianDialogState *dialog);
    void organizationRequested(TextInputRequest *request);
    void closeTopPageRequested();
    void messageRequested(const QString &text);

private:
    friend class HomeTechnicianActions;
    friend class HomeBrandingActions;
    friend class HomeDatabaseActions;

    void setTechnician(const Technician &technician) { m_technician = technician; }
    // Stops loading and shows `failure` where the list would be.
    void failStart(const QString &failure);
    QFuture<void> appendSaveAndOpen(const SheetPtr &sheet);
    QFuture<void> restoreRecovered(const std::vector<AthleteSheet> &sheets);
    // Stores a sheet that the editor changed; a failure is told once per run of failures.
    QFuture<void> saveEdited(const SheetPtr &sheet);

    RootSettings &m_app;
    HomeServices m_services;
    SheetRepository m_repository;
    TechnicianRepository m_technicianRepository;
    bool m_loading = true;
    QString m_startFailure;
    std::optional<Technician> m_technician;
    HomeAthleteGridModel m_grid;
    int m_pagesOpen = 0;
    bool m_saveFailureShown = false;
    HomeTechnicianActions m_technicianActions;
    HomeBrandingActions m_brandingActions;
    HomeDatabaseActions m_databaseActions;
};
