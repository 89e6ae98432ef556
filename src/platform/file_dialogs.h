#pragma once

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct FileFilter
{
    QString name; // shown in the dialog, e.g. "Immagini"
    QStringList extensions; // without the dot, e.g. { "png", "jpg" }
};

// Where the user confirmed a save dialog: the path, and which of the offered filters was
// chosen (the path carries its extension when the user typed none).
struct SaveTarget
{
    QString path;
    int filterIndex = 0;
};

// Opens a chosen file for reading, on the thread that calls it; throws when it cannot, with the
// reason in Italian. The device is that thread's to read.
using FileOpener = std::function<std::unique_ptr<QIODevice>()>;

// Native open and save dialogs. Files are read or written whole, except a file chosen to be
// read in parts.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // The chosen file, to be opened and read in parts where the caller works, so that a large
    // file is never held whole; none when the user cancels. By default the file read whole by
    // openFile(), given as a buffer.
    virtual QFuture<std::optional<FileOpener>> chooseFileToRead(
        const QString &title, const FileFilter &filter);
    // The chosen file's bytes; none when the user cancels. An empty title leaves the
    // dialog's own. Fails when the chosen file cannot be read, with the reason in Italian
    // ("il file non esiste più", "permesso di lettura negato").
    virtual QFuture<std::optional<QByteArray>> openFile(const QString &title, const FileFilter &filter) = 0;
    // Writes `bytes` where the user confirms (asking before replacing a file): true when
    // written, false when cancelled. Fails when the file cannot be written.
    virtual QFuture<bool> saveFile(
        const QString &title, const QString &proposedName, const FileFilter &filter, const QByteArray &bytes)
        = 0;
    // Asks where to save, offering `filters` (the first one chosen at the start) and asking
    // before replacing a file; none when cancelled. The caller writes the file.
    virtual QFuture<std::optional<SaveTarget>> chooseSaveTarget(
        const QString &title, const QString &proposedName, const QList<FileFilter> &filters)
        = 0;
};

class NativeFileDialogs final : public FileDialogs
{
public:
    QFuture<std::optional<FileOpener>> chooseFileToRead(
        const QString &title, const FileFilter &filter) override;
    QFuture<std::optional<QByteArray>> openFile(const QString &title, const FileFilter &filter) override;
    QFuture<bool> saveFile(const QString &title, const QString &proposedName, const FileFilter &filter,
        const QByteArray &bytes) override;
    QFuture<std::optional<SaveTarget>> chooseSaveTarget(
        const QString &title, const QString &proposedName, const QList<FileFilter> &filters) override;
};
