#pragma once

#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "platform/random_source.h"

#include <QPromise>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Dialog answers given in advance; every call is recorded for the test to check, with the
// thread it came on: a native dialog may only be opened on the user-interface thread.
class ScriptedFileDialogs final : public FileDialogs
{
public:
    struct Call
    {
        QString kind; // "open", "save" or "saveTarget"
        QString title;
        QString proposedName;
        FileFilter filter;
        QByteArray bytes;
        QThread *thread = nullptr;
        QList<FileFilter> filters {}; // those offered by chooseSaveTarget
    };

    std::deque<std::optional<QByteArray>> openAnswers;
    // When set, the next open fails with this text, as a chosen file that cannot be read does.
    std::optional<std::string> openFailure;
    // When set, an open answer comes as the native dialog gives it: the future is returned
    // unfinished and finished later on a thread of the pool, after the caller has chained its
    // next steps on it (a ready future runs them at once, on the caller's thread).
    bool openAnswersFromAnotherThread = false;
    std::deque<bool> saveAnswers;
    // When set, a confirmed save writes the bytes to this file, as the native dialog does
    // with the path the user chose.
    QString savePath;
    // Answers of chooseSaveTarget; none (cancelled) when they run out.
    std::deque<std::optional<SaveTarget>> saveTargetAnswers;
    // When set, the next save fails as a file that cannot be written does.
    std::optional<std::string> saveFailure;
    std::vector<Call> calls;

    QFuture<std::optional<QByteArray>> openFile(const QString &title, const FileFilter &filter) override;
    QFuture<bool> saveFile(const QString &title, const QString &proposedName, const FileFilter &filter,
        const QByteArray &bytes) override;
    QFuture<std::optional<SaveTarget>> chooseSaveTarget(
        const QString &title, const QString &proposedName, const QList<FileFilter> &filters) override;
};

// The print dialog, answered in advance: every job is recorded with the thread it came on.
// A job that is not held is printed at once, into `outputPath` as a PDF when that is set.
class ScriptedPrintService final : public PrintService
{
public:
    struct Job
    {
        QString name;
        QThread *thread = nullptr;
    };

    std::vector<Job> jobs;
    QString outputPath;
    // When set, the next job fails with this text instead of printing.
    std::optional<std::string> failure;
    // When set, the next job stays open, as a dialog the user has not answered, until
    // finishHeld().
    bool holdNext = false;

    QFuture<bool> print(const QString &jobName, const PaintPages &paint) override;
    // Ends the held job: printed, or failed with `error` when one is given.
    void finishHeld(const std::optional<std::string> &error = {});

private:
    std::shared_ptr<QPromise<bool>> m_held;
};

class FixedRandomSource final : public RandomSource
{
public:
    QByteArray bytes(int count) override { return QByteArray(count, '\x2a'); }
};

// A clock that moves one microsecond forward at every reading.
class SteppingClock final : public Clock
{
public:
    explicit SteppingClock(qint64 start)
        : m_next(start)
    { }
    qint64 nowEpochMicros() const override { return m_next++; }

private:
    mutable std::atomic<qint64> m_next;
};
