#pragma once

#include "platform/thread_handover.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <exception>
#include <memory>
#include <type_traits>

namespace Async {

namespace Detail {

// Finishes `target` the way `source` finished: with its result, its exception or cancelled.
template<typename T> void forward(const QFuture<T> &source, QPromise<T> &target)
{
    // A future that failed reports itself cancelled too; waiting on it rethrows the failure.
    if (source.isCanceled()) {
        try {
            QFuture<T>(source).waitForFinished();
            target.future().cancel();
        } catch (...) {
            target.setException(std::current_exception());
        }
    } else if constexpr (!std::is_void_v<T>) {
        target.addResult(source.result());
    }
    target.finish();
}

} // namespace Detail

// `future`, finishing on the thread of `context` and only while `context` lives: when
// `context` is destroyed first, the returned future is cancelled, so the continuations
// chained on it (with the context-free then() and onFailed(), which then run on that
// thread) are skipped.
//
// Qt 6.4's own then(context, ...) is no substitute: a continuation whose context is gone by
// the time the future finishes trips an assertion in a debug build, and screens are closed
// with operations still pending (a prompt left open, a save on its way to the database).
// Beware Qt 6.4's onFailed() after a cancelled future of a non-void type: it reads the result
// that is not there. Such a chain takes its failures in a then() given the QFuture itself.
//
// Call on the thread of `context`.
template<typename T> QFuture<T> on(QObject *context, const QFuture<T> &future)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    if (future.isFinished())
        return future;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> relayed = promise->future();
    // The watcher dies with the context, and the promise with the watcher's connection:
    // an unfinished QPromise cancels its future when destroyed.
    auto *watcher = new HandOver::FutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise] {
        watcher->deleteLater();
        Detail::forward(watcher->future(), *promise);
    });
    watcher->setFuture(future);
    return relayed;
}

// `work()` on the global thread pool, as a future. Unlike QtConcurrent::run, which wraps every
// exception that is not a QException, the future fails with the very exception thrown, so its
// message reaches the user unchanged. The app waits for the pool before it quits.
template<typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    HandOver::startOnPool([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        HandOver::finish(*promise);
    });
    return future;
}

} // namespace Async
