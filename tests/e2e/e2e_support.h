#pragma once

#include "app/app_composition.h"
#include "database/app_database.h"
#include "fakes.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/random_source.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Puts a database at `path` holding these settings, written the way the app writes them.
void storeSettings(const QString &path, const std::vector<std::pair<QString, QString>> &settings);
// The same with only the technician Mario Rossi, so that the app starts on the home screen.
void storeTechnician(const QString &path);

// The text input inside a field (the field itself for a one-line field), or null.
QQuickItem *inputOf(QQuickItem *field);

// Words, accents and a symbol repeated to exactly `length` characters, ending on a letter
// (no trimming shortens it), with a line break every 80 characters when `lines` is set.
QString longText(qsizetype length, bool lines = false);

// The real window, on a data folder of its own, with scripted file dialogs.
class E2eApp
{
public:
    // `prepareData` may put a database in place before the app opens it. The app uses
    // `fileDialogs` when given, the scripted `dialogs` otherwise.
    explicit E2eApp(const std::function<void(const QString &databasePath)> &prepareData = {},
        FileDialogs *fileDialogs = nullptr);
    ~E2eApp();

    // Closes the window and ends the app as the process does on exit, whatever is pending;
    // the data folder stays until the E2eApp goes.
    void close();

    QString databasePath() const { return m_databasePath; }
    AppDatabase &database() { return *m_database; }
    QQuickWindow *window() const;
    AppComposition &composition() { return *m_composition; }
    ScriptedFileDialogs dialogs;
    ScriptedPrintService printer;

    // The visible item (or popup item) with this objectName, or null.
    QQuickItem *find(const QString &objectName) const;
    QList<QQuickItem *> findAll(const QString &objectName) const;
    // Texts of the visible Text/Label items below `root` (the whole window by default).
    QStringList visibleTexts(QQuickItem *root = nullptr) const;
    bool showsText(const QString &text) const { return visibleTexts().contains(text); }

    void click(QQuickItem *item);
    void type(QQuickItem *field, const QString &text);
    void key(Qt::Key key);
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
    // Waits for an import's preview and clicks its "Importa"; false when none came.
    bool acceptImportPreview(int timeoutMs = 60000);

private:
    QTemporaryDir m_dir;
    QString m_databasePath;
    std::unique_ptr<AppDatabase> m_database;
    SystemClock m_clock;
    FixedRandomSource m_random;
    std::unique_ptr<AppComposition> m_composition;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
