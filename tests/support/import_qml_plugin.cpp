#include <QtQml/qqmlextensionplugin.h>

// Links the statically built QML module into test programs that load QML.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)
