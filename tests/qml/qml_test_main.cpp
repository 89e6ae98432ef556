// Runs one Qt Quick Test file (given with -input) against the app's QML module, in the
// Material style and fonts the app uses.
#include "database/app_database.h"
#include "fakes.h"
#include "models/branding_settings.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/technician_dialog.h"
#include "screens/sheet_photo_provider.h"
#include "services/unsaved_edits.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <memory>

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

    // An editor of a new, empty sheet, for the controls bound to one.
    Q_INVOKABLE SheetEditorState *sheetEditorState()
    {
        if (!m_database) {
            m_database = std::make_unique<AppDatabase>(
                [this] { return m_folder.filePath(QStringLiteral("velmora.sqlite")); });
            m_unsavedEdits = std::make_unique<UnsavedEdits>(*m_database);
        }
        auto sheet = std::make_shared<AthleteSheet>(AthleteSheet::Init {
            .id = QStringLiteral("widget-test"), .createdAt = {}, .updatedAt = {}, .fields = {} });
        // Kept by this object, so that every editor is gone before the database it saves to.
        auto *state = new SheetEditorState(
            sheet, BrandingSettings(), m_clock, m_dialogs, m_printer, m_photos, *m_unsavedEdits, this);
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
        return state;
    }

    // Lets go of the editors, then of their database, while the application still runs.
    void release()
    {
        for (SheetEditorState *editor : findChildren<SheetEditorState *>(Qt::FindDirectChildrenOnly)) {
            editor->dispose();
            delete editor;
        }
        m_unsavedEdits.reset();
        if (m_database)
            m_database->waitForIdle();
        m_database.reset();
    }

private:
    QTemporaryDir m_folder;
    SteppingClock m_clock { 1'750'000'000'000'000 };
    ScriptedFileDialogs m_dialogs;
    ScriptedPrintService m_printer;
    SheetPhotos m_photos;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<UnsavedEdits> m_unsavedEdits;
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

    void cleanupTestCase() { m_states.release(); }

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
