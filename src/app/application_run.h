#pragma once

#include <functional>

class QApplication;
class QQmlApplicationEngine;
struct AppComposition;

// Shows the window over the per-user database and runs it until the coach quits: by closing
// the window, with Ctrl+Q, by ending the desktop session, or by a termination signal. Every
// way out stores the edits not stored yet once the window is gone, or leaves them in the
// recovery file. `loaded` runs once the window is up (the quit tests use it to open a sheet).
// Returns the process's exit status.
int runApplication(QApplication &application,
    const std::function<void(AppComposition &, QQmlApplicationEngine &)> &loaded = {});
