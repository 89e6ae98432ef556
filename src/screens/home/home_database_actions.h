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
    // While the action runs, the progress it reports is followed, and shown once the action
    // has run for half a second or looks set to.
    QFuture<bool> runBackupAction(
        const std::function<QFuture<bool>()> &action, const QString &successMessage);

    bool progressShown() const { return m_progressShown; }
    double progress() const { return m_progress; }

private:
    void followProgress(const QFuture<bool> &action);
    void setProgress(double progress, bool shown);

    HomeScreenState &m_home;
    double m_progress = 0;
    bool m_progressShown = false;
};
