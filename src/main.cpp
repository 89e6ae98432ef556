#include "app/application_run.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

int main(int argc, char *argv[])
{
    // QApplication rather than QGuiApplication: the native file and print dialogs are widgets.
    QApplication application(argc, argv);
    return runApplication(application);
}
