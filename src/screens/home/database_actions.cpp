#include "screens/home/database_actions.h"

#include "app/router.h"
#include "backup/database_backup_service.h"
#include "screens/home/import_preview_request.h"
#include "screens/page_requests.h"
#include "screens/restore/restore_page_state.h"
#include "platform/async.h"
#include "screens/home/home_screen.h"
#include "services/spreadsheet_export_service.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>
#include <memory>

namespace {

// Work shorter than this is over before a bar could tell anything.
constexpr qint64 noticeableMs = 500;
// How long the work runs before its pace is judged from the progress so far.
constexpr qint64 judgedAfterMs = 150;

} // namespace

DatabaseActions::DatabaseActions(DatabaseBackupService &backup, SpreadsheetExportService &spreadsheet,
    HomeScreenState &sheets, Router &router, QObject *parent)
    : QObject(parent)
    , m_backup(backup)
    , m_spreadsheet(spreadsheet)
    , m_sheets(sheets)
    , m_router(router)
{
    // Asked on the window's thread; an import still waiting on the worker when this is gone
    // writes nothing.
    m_backup.reviewImportsWith([self = QPointer<DatabaseActions>(this)](const ImportPreview &preview) {
        if (!self)
            return QtFuture::makeReadyFuture(std::optional<bool>());
        auto *request = new ImportPreviewRequest(preview, self);
        QFuture<std::optional<bool>> answer = request->answer();
        emit self->m_router.importPreviewRequested(request);
        Async::on(self.data(), answer).then([request](std::optional<bool>) { request->deleteLater(); });
        return answer;
    });
}

DatabaseActions::~DatabaseActions()
{
    m_backup.reviewImportsWith({});
}

void DatabaseActions::openRestorePage()
{
    if (!m_restore)
        return;
    m_restore->refresh();
    emit m_router.restoreRequested(m_restore);
}

QFuture<void> DatabaseActions::exportBackup()
{
    return runBackupAction(
        [this] { return m_backup.exportDatabase(); }, [] { return QStringLiteral("Database esportato"); })
        .then([](bool) {});
}

QFuture<void> DatabaseActions::importBackup()
{
    // The import went ahead without the copy it takes first: said once, with the outcome, and
    // with nothing to undo it by. Otherwise the outcome comes with its "Annulla".
    auto told = std::make_shared<bool>(false);
    const auto outcome = [this, told] {
        if (const std::optional<QString> failure = m_backup.takeSnapshotFailure()) {
            *told = true;
            return QStringLiteral("Database importato, ma la copia di sicurezza precedente non è riuscita: ")
                + *failure;
        }
        return QString();
    };
    return runBackupAction([this] { return m_backup.importDatabase(); }, outcome)
        // The action's outcome arrives on this object's thread, and only while it lives.
        .then([this, told](bool imported) {
            if (!imported)
                return QtFuture::makeReadyFuture();
            if (!*told)
                offerUndo();
            return m_sheets.load();
        })
        .unwrap();
}

void DatabaseActions::offerUndo()
{
    const std::optional<QString> snapshot = m_backup.lastImportSnapshot();
    if (!snapshot || !m_restore) {
        emit m_router.messageRequested(QStringLiteral("Database importato"));
        return;
    }
    delete m_undo;
    auto *undo = new MessageAction(
        [this, path = *snapshot] {
            if (m_restore)
                m_restore->restore(path, QStringLiteral("Importazione annullata"));
        },
        this);
    m_undo = undo;
    emit m_router.actionMessageRequested(QStringLiteral("Database importato"), QStringLiteral("Annulla"), undo);
}

QFuture<void> DatabaseActions::exportSheets()
{
    return runBackupAction(
        [this] { return m_spreadsheet.exportSheets(); }, [] { return QStringLiteral("Foglio di calcolo esportato"); })
        .then([](bool) {});
}

QFuture<bool> DatabaseActions::runBackupAction(
    const std::function<QFuture<bool>()> &action, const std::function<QString()> &successMessage)
{
    QFuture<bool> started;
    try {
        started = action();
    } catch (...) {
        started = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    followProgress(started);
    // One continuation takes every outcome: onFailed() after a cancelled QFuture<bool> (the
    // app closing meanwhile) would read a result that is not there.
    return Async::on(this, started).then([this, successMessage](QFuture<bool> outcome) {
        try {
            const bool done = outcome.result();
            // An empty message is told by the caller, with what it does next.
            if (const QString message = done ? successMessage() : QString(); !message.isEmpty())
                emit m_router.messageRequested(message);
            return done;
        } catch (const std::exception &error) {
            emit m_router.messageRequested(
                QStringLiteral("Operazione non riuscita: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            emit m_router.messageRequested(QStringLiteral("Operazione non riuscita: errore sconosciuto"));
        }
        return false;
    });
}

void DatabaseActions::followProgress(const QFuture<bool> &action)
{
    if (action.isFinished())
        return;
    auto *watcher = new QFutureWatcher<bool>(this);
    auto *deadline = new QTimer(watcher);
    deadline->setSingleShot(true);
    deadline->setInterval(int(noticeableMs));
    // Timed from the first progress reported: an action may first wait for a dialog.
    auto clock = std::make_shared<QElapsedTimer>();
    const auto update = [this, watcher, deadline, clock] {
        const int minimum = watcher->progressMinimum();
        const int maximum = watcher->progressMaximum();
        // No range yet, or none any more: the action waits on the user (a dialog), not on work.
        if (maximum <= minimum) {
            deadline->stop();
            setProgress(0, false);
            return;
        }
        if (!clock->isValid()) {
            clock->start();
            deadline->start();
        }
        const double done = double(watcher->progressValue() - minimum) / double(maximum - minimum);
        const qint64 elapsed = clock->elapsed();
        const bool slow = elapsed >= noticeableMs
            || (elapsed >= judgedAfterMs && done > 0 && double(elapsed) / done >= double(noticeableMs));
        setProgress(done, m_progressShown || slow);
    };
    QObject::connect(watcher, &QFutureWatcherBase::progressRangeChanged, watcher, update);
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, watcher, update);
    QObject::connect(deadline, &QTimer::timeout, watcher, update);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] {
        watcher->deleteLater();
        setProgress(0, false);
    });
    watcher->setFuture(action);
}

void DatabaseActions::setProgress(double progress, bool shown)
{
    if (progress == m_progress && shown == m_progressShown)
        return;
    m_progress = progress;
    m_progressShown = shown;
    emit progressChanged();
}
