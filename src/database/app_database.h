#pragma once

#include "database/database_recovery.h"
#include "database/sqlite.h"
#include "platform/thread_handover.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

// The one database connection of the process. It lives on one worker thread; every
// operation is a closure posted there and run whole, in the order issued, so a
// transaction is never interleaved with another statement. The file is opened by the
// first operation; operations issued while that opening is under way share its outcome.
class AppDatabase : public QObject
{
    Q_OBJECT

public:
    using PathResolver = std::function<QString()>;

    // `resolvePath` runs on the worker when the connection is opened; it returns the
    // database file's path or throws.
    explicit AppDatabase(PathResolver resolvePath, QObject *parent = nullptr);
    ~AppDatabase() override;

    // The instance the application uses: the file in the per-user data folder.
    static AppDatabase &instance();

    // Completes once the connection is open, or fails with the opening's error.
    QFuture<void> connection();
    // Completes when the file can be written, or fails with the reason it cannot (read-only,
    // in a folder that cannot be written, locked by another program). The file is left as it is.
    QFuture<void> checkWritable();

    // Blocks until every operation issued so far, and every one those issue in turn, has
    // run. The process calls it on its way out, so that work handed to the database ends
    // whole rather than being cut off by the exit. Not to be called on the worker.
    void waitForIdle();

    // The file the connection opened last; empty until the first opening has succeeded.
    // Callable from any thread.
    QString filePath() const;
    // Runs PRAGMA quick_check on the open database; when it fails, closes the connection and
    // moves the file aside (see DatabaseRecovery), so that the next operation starts a new one.
    // Completes with what was set aside, none when the database is sound.
    QFuture<std::optional<DatabaseRecovery::SetAside>> checkEveryPage();
    // The damaged file the first opening, or checkEveryPage(), found and moved aside; none when
    // the file was sound. Callable from any thread.
    std::optional<DatabaseRecovery::SetAside> setAsideAtStart() const;

    // Runs `work(connection)` on the worker; the future carries its result or exception.
    template<typename F> auto run(F work) -> QFuture<std::invoke_result_t<F, Sqlite::Connection &>>
    {
        using R = std::invoke_result_t<F, Sqlite::Connection &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([this, promise, work = std::move(work)](quint64 sequence) mutable {
            try {
                Sqlite::Connection &connection = openedConnection(sequence);
                struct ResetAfterUse
                {
                    Sqlite::Connection &connection;
                    ~ResetAfterUse() { connection.resetCachedStatements(); }
                } resetAfterUse { connection };
                if constexpr (std::is_void_v<R>) {
                    work(connection);
                } else {
                    promise->addResult(work(connection));
                }
            } catch (const Sqlite::Error &error) {
                giveUpConnectionAfter(error);
                promise->setException(std::current_exception());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            HandOver::finish(*promise);
        });
        return future;
    }

private:
    void post(std::function<void(quint64)> task);
    Sqlite::Connection &openedConnection(quint64 sequence);
    void giveUpConnectionAfter(const Sqlite::Error &error);
    // Moves the damaged file aside and remembers it; false when it cannot be moved.
    bool setAside(const QString &path, const QString &reason);

    PathResolver m_resolvePath;
    QThread m_thread;
    HandOver::QueueReceiver *m_worker = nullptr;
    std::atomic<quint64> m_issued { 0 };
    // Worker-thread state.
    std::unique_ptr<Sqlite::Connection> m_connection;
    quint64 m_failedUpTo = 0;
    std::exception_ptr m_openFailure;
    bool m_startChecked = false;
    mutable std::mutex m_pathMutex;
    QString m_path;
    std::optional<DatabaseRecovery::SetAside> m_setAside;
};
