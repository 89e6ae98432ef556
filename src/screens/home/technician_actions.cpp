/*
 * Runs the start-up sequence: it reads the stored technician, asks for one through the router when
 * there is none, then loads the sheets and checks that the database can be written. start() wraps
 * that sequence in the optional m_recover callback, called once before and once after, and may run
 * it a second time. The steps are chained futures, and the handlers that take a future rather than
 * a value run after a failure too, which they turn into a start failure or a message.
 */
#include "screens/home/technician_actions.h"

#include "app/router.h"
#include "database/app_database.h"
#include "platform/async.h"
#include "screens/home/home_screen.h"
#include "screens/home/technician_dialog.h"

namespace {

QString readFailure(const std::exception &error)
{
    return QStringLiteral("Lettura del database non riuscita: ") + QString::fromUtf8(error.what());
}

} // namespace

// The home screen and the router are held by reference and used in later continuations, so both
// must outlive this object.
TechnicianActions::TechnicianActions(
    AppDatabase &database, HomeScreenState &sheets, Router &router, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_repository(SettingsRepository(database))
    , m_sheets(sheets)
    , m_router(router)
{ }

// The returned future completes only after the write check, because unwrap() flattens the inner
// one.
QFuture<void> TechnicianActions::loadList(bool checkWrites)
{
    return m_sheets.load()
        .then([this, checkWrites](QFuture<void> loaded) -> QFuture<void> {
            try {
                // The future has already finished here, so this does not block; it rethrows the
                // exception the load stored.
                loaded.waitForFinished();
            } catch (const std::exception &error) {
                m_sheets.failStart(readFailure(error));
                return QtFuture::makeReadyFuture();
            }
            // False after a failed save, whose message has already told the coach; a second one
            // would repeat it.
            if (!checkWrites)
                return QtFuture::makeReadyFuture();
            // Runs after the load, so a database that can be read but not written still shows its
            // sheets and adds only a message.
            return Async::on(this, m_database.checkWritable()).then([this](QFuture<void> checked) {
                try {
                    checked.waitForFinished();
                } catch (const std::exception &error) {
                    emit m_router.messageRequested(
                        QStringLiteral("Salvataggio non possibile: ") + QString::fromUtf8(error.what()));
                }
            });
        })
        .unwrap();
}

// Without a callback this is a single pass. With one, the result of the first call is ignored and
// the sequence runs even if that call failed. The second call follows whatever the sequence gave,
// and true from it starts one more pass, with no further callback, so there are at most two.
QFuture<void> TechnicianActions::start()
{
    if (!m_recover)
        return readTechnician();
    return Async::on(this, m_recover(false))
        .then([this](QFuture<bool>) { return readTechnician(); })
        .unwrap()
        .then([this](QFuture<void>) { return Async::on(this, m_recover(true)); })
        .unwrap()
        .then([this](QFuture<bool> setAside) {
            bool again = false;
            try {
                // A failed second call throws here and leaves the flag false, so the first pass
                // stands.
                again = setAside.result();
            } catch (const std::exception &) {
            }
            return again ? readTechnician() : QtFuture::makeReadyFuture();
        })
        .unwrap();
}

QFuture<void> TechnicianActions::readTechnician()
{
    // A database that cannot be opened or read ends the sequence, with the reason where the list
    // would be. One that cannot be written still shows its sheets, and says why nothing is stored.
    return Async::on(this, m_repository.read())
        .then([this](QFuture<std::optional<Technician>> read) -> QFuture<void> {
            std::optional<Technician> stored;
            try {
                stored = read.result();
            } catch (const std::exception &error) {
                m_sheets.failStart(readFailure(error));
                return QtFuture::makeReadyFuture();
            }
            if (stored) {
                // Set before the list loads, so the author is known by the time the sheets are on
                // show.
                m_sheets.setTechnician(*stored);
                return loadList(true);
            }
            auto *dialog = new TechnicianDialogState(this);
            emit m_router.technicianRequested(dialog);
            // This continuation takes the technician itself, so it runs only once the dialog has
            // given an answer.
            return Async::on(this, dialog->result())
                .then([this, dialog](const Technician &technician) {
                    // Deletion waits for the event loop, as the dialog's own code may still be on
                    // the call stack.
                    dialog->deleteLater();
                    // The author of this run's new sheets, even when it could not be stored:
                    // the next start then asks again.
                    m_sheets.setTechnician(technician);
                    return Async::on(this, m_repository.save(technician))
                        .then([this](QFuture<void> saved) {
                            try {
                                saved.waitForFinished();
                            } catch (const std::exception &error) {
                                emit m_router.messageRequested(QStringLiteral("Salvataggio non riuscito: ")
                                    + QString::fromUtf8(error.what()));
                                return loadList(false);
                            }
                            return loadList(true);
                        })
                        .unwrap();
                })
                .unwrap();
        })
        .unwrap();
}
