/*
 * Runs the export, import and spreadsheet actions through runBackupAction, which turns each
 * outcome into a screen message and a plain bool. The exports drop that bool, while an import uses
 * it to decide whether the sheets must be loaded again.
 */
#include "screens/home/home_database_actions.h"

#include "platform/async.h"
#include "screens/home/home_screen.h"
#include "services/database_backup_service.h"
#include "services/spreadsheet_export_service.h"

HomeDatabaseActions::HomeDatabaseActions(HomeScreenState &home)
    : m_home(home)
{ }

QFuture<void> HomeDatabaseActions::exportDatabase()
{
    HomeScreenState *home = &m_home;
    return runBackupAction([home] { return home->m_services.backupService.exportDatabase(); },
        QStringLiteral("Database esportato"))
        .then([](bool) {});
}

QFuture<void> HomeDatabaseActions::importDatabase()
{
    HomeScreenState *home = &m_home;
    // The success message appears before the reload starts. Unwrapping makes the returned future
    // last until load() has finished, not just the import.
    return runBackupAction([home] { return home->m_services.backupService.importDatabase(); },
        QStringLiteral("Database importato"))
        // The action's outcome arrives on the screen's thread, and only while the screen lives.
        .then([home](bool imported) { return imported ? home->load() : QtFuture::makeReadyFuture(); })
        .unwrap();
}

QFuture<void> HomeDatabaseActions::exportSpreadsheet()
{
    HomeScreenState *home = &m_home;
    return runBackupAction(
        [home] {
            return SpreadsheetExportService(home->m_services.database, home->m_services.fileDialogs)
                .exportSheets();
        },
        QStringLiteral("Foglio di calcolo esportato"))
        .then([](bool) {});
}

QFuture<bool> HomeDatabaseActions::runBackupAction(
    const std::function<QFuture<bool>()> &action, const QString &successMessage)
{
    HomeScreenState *home = &m_home;
    QFuture<bool> started;
    // An action can throw before it has a future to return. Stored in a failed future, that
    // exception takes the same path as one raised later.
    try {
        started = action();
    } catch (...) {
        started = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    // One continuation takes every outcome: onFailed() after a cancelled QFuture<bool> (the
    // screen closed meanwhile) would read a result that is not there.
    return Async::on(home, started).then([home, successMessage](QFuture<bool> outcome) {
        try {
            // result() rethrows the action's exception here, which is what leads to the handlers
            // below. A plain false raises nothing and shows no message.
            const bool done = outcome.result();
            if (done)
                emit home->messageRequested(successMessage);
            return done;
        } catch (const std::exception &error) {
            emit home->messageRequested(
                QStringLiteral("Operazione non riuscita: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            emit home->messageRequested(QStringLiteral("Operazione non riuscita: errore sconosciuto"));
        }
        // Reached only after a handler: the failure has been told, and callers see false, so a
        // failed import skips the reload.
        return false;
    });
}
