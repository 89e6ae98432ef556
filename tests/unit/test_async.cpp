/*
 * Checks how Async::on carries a future from the database worker to the thread of a context
 * object. Results, exceptions and cancellation must each reach the chained future, and a context
 * deleted early must cancel the chain without running its continuation.
 */
#include "platform/async.h"
#include "test_support.h"

#include <QSemaphore>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace TestSupport;

TEST(AsyncOn, RelaysAResultOrAFailureOntoTheContextsThread)
{
    TempDatabase db;
    QObject context;
    QThread *worker = nullptr;
    QThread *continuedOn = nullptr;
    const QFuture<int> value = Async::on(&context, db.database->run([&](Sqlite::Connection &) {
        worker = QThread::currentThread();
        return 7;
    })).then([&](int v) {
        continuedOn = QThread::currentThread();
        return v * 6;
    });
    EXPECT_EQ(await(value), 42);
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(continuedOn, QThread::currentThread());

    const QFuture<int> failed = Async::on(&context, db.database->run([](Sqlite::Connection &) -> int {
        throw std::runtime_error("rotto");
    })).then([](int v) { return v; });
    EXPECT_EQ(failureMessage(failed), u"rotto");

    // A promise cancelled without a result covers the third outcome: the relayed future must
    // finish as cancelled rather than stay pending.
    QPromise<int> dropped;
    dropped.start();
    QFuture<int> relayed = Async::on(&context, dropped.future());
    dropped.future().cancel();
    dropped.finish();
    ASSERT_TRUE(waitUntil([&] { return relayed.isFinished(); }));
    EXPECT_TRUE(relayed.isCanceled());
}

// The case Qt's own then(context, ...) gets wrong: the context goes while the work is still
// running on the worker, and the work finishes afterwards.
TEST(AsyncOn, AContextDestroyedFirstCancelsTheChainAndRunsNothingOfIt)
{
    TempDatabase db;
    await(db.database->connection());
    QSemaphore release;
    auto *context = new QObject;
    bool continued = false;
    const QFuture<void> chain = Async::on(context, db.database->run([&](Sqlite::Connection &) {
        // Holds the worker inside the task until the test has deleted the context, which fixes the
        // order of the two events.
        release.acquire();
        return 1;
    })).then([&](int) { continued = true; });

    delete context;
    release.release();
    db.database->waitForIdle();
    ASSERT_TRUE(waitUntil([&] { return chain.isFinished(); }));
    // Gives a continuation queued by mistake the chance to run, so that the flag staying false
    // proves something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(chain.isCanceled());
    EXPECT_FALSE(continued);
}
