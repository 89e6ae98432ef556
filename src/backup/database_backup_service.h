#pragma once

#include <QFuture>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

struct ImportPreview;
class AppDatabase;
class Clock;
class FileDialogs;
class SnapshotStore;
class ZovBackupCodec;

// Export of the whole database into one encrypted backup file, and import of such a file with
// a merge that only ever adds sheets it does not already hold: the writer, the reader and the
// merge tied to the file dialogs, off the window's thread, with progress.
class DatabaseBackupService
{
public:
    using Json = nlohmann::ordered_json;

    DatabaseBackupService(
        AppDatabase &database, ZovBackupCodec &codec, FileDialogs &fileDialogs, const Clock &clock);

    // How far a long operation has come, from 0 to 1; called on whichever thread does the work.
    using Progress = std::function<void(double)>;

    // True when the file was written, false when the save dialog was cancelled. The future
    // reports progress from 0 to progressMaximum while the payload is read and sealed away from
    // the calling thread; its progress range is emptied once the save dialog opens.
    QFuture<bool> exportDatabase();
    // True when a backup was merged, false when the open dialog was cancelled. Once a file is
    // chosen, the future reports progress from 0 to progressMaximum while the file is opened,
    // read and merged, all away from the calling thread.
    QFuture<bool> importDatabase();
    static constexpr int progressMaximum = 1000;
    // Merges a payload given as a document; completes with the number of sheets inserted.
    QFuture<int> mergeBackup(const Json &payload);

    // Shows what an import would write and asks the coach: none to write nothing, or whether
    // to replace the local sheets changed later on the other side as well. Called on the
    // window's thread once the chosen file has been read and checked; a cancelled answer
    // writes nothing.
    using ImportReview = std::function<QFuture<std::optional<bool>>(const ImportPreview &)>;
    // Imports from now on ask `review` before writing; without it they merge at once, adding
    // only.
    void reviewImportsWith(ImportReview review) { m_review = std::move(review); }

    // Each import from now on first takes a snapshot of the database with `store`, which must
    // outlive this, once the file has been read and checked and before anything is written.
    // A snapshot that fails does not stop the import.
    void takeSnapshotsBeforeImports(const SnapshotStore &store) { m_snapshots = &store; }
    // Why the snapshot before the latest import failed, once; none when it did not.
    std::optional<QString> takeSnapshotFailure();
    // The file of the snapshot taken before the latest import, none when it took none.
    std::optional<QString> lastImportSnapshot();

private:
    struct ImportSnapshot
    {
        QMutex mutex;
        std::optional<QString> failure;
        std::optional<QString> path;
    };
    const SnapshotStore *m_snapshots = nullptr;
    ImportReview m_review;
    // Shared with the import's work on the database worker, which may outlive this.
    std::shared_ptr<ImportSnapshot> m_importSnapshot = std::make_shared<ImportSnapshot>();
    AppDatabase &m_database;
    ZovBackupCodec &m_codec;
    FileDialogs &m_fileDialogs;
    const Clock &m_clock;
};
