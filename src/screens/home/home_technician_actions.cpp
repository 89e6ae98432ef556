#include "screens/home/home_technician_actions.h"

#include "platform/async.h"
#include "screens/home/home_screen.h"
#include "screens/home/technician_dialog.h"

HomeTechnicianActions::HomeTechnicianActions(HomeScreenState &home)
    : m_home(home)
{ }

QFuture<void> HomeTechnicianActions::initialize()
{
    HomeScreenState *home = &m_home;
    // A failed read or save ends the sequence: no dialog, no load, the screen keeps loading.
    return Async::on(home, home->m_technicianRepository.read())
        .then([home](const std::optional<Technician> &stored) -> QFuture<void> {
            home->m_technician = stored;
            if (stored)
                return home->load();
            auto *dialog = new TechnicianDialogState(home);
            emit home->technicianRequested(dialog);
            return Async::on(home, dialog->result())
                .then([home, dialog](const Technician &technician) {
                    dialog->deleteLater();
                    return Async::on(home, home->m_technicianRepository.save(technician))
                        .then([home, technician] {
                            home->setTechnician(technician);
                            return home->load();
                        })
                        .unwrap();
                })
                .unwrap();
        })
        .unwrap();
}
