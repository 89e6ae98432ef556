// Runs one Qt Quick Test file (given with -input) against the app's QML module, in the
// Material style and fonts the app uses.
#include "screens/home/technician_dialog.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

// The state objects the app creates in C++ and hands to its dialogs, for tests to do the same.
class TestStates : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE TechnicianDialogState *technicianDialogState()
    {
        auto *state = new TechnicianDialogState;
        QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
        return state;
    }
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::registerFonts();
        QGuiApplication::setFont(QFont(Theme::instance().fontFamily()));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("VelmoraTest", 1, 0, "TestStates", &m_states);
    }

private:
    TestStates m_states;
};

QUICK_TEST_MAIN_WITH_SETUP(velmora_qml, Setup)
#include "qml_test_main.moc"
