#pragma once

#include <QFuture>
#include <QString>
#include <functional>

class HomeScreenState;

// Export and import of the whole database, with the outcome told in a transient message.
class HomeDatabaseActions
{
public:
    explicit HomeDatabaseActions(HomeScreenState &home);
    QFuture<void> exportDatabase();
    QFuture<void> importDatabase();
    // Every sheet as a spreadsheet, told like a backup action.
    QFuture<void> exportSpreadsheet();
    // Runs a backup action and shows `successMessage` when it returns true, or
    // "Operazione non riuscita: " and the error when it fails (then the result is false).
    QFuture<bool> runBackupAction(
        const std::function<QFuture<bool>()> &action, const QString &successMessage);

private:
    HomeScreenState &m_home;
};
