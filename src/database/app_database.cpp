#include "database/app_database.h"

#include "database/database_path_native.h"
#include "database/schema.h"

#include <QSemaphore>
#include <sqlite3.h>

AppDatabase::AppDatabase(PathResolver resolvePath, QObject *parent)
    : QObject(parent)
    , m_resolvePath(std::move(resolvePath))
{
    sqlite3_initialize();
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    // Let the queued operations finish, then close the connection on its own thread.
    waitForIdle();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_connection.reset(); }, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

AppDatabase &AppDatabase::instance()
{
    // Never destroyed: the connection stays open until the process ends.
    static AppDatabase *database = new AppDatabase([] {
        return DatabasePath::resolveDatabasePath(
            DatabasePath::supportDirectory(), DatabasePath::legacyDatabaseFolder());
    });
    return *database;
}

QFuture<void> AppDatabase::connection()
{
    return run([](Sqlite::Connection &) {});
}

void AppDatabase::waitForIdle()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    quint64 issued = 0;
    do {
        issued = m_issued.load();
        QSemaphore done;
        QMetaObject::invokeMethod(
            m_worker, [&done] { done.release(); }, Qt::QueuedConnection);
        done.acquire();
    } while (issued != m_issued.load());
}

void AppDatabase::post(std::function<void(quint64)> task)
{
    const quint64 sequence = ++m_issued;
    QMetaObject::invokeMethod(
        m_worker, [task = std::move(task), sequence] { task(sequence); }, Qt::QueuedConnection);
}

Sqlite::Connection &AppDatabase::openedConnection(quint64 sequence)
{
    if (m_connection)
        return *m_connection;
    // Operations issued before a failed opening ended share its error; later ones try again.
    if (sequence <= m_failedUpTo)
        std::rethrow_exception(m_openFailure);
    try {
        m_connection = Schema::openDatabase(m_resolvePath());
    } catch (...) {
        m_failedUpTo = m_issued.load();
        m_openFailure = std::current_exception();
        throw;
    }
    return *m_connection;
}
