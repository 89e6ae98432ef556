#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DatabaseBackupService;
class HomeScreenState;
class RestorePageState;
class Router;
class SpreadsheetExportService;

// Export and import of the whole database, and the spreadsheet of every sheet, with the
// outcome told in a transient message and the progress of long work shown on the home screen.
// An import is previewed before it writes, and can be undone from its message; the snapshots
// are listed on the restore page.
class DatabaseActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    // An action that takes long enough to notice shows how far it has come.
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    // `sheets` loads the list again after an import.
    DatabaseActions(DatabaseBackupService &backup, SpreadsheetExportService &spreadsheet,
        HomeScreenState &sheets, Router &router, QObject *parent = nullptr);
    ~DatabaseActions() override;

    // The restore page, which must outlive this, and the restore an import's "Annulla" runs.
    void restoreWith(RestorePageState &restore) { m_restore = &restore; }
    // How long the message of an import offers its "Annulla", in milliseconds.
    static constexpr int undoOfferedMs = 10000;

    QFuture<void> exportBackup();
    QFuture<void> importBackup();
    QFuture<void> exportSheets();
    // Runs an action and shows `successMessage` when it returns true (none when it is empty), or
    // "Operazione non riuscita: " and the error when it fails (then the result is false).
    // While the action runs, the progress it reports is followed, and shown once the action
    // has run for half a second or looks set to.
    QFuture<bool> runBackupAction(
        const std::function<QFuture<bool>()> &action, const std::function<QString()> &successMessage);

    bool progressShown() const { return m_progressShown; }
    double progress() const { return m_progress; }

    // Entry points for QML.
    Q_INVOKABLE void exportDatabase() { exportBackup(); }
    Q_INVOKABLE void importDatabase() { importBackup(); }
    Q_INVOKABLE void exportSpreadsheet() { exportSheets(); }
    Q_INVOKABLE void openRestorePage();

signals:
    void progressChanged();

private:
    void followProgress(const QFuture<bool> &action);
    // "Database importato", with "Annulla" when a snapshot was taken before the import.
    void offerUndo();
    void setProgress(double progress, bool shown);

    DatabaseBackupService &m_backup;
    SpreadsheetExportService &m_spreadsheet;
    HomeScreenState &m_sheets;
    Router &m_router;
    RestorePageState *m_restore = nullptr;
    // The latest import's "Annulla", replaced by the next.
    QPointer<QObject> m_undo;
    double m_progress = 0;
    bool m_progressShown = false;
};
