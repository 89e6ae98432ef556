#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <utility>

// Work handed from one thread to another through Qt (an event posted to a worker, a job queued
// on the thread pool, a future finished on another thread) is ordered by locks taken inside
// Qt's own libraries. A ThreadSanitizer build sees only the code compiled with it, so it would
// take every such hand-over for a data race. The calls below tell it about the ordering that Qt
// provides: everything a thread did before `sent(channel)` happens before everything another
// thread does after `received(channel)`.
//
// A channel stands for one of Qt's queues: a thread's event queue (the QThread's address), the
// thread pool's queue, and the finishing of futures. A receiver is ordered after everything
// sent on the channel before it took its job, as Qt's lock on that queue orders it. The
// futures' channel is one for all futures, so it is coarser than Qt's lock in each future:
// it cannot hide a race between a job and the code that handed it over or takes its result.
//
// Outside a ThreadSanitizer build these calls are nothing.

#if defined(__SANITIZE_THREAD__)
#define VELMORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELMORA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOver {

inline void sent([[maybe_unused]] const void *channel)
{
#ifdef VELMORA_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(channel));
#endif
}

inline void received([[maybe_unused]] const void *channel)
{
#ifdef VELMORA_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(channel));
#endif
}

// The channel of futures finished on another thread: sent just before a promise is finished,
// received where its outcome is taken.
inline const char finishedFutures = 0;
// The channel of the jobs queued on the thread pool.
inline const char poolJobs = 0;

// Finishes `promise` on the thread that did its work, sending the work on the futures' channel.
template<typename T> void finish(QPromise<T> &promise)
{
    sent(&finishedFutures);
    promise.finish();
}

// The object a worker thread's jobs are posted to, with `post()`: each job is received from
// the thread's queue before it runs.
class QueueReceiver : public QObject
{
public:
    using QObject::QObject;

    // Runs `job` on this object's thread, after the jobs posted before it.
    void post(std::function<void()> job)
    {
        // The job is built whole before it is sent, so its receiver reads nothing written after.
        auto *event = new JobEvent(std::move(job));
        sent(thread());
        QCoreApplication::postEvent(this, event);
    }

    bool event(QEvent *event) override
    {
        received(QThread::currentThread());
        if (event->type() != JobEvent::type())
            return QObject::event(event);
        static_cast<JobEvent *>(event)->job();
        return true;
    }

private:
    struct JobEvent : QEvent
    {
        explicit JobEvent(std::function<void()> job)
            : QEvent(type())
            , job(std::move(job))
        { }
        static QEvent::Type type()
        {
            static const auto registered = QEvent::Type(QEvent::registerEventType());
            return registered;
        }
        std::function<void()> job;
    };
};

// A QFutureWatcher that takes the finishing of its future as received.
template<typename T> class FutureWatcher : public QFutureWatcher<T>
{
public:
    using QFutureWatcher<T>::QFutureWatcher;

    bool event(QEvent *event) override
    {
        received(&finishedFutures);
        return QFutureWatcher<T>::event(event);
    }
};

// Runs `work` on the global thread pool.
inline void startOnPool(std::function<void()> work)
{
    class Job : public QRunnable
    {
    public:
        explicit Job(std::function<void()> work)
            : m_work(std::move(work))
        { }
        void run() override
        {
            received(&poolJobs);
            m_work();
        }

    private:
        std::function<void()> m_work;
    };
    sent(&poolJobs);
    QThreadPool::globalInstance()->start(new Job(std::move(work)));
}

} // namespace HandOver
