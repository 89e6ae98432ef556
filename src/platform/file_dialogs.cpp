#include "platform/file_dialogs.h"

#include "platform/async.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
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

// Why a chosen file could not be opened, in words the coach reads after the action's own
// ("Foto non cambiata: …"); the system's English text only for the rare other causes.
std::string openFailure(const QFile &file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return "il file non esiste più";
    if (info.isDir())
        return "è una cartella";
    if (!info.isReadable())
        return "permesso di lettura negato";
    return file.errorString().toStdString();
}

} // namespace

QFuture<std::optional<FileOpener>> FileDialogs::chooseFileToRead(
    const QString &title, const FileFilter &filter)
{
    // The read's result is copied, never taken: its promise may still live on another thread.
    return openFile(title, filter)
        .then([](QFuture<std::optional<QByteArray>> read) -> std::optional<FileOpener> {
            // A read that failed rethrows its failure here; one cancelled without a failure has no file.
            if (read.isCanceled()) {
                read.waitForFinished();
                return std::nullopt;
            }
            const std::optional<QByteArray> bytes = read.result();
            if (!bytes)
                return std::nullopt;
            return FileOpener([bytes = *bytes]() -> std::unique_ptr<QIODevice> {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(bytes);
                buffer->open(QIODevice::ReadOnly);
                return buffer;
            });
        });
}

QFuture<std::optional<FileOpener>> NativeFileDialogs::chooseFileToRead(
    const QString &title, const FileFilter &filter)
{
    const QString path = QFileDialog::getOpenFileName(nullptr, title, startFolder(), nameFilter(filter));
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<FileOpener>());
    return QtFuture::makeReadyFuture(std::optional<FileOpener>([path]() -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw std::runtime_error(openFailure(*file));
        return file;
    }));
}

QFuture<std::optional<QByteArray>> NativeFileDialogs::openFile(const QString &title, const FileFilter &filter)
{
    const QString path = QFileDialog::getOpenFileName(nullptr, title, startFolder(), nameFilter(filter));
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    // Read on the thread pool: a backup or a photo can be large enough, or its disk slow enough,
    // to hold up the window's frames. The app waits for the pool before it quits.
    return Async::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(openFailure(file));
        return std::optional<QByteArray>(file.readAll());
    });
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

QFuture<std::optional<SaveTarget>> NativeFileDialogs::chooseSaveTarget(
    const QString &title, const QString &proposedName, const QList<FileFilter> &filters)
{
    QStringList nameFilters;
    for (const FileFilter &filter : filters)
        nameFilters << nameFilter(filter);
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.setDirectory(startFolder());
    dialog.selectFile(proposedName);
    auto extensionOf = [&filters](int index) {
        return index >= 0 && index < filters.size() && !filters[index].extensions.isEmpty()
            ? filters[index].extensions.front()
            : QString();
    };
    dialog.setDefaultSuffix(extensionOf(0));
    // Choosing another format changes the extension of the name being typed, so that the
    // name and the format agree and the replace question is asked about the right file.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &chosen) {
        const QString extension = extensionOf(int(nameFilters.indexOf(chosen)));
        dialog.setDefaultSuffix(extension);
        const QStringList typed = dialog.selectedFiles();
        if (extension.isEmpty() || typed.isEmpty())
            return;
        const QFileInfo info(typed.front());
        if (!info.fileName().isEmpty())
            dialog.selectFile(info.completeBaseName() + QLatin1Char('.') + extension);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QtFuture::makeReadyFuture(std::optional<SaveTarget>());
    const int chosen = std::max(0, int(nameFilters.indexOf(dialog.selectedNameFilter())));
    return QtFuture::makeReadyFuture(
        std::optional<SaveTarget>(SaveTarget { dialog.selectedFiles().front(), chosen }));
}
