#pragma once

#include "app/app_composition.h"
#include "database/app_database.h"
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

// Dialog answers given in advance; every call is recorded for the test to check.
class ScriptedFileDialogs final : public FileDialogs
{
public:
    struct Call
    {
        QString kind; // "open" or "save"
        QString title;
        QString proposedName;
        FileFilter filter;
        QByteArray bytes;
    };

    std::deque<std::optional<QByteArray>> openAnswers;
    std::deque<bool> saveAnswers;
    std::vector<Call> calls;

    QFuture<std::optional<QByteArray>> openFile(const QString &title, const FileFilter &filter) override;
    QFuture<bool> saveFile(const QString &title, const QString &proposedName, const FileFilter &filter,
        const QByteArray &bytes) override;
};

class FixedRandomSource final : public RandomSource
{
public:
    QByteArray bytes(int count) override { return QByteArray(count, '\x2a'); }
};

// The real window, on a data folder of its own, with scripted file dialogs.
class E2eApp
{
public:
    // `prepareData` may put a database in place before the app opens it.
    explicit E2eApp(const std::function<void(const QString &databasePath)> &prepareData = {});
    ~E2eApp();

    QString databasePath() const { return m_databasePath; }
    AppDatabase &database() { return *m_database; }
    QQuickWindow *window() const;
    AppComposition &composition() { return *m_composition; }
    ScriptedFileDialogs dialogs;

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

private:
    QTemporaryDir m_dir;
    QString m_databasePath;
    std::unique_ptr<AppDatabase> m_database;
    SystemClock m_clock;
    FixedRandomSource m_random;
    std::unique_ptr<AppComposition> m_composition;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
