#include "app/application_run.h"

#include "app/app_composition.h"
#include "database/app_database.h"
#include "database/database_path_native.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "platform/random_source.h"
#include "platform/termination_signals.h"
#include "services/unsaved_edits.h"

#include <QApplication>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QSessionManager>
#include <QThreadPool>
#include <memory>

int runApplication(
    QApplication &application, const std::function<void(AppComposition &, QQmlApplicationEngine &)> &loaded)
{
    prepareApplication();
    if (DatabasePath::supportDirectory().isEmpty())
        qDebug() << "Velmora: no per-user data folder is available";

    int status = 0;
    {
        NativeFileDialogs fileDialogs;
        NativePrintService printer;
        SystemClock clock;
        SecureRandomSource random;
        AppComposition composition(AppDatabase::instance(), fileDialogs, printer, clock, random);
        // A logout or `kill` quits the way closing the window does, without asking.
        TerminationSignals termination;
        QObject::connect(
            &termination, &TerminationSignals::received, &application, [] { QCoreApplication::quit(); });
        // The desktop session is ending: what is typed goes to the database now, since the
        // session may end the process before the event loop returns.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
            [&composition](QSessionManager &) { composition.unsavedEdits->storeBeforeExit(); });
        {
            auto engine = std::make_unique<QQmlApplicationEngine>();
            if (!composition.load(*engine))
                return 1;
            if (loaded)
                loaded(composition, *engine);
            status = QApplication::exec();
            // The window goes first: storing what is left must not keep it on the screen.
        }
        composition.unsavedEdits->storeBeforeExit();
    }
    // The screens are gone; what they handed to the database still ends whole.
    AppDatabase::instance().waitForIdle();
    // A report may still be on its way for an editor that has closed: it reads the fonts that
    // go with the application object.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
