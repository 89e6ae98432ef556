#include "platform/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace {

QString nameFilter(const FileFilter &filter)
{
    QStringList patterns;
    for (const QString &extension : filter.extensions)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' ')));
}

QString startFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

QFuture<std::optional<QByteArray>> NativeFileDialogs::openFile(const QString &title, const FileFilter &filter)
{
    const QString path = QFileDialog::getOpenFileName(nullptr, title, startFolder(), nameFilter(filter));
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QtFuture::makeExceptionalFuture<std::optional<QByteArray>>(
            std::make_exception_ptr(std::runtime_error(file.errorString().toStdString())));
    }
    return QtFuture::makeReadyFuture(std::optional<QByteArray>(file.readAll()));
}

QFuture<bool> NativeFileDialogs::saveFile(
    const QString &title, const QString &proposedName, const FileFilter &filter, const QByteArray &bytes)
{
    const QString path = QFileDialog::getSaveFileName(
        nullptr, title, QDir(startFolder()).filePath(proposedName), nameFilter(filter));
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return QtFuture::makeExceptionalFuture<bool>(
            std::make_exception_ptr(std::runtime_error(file.errorString().toStdString())));
    }
    return QtFuture::makeReadyFuture(true);
}
