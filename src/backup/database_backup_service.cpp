#include "backup/database_backup_service.h"

#include "backup/backup_merge.h"
#include "snapshots/snapshot_store.h"
#include "backup/backup_payload.h"
#include "backup/backup_writer.h"
#include "backup/import_preview.h"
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
    const QFuture<QByteArray> written
        = m_database.run([nonce = m_codec.drawNonce(), report](Sqlite::Connection &connection) {
              return BackupWriter::file(connection, nonce, [&report](double done) { report(done); });
          });
    // The dialog must open on the user-interface thread, so the rest is continued there rather
    // than wherever the work finished: relayed to this thread before the continuation is
    // chained, which chained straight onto the worker's future would race the worker finishing
    // it. From here on the export waits on the user: its progress is over.
    Async::on(QCoreApplication::instance(), written)
        .then([dialogs, promise](QFuture<QByteArray> file) {
            if (file.isCanceled()) {
                // A failure rethrows here; a relay cancelled on the way out has none.
                file.waitForFinished();
                throw std::runtime_error("esportazione interrotta");
            }
            promise->setProgressRange(0, 0);
            return dialogs->saveFile(QStringLiteral("Esporta database"), QStringLiteral("velmora_backup.zov"),
                zovFilter, file.result());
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

namespace {

// A backup read and checked, with what merging it would write: kept between the preview and
// the coach's answer.
struct PendingImport
{
    BackupPayload payload;
    BackupMerge::Plan plan;
};

} // namespace

QFuture<bool> DatabaseBackupService::importDatabase()
{
    // The import's future is settled here and nowhere else, by whichever step ends it: with
    // false when no file is chosen or the preview is cancelled, true once merged, or the
    // failure. A future left with neither result nor failure would give the caller nothing to
    // tell the user.
    const ActionPromise action;
    const std::shared_ptr<QPromise<bool>> &promise = action.shared();
    const QFuture<bool> imported = action.future();
    const auto settle = action.settler();
    const auto report = action.reporter(progressMaximum);

    AppDatabase *database = &m_database;
    const Clock *clock = &m_clock;
    const SnapshotStore *snapshots = m_snapshots;
    const ImportReview review = m_review;
    const std::shared_ptr<ImportSnapshot> snapshot = m_importSnapshot;
    {
        QMutexLocker lock(&snapshot->mutex);
        snapshot->failure.reset();
        snapshot->path.reset();
    }
    // The snapshot, then the merge, on the worker; the last step of the import, which settles it.
    // Failures are passed on, so that the worker still gives up a connection that can no longer
    // write.
    const auto write = [clock, snapshots, snapshot, settle](Sqlite::Connection &connection,
                           const PendingImport &pending, bool replaceNewer, const Progress &progress) {
        std::exception_ptr failure;
        try {
            if (snapshots) {
                try {
                    const SnapshotStore::Snapshot taken
                        = snapshots->take(connection, SnapshotStore::Reason::BeforeImport);
                    QMutexLocker lock(&snapshot->mutex);
                    snapshot->path = taken.path;
                } catch (const std::exception &error) {
                    QMutexLocker lock(&snapshot->mutex);
                    snapshot->failure = QString::fromUtf8(error.what());
                }
            }
            BackupMerge::apply(connection, pending.payload, pending.plan, replaceNewer, *clock, progress);
        } catch (...) {
            failure = std::current_exception();
        }
        settle(true, failure);
        if (failure)
            std::rethrow_exception(failure);
    };
    // Ends the import when a step on the worker never ran (the database could not be opened)
    // or was cut short.
    const auto interrupted = [settle](const std::shared_ptr<bool> &settled) {
        return [settle, settled](QFuture<void> done) {
            if (*settled)
                return;
            try {
                done.waitForFinished();
                settle(std::nullopt, std::make_exception_ptr(std::runtime_error("importazione interrotta")));
            } catch (...) {
                settle(std::nullopt, std::current_exception());
            }
        };
    };

    // The chosen file is opened and read on the database worker, which has the merge to do next
    // anyway and which the app lets finish its work on the way out. It is read in parts, twice:
    // once for its tag, then decrypted and parsed in one pass, so that neither the file nor its
    // payload's text is ever held whole, only the rows read from it. The next step is continued
    // on the window's thread, with the choice copied, never taken: its promise may still live
    // on the thread that finished it.
    m_fileDialogs.chooseFileToRead(QStringLiteral("Importa database"), zovFilter)
        .then(QCoreApplication::instance(),
            [promise, settle, report, database, review, write, interrupted](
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
                const double readEnd = review ? 1.0 : openShare + readShare;
                const auto mergeProgress = [report, readEnd](double done) {
                    report(readEnd + (1 - readEnd) * done);
                };
                // Set by each step that settles the import on the worker, read by the step after.
                auto settled = std::make_shared<bool>(false);
                auto pending = std::make_shared<std::shared_ptr<PendingImport>>();
                // Relayed to this thread before the continuation is chained: chained straight onto
                // the worker's future, the continuation raced the worker finishing it, and Qt 6.4
                // could then run it twice.
                QFuture<void> read = database->run([open = *open, report, readEnd, review, settle, settled,
                                                       pending, write, mergeProgress](
                                                       Sqlite::Connection &connection) {
                    std::shared_ptr<PendingImport> read;
                    try {
                        const std::unique_ptr<QIODevice> device = open();
                        ZovPayloadReader file(*device, [report, readEnd](double done) {
                            report(readEnd * openShare / (openShare + readShare) * done);
                        });
                        BackupPayload payload(
                            [&file](char *out, qsizetype max) { return file.read(out, max); },
                            file.payloadSize(), [report, readEnd](double done) {
                                report(readEnd * (openShare + readShare * done) / (openShare + readShare));
                            });
                        const BackupMerge::Plan plan = BackupMerge::plan(
                            connection, payload, review ? BackupMerge::Newer::Find : BackupMerge::Newer::Skip);
                        read = std::make_shared<PendingImport>(PendingImport { std::move(payload), plan });
                    } catch (...) {
                        *settled = true;
                        settle(std::nullopt, std::current_exception());
                        throw;
                    }
                    if (review) {
                        *pending = std::move(read);
                        return;
                    }
                    *settled = true;
                    write(connection, *read, false, mergeProgress);
                });
                Async::on(QCoreApplication::instance(), read)
                    .then([promise, settle, settled, pending, database, review, write, interrupted,
                              mergeProgress](QFuture<void> done) {
                        if (*settled || !*pending) {
                            interrupted(settled)(done);
                            return;
                        }
                        // From here the import waits on the coach: no progress to show.
                        promise->setProgressRange(0, 0);
                        const std::shared_ptr<PendingImport> ready = *pending;
                        QFuture<std::optional<bool>> answer;
                        try {
                            answer = review(ImportPreview::of(ready->payload, ready->plan));
                        } catch (...) {
                            settle(std::nullopt, std::current_exception());
                            return;
                        }
                        Async::on(QCoreApplication::instance(), answer)
                            .then([promise, settle, ready, database, write, interrupted, mergeProgress](
                                      QFuture<std::optional<bool>> answered) {
                                std::optional<bool> replaceNewer;
                                try {
                                    // An answer cancelled (the app closing) writes nothing.
                                    if (!answered.isCanceled())
                                        replaceNewer = answered.result();
                                } catch (...) {
                                }
                                if (!replaceNewer) {
                                    settle(false, nullptr);
                                    return;
                                }
                                promise->setProgressRange(0, progressMaximum);
                                promise->setProgressValue(0);
                                auto settled = std::make_shared<bool>(false);
                                Async::on(QCoreApplication::instance(),
                                    database->run([ready, write, settled, mergeProgress,
                                                      replace = *replaceNewer](Sqlite::Connection &connection) {
                                        *settled = true;
                                        write(connection, *ready, replace, mergeProgress);
                                    }))
                                    .then(interrupted(settled));
                            });
                    });
            });
    return imported;
}

std::optional<QString> DatabaseBackupService::takeSnapshotFailure()
{
    QMutexLocker lock(&m_importSnapshot->mutex);
    return std::exchange(m_importSnapshot->failure, std::nullopt);
}

std::optional<QString> DatabaseBackupService::lastImportSnapshot()
{
    QMutexLocker lock(&m_importSnapshot->mutex);
    return m_importSnapshot->path;
}

QFuture<int> DatabaseBackupService::mergeBackup(const Json &payload)
{
    const Clock *clock = &m_clock;
    return m_database.run([text = payload.dump(), clock](Sqlite::Connection &connection) {
        return BackupMerge::mergeText(connection, QByteArray(text.data(), qsizetype(text.size())), *clock);
    });
}
