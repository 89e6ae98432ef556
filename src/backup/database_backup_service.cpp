#include "backup/database_backup_service.h"

#include "backup/backup_merge.h"
#include "snapshots/snapshot_store.h"
#include "backup/backup_payload.h"
#include "backup/backup_writer.h"
#include "backup/zov_backup_codec.h"
#include "database/app_database.h"
#include "database/sqlite.h"
#include "platform/action_promise.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/thread_handover.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPromise>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const FileFilter zovFilter { QStringLiteral("Backup Velmora"), { QStringLiteral("zov") } };

// How the import's progress is shared out among its steps, by their measured times.
constexpr double openShare = 0.2;
constexpr double readShare = 0.45;

} // namespace

DatabaseBackupService::DatabaseBackupService(
    AppDatabase &database, ZovBackupCodec &codec, FileDialogs &fileDialogs, const Clock &clock)
    : m_database(database)
    , m_codec(codec)
    , m_fileDialogs(fileDialogs)
    , m_clock(clock)
{ }

QFuture<bool> DatabaseBackupService::exportDatabase()
{
    // Settled by its last step, with the outcome of the save dialog or the failure, like the
    // import's. The payload is written and sealed on the database worker, with a nonce drawn
    // here: the work may outlast the screens that own the codec when the app closes mid-export.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> exported = promise->future();
    promise->setProgressRange(0, progressMaximum);
    promise->setProgressValue(0);
    const auto report = [promise](double done) { promise->setProgressValue(int(done * progressMaximum)); };
    FileDialogs *dialogs = &m_fileDialogs;
    m_database
        .run([nonce = m_codec.drawNonce(), report](Sqlite::Connection &connection) {
            return BackupWriter::file(connection, nonce, [&report](double done) { report(done); });
        })
        // The dialog must open on the user-interface thread, so the rest is continued there
        // rather than wherever the work finished. From here on the export waits on the user:
        // its progress is over.
        .then(QCoreApplication::instance(),
            [dialogs, promise](const QByteArray &file) {
                promise->setProgressRange(0, 0);
                return dialogs->saveFile(QStringLiteral("Esporta database"),
                    QStringLiteral("velmora_backup.zov"), zovFilter, file);
            })
        .unwrap()
        .then([promise](QFuture<bool> saved) {
            try {
                // A link cancelled without a failure (the app closing) leaves no outcome.
                if (saved.isCanceled()) {
                    saved.waitForFinished();
                    throw std::runtime_error("esportazione interrotta");
                }
                promise->addResult(saved.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            HandOver::finish(*promise);
        });
    return exported;
}

QFuture<bool> DatabaseBackupService::importDatabase()
{
    // The import's future is settled here and nowhere else, by whichever step ends it: with
    // false when no file is chosen, true once merged, or the failure. A future left with
    // neither result nor failure would give the caller nothing to tell the user.
    const ActionPromise action;
    const std::shared_ptr<QPromise<bool>> &promise = action.shared();
    const QFuture<bool> imported = action.future();
    const auto settle = action.settler();
    const auto report = action.reporter(progressMaximum);

    AppDatabase *database = &m_database;
    const Clock *clock = &m_clock;
    const SnapshotStore *snapshots = m_snapshots;
    const std::shared_ptr<SnapshotFailure> snapshotFailure = m_snapshotFailure;
    {
        QMutexLocker lock(&snapshotFailure->mutex);
        snapshotFailure->reason.reset();
    }
    // The chosen file is opened and read on the database worker, which has the merge to do next
    // anyway and which the app lets finish its work on the way out. It is read in parts, twice:
    // once for its tag, then decrypted and parsed in one pass, so that neither the file nor its
    // payload's text is ever held whole, only the rows read from it. The next step is continued
    // on the window's thread, with the choice copied, never taken: its promise may still live
    // on the thread that finished it.
    m_fileDialogs.chooseFileToRead(QStringLiteral("Importa database"), zovFilter)
        .then(QCoreApplication::instance(),
            [promise, settle, report, database, clock, snapshots, snapshotFailure](
                QFuture<std::optional<FileOpener>> chosen) {
                std::optional<FileOpener> open;
                try {
                    // A read that failed rethrows its error here.
                    open = chosen.result();
                } catch (...) {
                    settle(std::nullopt, std::current_exception());
                    return;
                }
                if (!open) {
                    settle(false, nullptr);
                    return;
                }
                promise->setProgressRange(0, progressMaximum);
                promise->setProgressValue(0);
                // The work settles the import itself, as its last step on the worker; the
                // continuation is left only a database that could not be opened, when the work
                // never runs.
                auto settled = std::make_shared<bool>(false);
                // Relayed to this thread before the continuation is chained: chained straight onto
                // the worker's future, the continuation raced the worker finishing it, and Qt 6.4
                // could then run it twice.
                Async::on(QCoreApplication::instance(),
                    database->run(
                        [open = *open, clock, report, settle, settled, snapshots, snapshotFailure](
                            Sqlite::Connection &connection) {
                            std::exception_ptr failure;
                            try {
                                const std::unique_ptr<QIODevice> device = open();
                                ZovPayloadReader file(
                                    *device, [report](double done) { report(openShare * done); });
                                const BackupPayload payload(
                                    [&file](char *out, qsizetype max) { return file.read(out, max); },
                                    file.payloadSize(),
                                    [report](double done) { report(openShare + readShare * done); });
                                if (snapshots) {
                                    try {
                                        snapshots->take(connection, SnapshotStore::Reason::BeforeImport);
                                    } catch (const std::exception &error) {
                                        QMutexLocker lock(&snapshotFailure->mutex);
                                        snapshotFailure->reason = QString::fromUtf8(error.what());
                                    }
                                }
                                BackupMerge::merge(connection, payload, *clock, [report](double done) {
                                    report(openShare + readShare + (1 - openShare - readShare) * done);
                                });
                            } catch (...) {
                                failure = std::current_exception();
                            }
                            *settled = true;
                            settle(true, failure);
                            // Passed on, so that the worker still gives up a connection that can no
                            // longer write.
                            if (failure)
                                std::rethrow_exception(failure);
                        }))
                    .then([settle, settled](QFuture<void> done) {
                        if (*settled)
                            return;
                        try {
                            done.waitForFinished();
                            settle(std::nullopt,
                                std::make_exception_ptr(std::runtime_error("importazione interrotta")));
                        } catch (...) {
                            settle(std::nullopt, std::current_exception());
                        }
                    });
            });
    return imported;
}

std::optional<QString> DatabaseBackupService::takeSnapshotFailure()
{
    QMutexLocker lock(&m_snapshotFailure->mutex);
    return std::exchange(m_snapshotFailure->reason, std::nullopt);
}

QFuture<int> DatabaseBackupService::mergeBackup(const Json &payload)
{
    const Clock *clock = &m_clock;
    return m_database.run([text = payload.dump(), clock](Sqlite::Connection &connection) {
        return BackupMerge::mergeText(connection, QByteArray(text.data(), qsizetype(text.size())), *clock);
    });
}
