#pragma once

#include <memory>

class AppDatabase;
class Clock;
class FileDialogs;
class HomeScreenState;
class QQmlApplicationEngine;
class RandomSource;
class VelmoraApp;

// The objects behind the window, wired the same way by the application and by the
// end-to-end tests (which pass scripted dialogs and a database of their own).
struct AppComposition
{
    AppComposition(AppDatabase &database, FileDialogs &fileDialogs, const Clock &clock, RandomSource &random);
    ~AppComposition();

    // Registers the image provider, loads the window and starts the root's loads.
    bool load(QQmlApplicationEngine &engine);

    std::unique_ptr<VelmoraApp> app;
    std::unique_ptr<HomeScreenState> home;
};

// Fonts, style and application names; call once after the application object exists.
void prepareApplication();
