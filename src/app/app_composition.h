#pragma once

#include <memory>

class AppDatabase;
class BrandingActions;
class Clock;
class DatabaseActions;
class RestorePageState;
class DailySnapshots;
class DatabaseBackupService;
class FileDialogs;
class HomeScreenState;
class PrintService;
class QuitGuard;
class QQmlApplicationEngine;
class RandomSource;
class Router;
class SheetLibrary;
class SheetPhotos;
class SnapshotStore;
class SpreadsheetExportService;
class SquadPageState;
class TechnicianActions;
class UnsavedEdits;
class VelmoraApp;
class ZovBackupCodec;

// The objects behind the window, wired the same way by the application and by the
// end-to-end tests (which pass scripted dialogs and a database of their own). Screens
// get what they use from here; none of them reaches back into this layer.
struct AppComposition
{
    AppComposition(AppDatabase &database, FileDialogs &fileDialogs, PrintService &printer, const Clock &clock,
        RandomSource &random);
    ~AppComposition();

    // Registers the image provider, loads the window and starts the root's loads.
    bool load(QQmlApplicationEngine &engine);

    std::unique_ptr<VelmoraApp> app;
    std::unique_ptr<ZovBackupCodec> codec;
    std::unique_ptr<DatabaseBackupService> backupService;
    std::shared_ptr<SheetPhotos> photos;
    std::unique_ptr<UnsavedEdits> unsavedEdits;
    std::unique_ptr<QuitGuard> quitGuard;
    std::unique_ptr<SpreadsheetExportService> spreadsheetExport;
    std::unique_ptr<SheetLibrary> library;
    std::unique_ptr<Router> router;
    std::unique_ptr<SnapshotStore> snapshots;
    std::unique_ptr<DailySnapshots> dailySnapshots;
    // Declared last: the screen and its actions go first.
    std::unique_ptr<HomeScreenState> home;
    std::unique_ptr<TechnicianActions> technician;
    std::unique_ptr<BrandingActions> branding;
    std::unique_ptr<RestorePageState> restorePage;
    std::unique_ptr<DatabaseActions> databaseActions;
    std::unique_ptr<SquadPageState> squadPage;
};

// Fonts, style and application names; call once after the application object exists.
void prepareApplication();
