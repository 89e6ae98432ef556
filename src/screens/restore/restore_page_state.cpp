/*
 * Lists the database's snapshots, checks them one by one and puts one back, either picked on the
 * page or offered at start after the database was set aside. refresh() fills `m_snapshots` with
 * unchecked entries and checkNext() walks along them, each step starting the next, while
 * `m_generation` stops a chain that belongs to an older refresh(). The snapshot files are read
 * through AppDatabase::run, and the list is changed only in the continuations. Both ways of
 * restoring meet in restore(), which on success reloads the home list and lists the snapshots
 * again.
 */
#include "screens/restore/restore_page_state.h"

#include "app/router.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "screens/home/home_screen.h"
#include "screens/page_requests.h"
#include "snapshots/snapshot_store.h"

#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

namespace {

QString instantText(const LocalDateTime &at)
{
    const QDate date = at.date();
    // Whole minutes since midnight, with the seconds cut off: 14:05:59 gives 845, written as 845 /
    // 60 = 14 and 845 % 60 = 05.
    const qint64 minutes = at.microsecondOfDay() / 60'000'000;
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString sizeText(qint64 size)
{
    // SI units count in thousands, and the Italian locale writes a decimal comma: 1500000 bytes
    // read "1,5 MB".
    return QLocale(QLocale::Italian, QLocale::Italy).formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString count(int number, const char *one, const char *many)
{
    // Only 1 takes the singular, so zero reads "0 schede".
    return QString::number(number) + QLatin1Char(' ') + QString::fromUtf8(number == 1 ? one : many);
}

} // namespace

RestorePageState::RestorePageState(
    AppDatabase &database, const SnapshotStore &store, HomeScreenState &sheets, Router &router, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_store(store)
    , m_sheets(sheets)
    , m_router(router)
{ }

void RestorePageState::refresh()
{
    // Each continuation keeps the number it started with and drops out once a later call has
    // raised it, so a slow, older listing cannot replace a newer one.
    const quint64 generation = ++m_generation;
    // The folder is read on the worker, which knows where the database is once it is open.
    Async::on(this, m_database.run([](Sqlite::Connection &connection) {
        return SnapshotStore::list(SnapshotStore::folderFor(connection.path()));
    })).then([this, generation](QFuture<std::vector<SnapshotStore::Snapshot>> listed) {
        if (generation != m_generation)
            return;
        // Stays empty when the listing fails, so after the message the page shows no entries
        // instead of outdated ones.
        std::vector<SnapshotStore::Snapshot> snapshots;
        try {
            snapshots = listed.result();
        } catch (const std::exception &error) {
            emit m_router.messageRequested(
                QStringLiteral("Operazione non riuscita: ") + QString::fromUtf8(error.what()));
        }
        m_snapshots.clear();
        for (const SnapshotStore::Snapshot &snapshot : snapshots) {
            // The plain size is stored beside the text because checkNext() needs it to write
            // `detail` again after the check.
            m_snapshots.append(QVariantMap { { QStringLiteral("path"), snapshot.path },
                { QStringLiteral("takenAt"), instantText(snapshot.takenAt) },
                { QStringLiteral("reason"), SnapshotStore::label(snapshot.reason) },
                { QStringLiteral("size"), snapshot.size },
                { QStringLiteral("detail"), QStringLiteral("Verifica in corso · ") + sizeText(snapshot.size) },
                { QStringLiteral("damaged"), false }, { QStringLiteral("checked"), false } });
        }
        // The list is shown before the first check ends; until an entry is `checked`, restoreAt()
        // refuses it.
        emit snapshotsChanged();
        checkNext(generation, 0);
    });
}

// One snapshot at a time, each its own task on the worker: a coach who saves meanwhile waits
// for one check, not for all of them.
void RestorePageState::checkNext(quint64 generation, int index)
{
    // The generation is compared first: `index` belongs to the list of that generation, and the
    // end of that list ends the chain.
    if (generation != m_generation || index >= m_snapshots.size())
        return;
    const QString path = m_snapshots[index].toMap().value(QStringLiteral("path")).toString();
    Async::on(this, m_database.run([path](Sqlite::Connection &) { return SnapshotStore::inspect(path); }))
        .then([this, generation, index](QFuture<SnapshotStore::Contents> inspected) {
            if (generation != m_generation)
                return;
            SnapshotStore::Contents contents;
            try {
                contents = inspected.result();
            } catch (const std::exception &error) {
                contents.fault = QString::fromUtf8(error.what());
            }
            // toMap() gives a copy, so the changed map has to be written back into the list below.
            QVariantMap snapshot = m_snapshots[index].toMap();
            const QString size = sizeText(snapshot.value(QStringLiteral("size")).toLongLong());
            snapshot.insert(QStringLiteral("checked"), true);
            snapshot.insert(QStringLiteral("damaged"), !contents.sound);
            snapshot.insert(QStringLiteral("detail"),
                contents.sound ? count(contents.athletes, "atleta", "atleti") + QStringLiteral(" · ")
                        + count(contents.sheets, "scheda", "schede") + QStringLiteral(" · ") + size
                               : QStringLiteral("Copia danneggiata · ") + size);
            m_snapshots[index] = snapshot;
            emit snapshotsChanged();
            checkNext(generation, index + 1);
        });
}

void RestorePageState::restoreAt(int index)
{
    if (m_restoring || index < 0 || index >= m_snapshots.size())
        return;
    const QVariantMap snapshot = m_snapshots[index].toMap();
    // Only an entry that has passed its check goes on to the question.
    if (!snapshot.value(QStringLiteral("checked")).toBool() || snapshot.value(QStringLiteral("damaged")).toBool())
        return;
    auto *request = new ConfirmationRequest(QStringLiteral("Ripristinare questa copia?"),
        QStringLiteral("Il database tornerà com’era il %1 (%2). Prima del ripristino verrà salvata una copia "
                       "dello stato attuale, così potrai tornare indietro.")
            .arg(snapshot.value(QStringLiteral("takenAt")).toString(),
                snapshot.value(QStringLiteral("reason")).toString().toLower()),
        QStringLiteral("Ripristina"), this);
    const QString path = snapshot.value(QStringLiteral("path")).toString();
    QFuture<bool> answer = request->answer();
    emit m_router.confirmationRequested(request);
    Async::on(this, answer).then([this, request, path](bool yes) {
        // The request is a child of this object and would otherwise stay until this object goes.
        // Its destructor's respond(false) has no effect here, since the answer is already given.
        request->deleteLater();
        if (yes)
            restore(path, QStringLiteral("Database ripristinato"));
    });
}

QFuture<bool> RestorePageState::restore(const QString &path, const QString &successMessage)
{
    // While this is set restoreAt() does nothing. The continuation clears it before looking at the
    // outcome, so a failure does not leave it set.
    setRestoring(true);
    // The task gets the store's address and a copy of the path, not `this`, so it touches no page
    // state from the worker. The store has to outlive the task.
    const SnapshotStore *store = &m_store;
    return Async::on(this, m_database.run([store, path](Sqlite::Connection &connection) {
        store->restore(connection, path);
    })).then([this, successMessage](QFuture<void> done) {
        setRestoring(false);
        try {
            // The future is already finished, so this does not wait: it rethrows what the task
            // threw, as a QFuture<void> has no result() to do so.
            done.waitForFinished();
        } catch (const std::exception &error) {
            emit m_router.messageRequested(
                QStringLiteral("Ripristino non riuscito: ") + QString::fromUtf8(error.what()));
            return false;
        } catch (...) {
            emit m_router.messageRequested(QStringLiteral("Ripristino non riuscito: errore sconosciuto"));
            return false;
        }
        // The home list still holds what was read before the restore, so it is loaded again.
        m_sheets.load();
        emit m_router.messageRequested(successMessage);
        emit restored();
        refresh();
        return true;
    });
}

// Gives true when the database was set aside, whatever the coach answers and even if the restore
// fails, and false when there was nothing to set aside. The caller takes true as the sign to read
// its data again.
QFuture<bool> RestorePageState::offerRecoveryAtStart(bool everyPage)
{
    using Found = std::optional<DatabaseRecovery::SetAside>;
    AppDatabase *database = &m_database;
    QFuture<Found> found = everyPage
        ? m_database.checkEveryPage()
        : m_database.run([database](Sqlite::Connection &) { return database->setAsideAtStart(); });
    struct Offer
    {
        DatabaseRecovery::SetAside setAside;
        std::optional<SnapshotStore::Snapshot> snapshot;
        SnapshotStore::Contents contents;
    };
    // The steps below return futures themselves. unwrap() makes the next step wait for the inner
    // one; without it that step would be handed a future in place of the search's outcome or the
    // answer.
    return Async::on(this, found)
        .then([this](QFuture<Found> checked) -> QFuture<std::optional<Offer>> {
            Found setAside;
            try {
                setAside = checked.result();
            } catch (const std::exception &) {
                // A database that cannot be opened says so where the list would be.
            }
            // Also taken when the check threw, because `setAside` is then still empty.
            if (!setAside)
                return QtFuture::makeReadyFuture(std::optional<Offer>());
            // The newest snapshot that passes its check, looked for on the worker.
            return Async::on(this, m_database.run([setAside = *setAside](Sqlite::Connection &connection) {
                Offer offer { setAside, std::nullopt, {} };
                for (const SnapshotStore::Snapshot &snapshot :
                    SnapshotStore::list(SnapshotStore::folderFor(connection.path()))) {
                    // When no snapshot passes, `contents` is left with the last one inspected, so
                    // it describes the offer only if `snapshot` is set.
                    offer.contents = SnapshotStore::inspect(snapshot.path);
                    if (offer.contents.sound) {
                        offer.snapshot = snapshot;
                        break;
                    }
                }
                return std::optional<Offer>(offer);
            }));
        })
        .unwrap()
        .then([this](QFuture<std::optional<Offer>> looked) -> QFuture<bool> {
            std::optional<Offer> offer;
            try {
                offer = looked.result();
            } catch (const std::exception &error) {
                emit m_router.messageRequested(
                    QStringLiteral("Operazione non riuscita: ") + QString::fromUtf8(error.what()));
                // True although nothing is offered: the database was set aside before the search
                // failed, so the data has to be read again.
                return QtFuture::makeReadyFuture(true);
            }
            if (!offer)
                return QtFuture::makeReadyFuture(false);
            const QString what
                = QStringLiteral("Il database non si apriva correttamente (%1) ed è stato messo da parte, "
                                 "senza cancellarlo, come «%2».")
                      .arg(offer->setAside.reason, QFileInfo(offer->setAside.path).fileName());
            if (!offer->snapshot) {
                emit m_router.messageRequested(what
                    + QStringLiteral(" Non c’è una copia di sicurezza da ripristinare: si parte da un database vuoto."));
                return QtFuture::makeReadyFuture(true);
            }
            auto *request = new ConfirmationRequest(QStringLiteral("Database danneggiato"),
                what
                    + QStringLiteral("\n\nRipristinare la copia di sicurezza più recente, del %1 (%2: %3 · %4)?")
                          .arg(instantText(offer->snapshot->takenAt),
                              SnapshotStore::label(offer->snapshot->reason).toLower(),
                              count(offer->contents.athletes, "atleta", "atleti"),
                              count(offer->contents.sheets, "scheda", "schede")),
                QStringLiteral("Ripristina"), this);
            request->setCancelLabel(QStringLiteral("Inizia vuoto"));
            // Only the two buttons answer. A request destroyed unanswered still answers no, which
            // goes on without a restore.
            request->setDismissible(false);
            QFuture<bool> answer = request->answer();
            emit m_router.confirmationRequested(request);
            return Async::on(this, answer)
                .then([this, request, path = offer->snapshot->path](bool yes) -> QFuture<bool> {
                    request->deleteLater();
                    if (!yes)
                        return QtFuture::makeReadyFuture(true);
                    // restore() has already told the coach how it went. Its result is replaced by
                    // true because the database in use has changed even when the restore fails.
                    return restore(path, QStringLiteral("Database ripristinato")).then([](bool) { return true; });
                })
                .unwrap();
        })
        .unwrap();
}

void RestorePageState::setRestoring(bool restoring)
{
    if (restoring == m_restoring)
        return;
    m_restoring = restoring;
    emit restoringChanged();
}
