#include "app/app_composition.h"
#include "database/app_database.h"
#include "database/database_path_native.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "platform/random_source.h"

#include <QApplication>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

int main(int argc, char *argv[])
{
    // QApplication rather than QGuiApplication: the native file and print dialogs are widgets.
    QApplication application(argc, argv);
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
        QQmlApplicationEngine engine;
        if (!composition.load(engine))
            return 1;
        status = QApplication::exec();
    }
    // The window and the screens are gone; what they handed to the database still ends whole.
    AppDatabase::instance().waitForIdle();
    // A report may still be on its way for an editor that has closed: it reads the fonts that
    // go with the application object.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
