#pragma once

#include "database/app_database.h"
#include "models/athlete_sheet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

// Readable QString values in GoogleTest messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

class QQuickItem;

namespace TestSupport {

// Calls `visit` on `root` and every visible item below it, depth first; hidden
// subtrees are skipped whole.
void visitVisibleItems(QQuickItem *root, const std::function<void(QQuickItem *)> &visit);

// Spins the event loop until the future is finished, then returns its result
// (rethrowing its exception). Fails after 30 s so a lost continuation shows as an error.
template<typename T> T await(QFuture<T> future)
{
    QDeadlineTimer deadline(30000);
    while (!future.isFinished()) {
        if (deadline.hasExpired())
            throw std::runtime_error("timed out waiting for a future");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    HandOver::received(&HandOver::finishedFutures);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Spins the event loop until `condition` holds or 10 s pass.
template<typename Predicate> bool waitUntil(Predicate condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    HandOver::received(&HandOver::finishedFutures);
    return true;
}

// A database of its own in a temporary folder, opened like the application's.
struct TempDatabase
{
    TempDatabase();
    explicit TempDatabase(const QString &existingFileToCopy);
    ~TempDatabase();
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<AppDatabase> database;
};

// Runs one statement on a separate raw connection and returns the rows, each as
// its columns' texts joined with "|" (NULL as "∅").
QStringList query(const QString &databasePath, const QString &sql);
void execute(const QString &databasePath, const QString &sql);

// Path of a file under tests/fixtures.
QString fixturePath(const QString &relative);
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// Makes a file or a folder read-only, or writable again, for every user root included (to
// whom the permission bits mean nothing, so it is also marked immutable; a folder then takes
// no new file, such as a database's journal). False when this machine cannot: root on a file
// system without the attribute.
bool setReadOnly(const QString &path, bool readOnly);

// Message of the exception a future failed with; empty when it succeeded.
template<typename T> QString failureMessage(QFuture<T> future)
{
    try {
        await(future);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A stored PNG of about `megabytes` MB: uncompressed rows of a square picture.
QByteArray largePng(int megabytes);

// Sheet `i` filled in whole: every text field (its date i days after 1 January 2010), and every
// item scored, prioritised and annotated.
SheetPtr fullSheet(int i);
// Stores full sheets 0 to count - 1 in one go, unsynced (test data is thrown away).
void storeFullSheets(AppDatabase &database, int count);

} // namespace TestSupport
