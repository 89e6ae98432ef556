/*
 * Builds the objects behind the window and joins them to the QML engine. The constructor creates
 * them in dependency order, then makes the links that go from an earlier object to a later one.
 * load() hands the ones QML needs to the root as initial properties and starts the loads only when
 * the window exists. prepareApplication() sets the process-wide names, style, translations and
 * fonts, and has to run before a composition is loaded.
 */
#include "app/app_composition.h"

#include "app/quit_guard.h"
#include "app/router.h"
#include "app/velmora_app.h"
#include "backup/database_backup_service.h"
#include "backup/zov_backup_codec.h"
#include "library/sheet_library.h"
#include "screens/home/branding_actions.h"
#include "screens/home/database_actions.h"
#include "screens/home/home_screen.h"
#include "screens/home/technician_actions.h"
#include "screens/sheet_photo_provider.h"
#include "services/spreadsheet_export_service.h"
#include "services/unsaved_edits.h"
#include "snapshots/daily_snapshots.h"
#include "snapshots/snapshot_store.h"
#include "screens/restore/restore_page_state.h"
#include "screens/squad/squad_page_state.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTranslator>

// Members are initialised in the order the header declares them, whatever the order of this list,
// so moving a declaration there can pass a constructor an object not made yet. Destruction runs
// the other way, from squadPage back to app.
AppComposition::AppComposition(AppDatabase &database, FileDialogs &fileDialogs, PrintService &printer,
    const Clock &clock, RandomSource &random)
    : app(std::make_unique<VelmoraApp>(database))
    , codec(std::make_unique<ZovBackupCodec>(random))
    , backupService(std::make_unique<DatabaseBackupService>(database, *codec, fileDialogs, clock))
    , photos(std::make_shared<SheetPhotos>())
    , unsavedEdits(std::make_unique<UnsavedEdits>(database))
    , quitGuard(std::make_unique<QuitGuard>(*unsavedEdits))
    , spreadsheetExport(std::make_unique<SpreadsheetExportService>(database, fileDialogs))
    , library(std::make_unique<SheetLibrary>())
    , router(std::make_unique<Router>())
    , snapshots(std::make_unique<SnapshotStore>(clock))
    , dailySnapshots(std::make_unique<DailySnapshots>(database, *snapshots))
    , home(std::make_unique<HomeScreenState>(*app,
          HomeServices { database, fileDialogs, clock, *photos, printer, *unsavedEdits, *library, *router }))
    , technician(std::make_unique<TechnicianActions>(database, *home, *router))
    , branding(std::make_unique<BrandingActions>(*app, fileDialogs, *router))
    , restorePage(std::make_unique<RestorePageState>(database, *snapshots, *home, *router))
    , databaseActions(std::make_unique<DatabaseActions>(*backupService, *spreadsheetExport, *home, *router))
    , squadPage(std::make_unique<SquadPageState>(
          *library, *home, clock, database, *spreadsheetExport, *databaseActions))
{
    // squadPage takes home in its constructor, so home can only be given squadPage afterwards.
    home->squadWith(*squadPage);
    // The snapshot store is made after the backup service, hence a setter and not a constructor
    // argument.
    backupService->takeSnapshotsBeforeImports(*snapshots);
    databaseActions->restoreWith(*restorePage);
    // The callback captures a plain pointer and owns nothing, so it is valid only while
    // restorePage lives.
    technician->recoverWith(
        [restore = restorePage.get()](bool everyPage) { return restore->offerRecoveryAtStart(everyPage); });
    QObject::connect(dailySnapshots.get(), &DailySnapshots::failed, router.get(), &Router::messageRequested);
}

// Defaulted here because the header only forward-declares the member types, and unique_ptr needs
// them complete to delete them.
AppComposition::~AppComposition() = default;

bool AppComposition::load(QQmlApplicationEngine &engine)
{
    // The engine takes ownership of the provider, hence the bare new.
    engine.addImageProvider(QLatin1String(SheetPhotoProvider::providerId), new SheetPhotoProvider(photos));
    // Has to precede engine.load(), which creates the root with these values. They are plain
    // pointers, so the composition must outlive the engine.
    engine.setInitialProperties({ { QStringLiteral("app"), QVariant::fromValue(app.get()) },
        { QStringLiteral("home"), QVariant::fromValue(home.get()) },
        { QStringLiteral("router"), QVariant::fromValue(router.get()) },
        { QStringLiteral("technician"), QVariant::fromValue(technician.get()) },
        { QStringLiteral("branding"), QVariant::fromValue(branding.get()) },
        { QStringLiteral("database"), QVariant::fromValue(databaseActions.get()) },
        { QStringLiteral("quitGuard"), QVariant::fromValue(quitGuard.get()) } });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Main.qml")));
    // load() reports no result: a QML file that failed shows only as an empty list of roots.
    // Nothing has been started at this point.
    if (engine.rootObjects().isEmpty())
        return false;
    app->start();
    dailySnapshots->start();
    return true;
}

namespace {

// Qt's own windows (the file and print dialogs, a text field's context menu) speak Italian like
// the rest of the program, whatever language the system is set to: the program has no other.
// The catalogues come with Qt's translations package; one that is not installed is left out.
void loadQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : { "qtbase_it", "qtdeclarative_it" }) {
        // installTranslator() takes no ownership. A loaded catalogue is released to its parent,
        // the application object; one that fails to load is deleted at the end of the pass.
        auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
        if (translator->load(QLatin1String(catalogue), folder))
            QCoreApplication::installTranslator(translator.release());
    }
}

} // namespace

void prepareApplication()
{
    // A second call does nothing, so the translators are not installed twice.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // No display name: the X11 platform plug-in would append it to every window title,
    // and the title the window manager shows must be the branding title alone.
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    // Lets the desktop match the window to its installed entry (velmora.desktop) and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadQtTranslations();
    Theme::registerFonts();
    // Comes after registerFonts(), so that the family it names can be found.
    QGuiApplication::setFont(QFont(Theme::instance().fontFamily()));
}
