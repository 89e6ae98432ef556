#include "fakes.h"

#include <stdexcept>
#include <utility>

QFuture<std::optional<QByteArray>> ScriptedFileDialogs::openFile(
    const QString &title, const FileFilter &filter)
{
    calls.push_back(Call { QStringLiteral("open"), title, QString(), filter, {}, QThread::currentThread() });
    std::optional<QByteArray> answer;
    if (!openAnswers.empty()) {
        answer = openAnswers.front();
        openAnswers.pop_front();
    }
    return QtFuture::makeReadyFuture(answer);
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
    return QtFuture::makeReadyFuture(answer);
}
