#include "database/app_database.h"

#include "database/database_path_native.h"
#include "database/database_recovery.h"
#include "database/schema.h"
#include "platform/thread_handover.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <sqlite3.h>

AppDatabase::AppDatabase(PathResolver resolvePath, QObject *parent)
    : QObject(parent)
    , m_resolvePath(std::move(resolvePath))
{
    sqlite3_initialize();
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker = new HandOver::QueueReceiver;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Wait for the worker to be up: its event loop is set up on its own thread, and handing it
    // work is ordered after that by Qt's own locks, which a ThreadSanitizer build cannot see.
    QSemaphore up;
    connect(
        &m_thread, &QThread::started, &m_thread,
        [&up] {
            HandOver::sent(&up);
            up.release();
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    m_thread.start();
    up.acquire();
    HandOver::received(&up);
}

AppDatabase::~AppDatabase()
{
    // Let the queued operations finish, then close the connection on its own thread.
    waitForIdle();
    m_worker->post([this] {
        m_connection.reset();
        HandOver::sent(&m_connection);
    });
    m_thread.quit();
    m_thread.wait();
    HandOver::received(&m_connection);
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

QString AppDatabase::filePath() const
{
    const std::lock_guard lock(m_pathMutex);
    return m_path;
}

bool AppDatabase::setAside(const QString &path, const QString &reason)
{
    std::optional<DatabaseRecovery::SetAside> moved = DatabaseRecovery::setAside(path, reason);
    if (!moved)
        return false;
    const std::lock_guard lock(m_pathMutex);
    m_setAside = std::move(moved);
    return true;
}

std::optional<DatabaseRecovery::SetAside> AppDatabase::setAsideAtStart() const
{
    const std::lock_guard lock(m_pathMutex);
    return m_setAside;
}

QFuture<std::optional<DatabaseRecovery::SetAside>> AppDatabase::checkEveryPage()
{
    auto promise = std::make_shared<QPromise<std::optional<DatabaseRecovery::SetAside>>>();
    QFuture<std::optional<DatabaseRecovery::SetAside>> future = promise->future();
    promise->start();
    post([this, promise](quint64 sequence) {
        try {
            Sqlite::Connection &connection = openedConnection(sequence);
            std::optional<DatabaseRecovery::SetAside> setAside;
            if (const std::optional<QString> fault = DatabaseRecovery::quickCheckFault(connection)) {
                const QString path = connection.path();
                // Closed first: the next operation opens a new file at the path.
                m_connection.reset();
                if (this->setAside(path, *fault))
                    setAside = setAsideAtStart();
            }
            promise->addResult(setAside);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        HandOver::finish(*promise);
    });
    return future;
}

QFuture<void> AppDatabase::checkWritable()
{
    return run([](Sqlite::Connection &connection) {
        // A write begun and rolled back, as far as every save goes before its first change: the
        // file's lock taken, the journal beside it created and the first page written there.
        Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Immediate);
        connection.setUserVersion(connection.userVersion());
    });
}

void AppDatabase::waitForIdle()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    quint64 issued = 0;
    do {
        issued = m_issued.load();
        QSemaphore done;
        m_worker->post([&done] {
            HandOver::sent(&done);
            done.release();
        });
        done.acquire();
        HandOver::received(&done);
    } while (issued != m_issued.load());
}

void AppDatabase::post(std::function<void(quint64)> task)
{
    const quint64 sequence = ++m_issued;
    m_worker->post([task = std::move(task), sequence] { task(sequence); });
}

Sqlite::Connection &AppDatabase::openedConnection(quint64 sequence)
{
    if (m_connection)
        return *m_connection;
    // Operations issued before a failed opening ended share its error; later ones try again.
    if (sequence <= m_failedUpTo)
        std::rethrow_exception(m_openFailure);
    try {
        const QString path = m_resolvePath();
        // Once, at the first opening: a damaged file is not opened over, but kept aside.
        const bool first = !m_startChecked;
        m_startChecked = true;
        if (first) {
            if (const std::optional<QString> fault = DatabaseRecovery::firstFault(path))
                setAside(path, *fault);
        }
        try {
            m_connection = Schema::openDatabase(path);
        } catch (const Sqlite::Error &error) {
            // Damage the first look missed, met by the opening's own reads (an older schema's
            // upgrade reads every sheet).
            if (!first || !DatabaseRecovery::isDamage(error.code())
                || !setAside(path, QString::fromUtf8(error.what())))
                throw;
            m_connection = Schema::openDatabase(path);
        }
        const std::lock_guard lock(m_pathMutex);
        m_path = m_connection->path();
    } catch (...) {
        m_failedUpTo = m_issued.load();
        m_openFailure = std::current_exception();
        throw;
    }
    return *m_connection;
}

// A connection that cannot write to the file at its path any more is closed, so that the
// next operation opens the path afresh. A file that was read-only when it was opened stays
// read-only to its connection even once it becomes writable again; a file that was deleted
// (its folder removed) is written to no more. The deleted file's content is still readable
// through the connection: it is copied to the path first, so the sheets stored there live on.
void AppDatabase::giveUpConnectionAfter(const Sqlite::Error &error)
{
    if (!m_connection)
        return;
    if (error.code() == SQLITE_READONLY_DBMOVED) {
        const QString path = m_connection->path();
        try {
            if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
                return;
            // A file back at the path (the folder restored) is the user's; it is opened as it is.
            if (!QFileInfo::exists(path))
                m_connection->copyTo(path);
        } catch (const Sqlite::Error &) {
            // The connection still holds the only copy: it stays, and the next failure tries again.
            return;
        }
        m_connection.reset();
    } else if ((error.code() & 0xff) == SQLITE_READONLY && m_connection->isReadOnly()) {
        m_connection.reset();
    }
}
