#include "snapshots/daily_snapshots.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "snapshots/snapshot_store.h"

DailySnapshots::DailySnapshots(
    AppDatabase &database, const SnapshotStore &store, int firstDelayMs, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_store(store)
    , m_intervalMs(intervalMs)
{
    m_timer.setInterval(firstDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.setInterval(m_intervalMs);
        takeIfDue();
    });
}

void DailySnapshots::start()
{
    m_timer.start();
}

void DailySnapshots::takeIfDue()
{
    // A database that cannot be opened fails the work itself, and says so where the grid
    // would be: only the snapshot's own failure is told here.
    QFuture<QString> taken = m_database.run([&store = m_store](Sqlite::Connection &connection) {
        try {
            store.takeDailyIfDue(connection);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    });
    Async::on(this, taken).then([this](QFuture<QString> done) {
        // A failed future reports itself cancelled too: the work never ran.
        if (done.isCanceled())
            return;
        const QString failure = done.result();
        if (failure.isEmpty() || m_failureShown)
            return;
        m_failureShown = true;
        emit failed(QStringLiteral("Copia di sicurezza giornaliera non riuscita: ") + failure);
    });
}
