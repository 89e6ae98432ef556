/*
 * Plays the file and print dialogs for tests, from answers and failures set beforehand. A call is
 * first recorded with its thread. Opening, saving and printing then look for a failure text, which
 * wins over an answer; the file dialogs take the front of their queue, and an empty queue counts
 * as cancelled. Errors travel inside the returned future and are not thrown at the caller. The
 * future is already finished on return, except for an open answered through the pool and a print
 * job held until finishHeld().
 */
#include "fakes.h"

#include "platform/thread_handover.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>
#include <stdexcept>
#include <utility>

QFuture<std::optional<QByteArray>> ScriptedFileDialogs::openFile(
    const QString &title, const FileFilter &filter)
{
    calls.push_back(Call { QStringLiteral("open"), title, QString(), filter, {}, QThread::currentThread() });
    if (openFailure) {
        // The exchange empties openFailure, so one text fails one call. The queued answers are
        // left as they were, and the next open takes the one this call would have had.
        const auto error = std::make_exception_ptr(std::runtime_error(*std::exchange(openFailure, {})));
        return QtFuture::makeExceptionalFuture<std::optional<QByteArray>>(error);
    }
    std::optional<QByteArray> answer;
    if (!openAnswers.empty()) {
        answer = std::move(openAnswers.front());
        openAnswers.pop_front();
    }
    if (!openAnswersFromAnotherThread)
        return QtFuture::makeReadyFuture(std::move(answer));
    // Finished once the caller's thread is back in its event loop, so that whatever the caller
    // chains on the future is already there; and, as the native read does, the pool's job
    // holds the promise last, so that it is destroyed there too.
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> future = promise->future();
    QTimer::singleShot(0, QCoreApplication::instance(), [promise, answer = std::move(answer)]() mutable {
        // The pointer is moved, not copied, so the timer's lambda keeps no reference and the job's
        // own reset() can be the one that destroys the promise.
        HandOver::startOnPool([promise = std::move(promise), answer = std::move(answer)]() mutable {
            promise->addResult(std::move(answer));
            HandOver::finish(*promise);
            promise.reset();
        });
    });
    return future;
}

QFuture<bool> ScriptedFileDialogs::saveFile(
    const QString &title, const QString &proposedName, const FileFilter &filter, const QByteArray &bytes)
{
    calls.push_back(
        Call { QStringLiteral("save"), title, proposedName, filter, bytes, QThread::currentThread() });
    if (saveFailure) {
        const auto error = std::make_exception_ptr(std::runtime_error(*std::exchange(saveFailure, {})));
        return QtFuture::makeExceptionalFuture<bool>(error);
    }
    bool answer = false;
    if (!saveAnswers.empty()) {
        answer = saveAnswers.front();
        saveAnswers.pop_front();
    }
    if (answer && !savePath.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces savePath only on commit(), so a failed
        // write leaves an earlier file there intact. With no savePath, a confirmed save still
        // answers true but writes nothing.
        QSaveFile file(savePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            return QtFuture::makeExceptionalFuture<bool>(
                std::make_exception_ptr(std::runtime_error(file.errorString().toStdString())));
        }
    }
    return QtFuture::makeReadyFuture(answer);
}

QFuture<bool> ScriptedPrintService::print(const QString &jobName, const PaintPages &paint)
{
    jobs.push_back(Job { jobName, QThread::currentThread() });
    if (failure) {
        const auto error = std::make_exception_ptr(std::runtime_error(*std::exchange(failure, {})));
        return QtFuture::makeExceptionalFuture<bool>(error);
    }
    // Looked at after the failure, so a failing job leaves holdNext set for the job after it. A
    // held job is never painted, even when outputPath is set.
    if (std::exchange(holdNext, false)) {
        m_held = std::make_shared<QPromise<bool>>();
        m_held->start();
        return m_held->future();
    }
    if (!outputPath.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPath);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        try {
            paint(printer);
        } catch (...) {
            return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
        }
    }
    return QtFuture::makeReadyFuture(true);
}

void ScriptedPrintService::finishHeld(const std::optional<std::string> &error)
{
    // Without a held job there is nothing to end. The outcome must be stored before finish(), and
    // the reset makes a second call do nothing.
    if (!m_held)
        return;
    if (error)
        m_held->setException(std::make_exception_ptr(std::runtime_error(*error)));
    else
        m_held->addResult(true);
    m_held->finish();
    m_held.reset();
}

// Takes no notice of saveFailure. The offered filters are recorded in the call's last field, and
// its single filter stays at the default.
QFuture<std::optional<SaveTarget>> ScriptedFileDialogs::chooseSaveTarget(
    const QString &title, const QString &proposedName, const QList<FileFilter> &filters)
{
    calls.push_back(Call { QStringLiteral("saveTarget"), title, proposedName, FileFilter {}, {},
        QThread::currentThread(), filters });
    std::optional<SaveTarget> answer;
    if (!saveTargetAnswers.empty()) {
        answer = saveTargetAnswers.front();
        saveTargetAnswers.pop_front();
    }
    return QtFuture::makeReadyFuture(answer);
}
