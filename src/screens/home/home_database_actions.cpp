#include "screens/home/home_database_actions.h"

#include "screens/home/home_screen.h"

HomeDatabaseActions::HomeDatabaseActions(HomeScreenState &home)
    : m_home(home)
{ }

QFuture<void> HomeDatabaseActions::exportDatabase()
{
    HomeScreenState *home = &m_home;
    return runBackupAction(
        [home] { return home->m_backupService.exportDatabase(); }, QStringLiteral("Database esportato"))
        .then([](bool) {});
}

QFuture<void> HomeDatabaseActions::importDatabase()
{
    HomeScreenState *home = &m_home;
    return runBackupAction(
        [home] { return home->m_backupService.importDatabase(); }, QStringLiteral("Database importato"))
        .then(home, [home](bool imported) { return imported ? home->load() : QtFuture::makeReadyFuture(); })
        .unwrap();
}

QFuture<bool> HomeDatabaseActions::runBackupAction(
    const std::function<QFuture<bool>()> &action, const QString &successMessage)
{
    HomeScreenState *home = &m_home;
    QFuture<bool> started;
    try {
        started = action();
    } catch (...) {
        started = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    return started
        .then(home,
            [home, successMessage](bool done) {
                if (done)
                    emit home->messageRequested(successMessage);
                return done;
            })
        .onFailed(home,
            [home](const std::exception &error) {
                emit home->messageRequested(
                    QStringLiteral("Operazione non riuscita: ") + QString::fromUtf8(error.what()));
                return false;
            })
        .onFailed(home, [home] {
            emit home->messageRequested(QStringLiteral("Operazione non riuscita: errore sconosciuto"));
            return false;
        });
}
