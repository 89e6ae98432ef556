#include "screens/home/home_technician_actions.h"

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

// Loads the list; then, unless a failed save has already said why, tells the coach when
// nothing can be stored, before the first edit is lost to it.
QFuture<void> HomeTechnicianActions::loadList(HomeScreenState *home, bool checkWrites)
{
    return home->load()
        .then([home, checkWrites](QFuture<void> loaded) -> QFuture<void> {
            try {
                loaded.waitForFinished();
            } catch (const std::exception &error) {
                home->failStart(readFailure(error));
                return QtFuture::makeReadyFuture();
            }
            if (!checkWrites)
                return QtFuture::makeReadyFuture();
            return Async::on(home, home->m_services.database.checkWritable())
                .then([home](QFuture<void> checked) {
                    try {
                        checked.waitForFinished();
                    } catch (const std::exception &error) {
                        emit home->messageRequested(
                            QStringLiteral("Salvataggio non possibile: ") + QString::fromUtf8(error.what()));
                    }
                });
        })
        .unwrap();
}

HomeTechnicianActions::HomeTechnicianActions(HomeScreenState &home)
    : m_home(home)
{ }

QFuture<void> HomeTechnicianActions::initialize()
{
    HomeScreenState *home = &m_home;
    // A database that cannot be opened or read ends the sequence, with the reason where the list
    // would be. One that cannot be written still shows its sheets, and says why nothing is stored.
    return Async::on(home, home->m_technicianRepository.read())
        .then([home](QFuture<std::optional<Technician>> read) -> QFuture<void> {
            std::optional<Technician> stored;
            try {
                stored = read.result();
            } catch (const std::exception &error) {
                home->failStart(readFailure(error));
                return QtFuture::makeReadyFuture();
            }
            home->m_technician = stored;
            if (stored)
                return loadList(home, true);
            auto *dialog = new TechnicianDialogState(home);
            emit home->technicianRequested(dialog);
            return Async::on(home, dialog->result())
                .then([home, dialog](const Technician &technician) {
                    dialog->deleteLater();
                    // The author of this run's new sheets, even when it could not be stored:
                    // the next start then asks again.
                    home->setTechnician(technician);
                    return Async::on(home, home->m_technicianRepository.save(technician))
                        .then([home](QFuture<void> saved) {
                            try {
                                saved.waitForFinished();
                            } catch (const std::exception &error) {
                                emit home->messageRequested(QStringLiteral("Salvataggio non riuscito: ")
                                    + QString::fromUtf8(error.what()));
                                return loadList(home, false);
                            }
                            return loadList(home, true);
                        })
                        .unwrap();
                })
                .unwrap();
        })
        .unwrap();
}
