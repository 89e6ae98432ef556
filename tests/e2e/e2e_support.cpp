/*
 * Runs the real app inside the test process, on a temporary data folder, and drives its window as
 * a user would. The constructor builds database, composition and QML engine in that order, because
 * the later ones use the earlier, and close() takes them down in reverse. Tests then look items up
 * by objectName among those visible, send mouse and key events to the window, and poll with
 * waitFor(), which keeps the event loop turning meanwhile. The free functions prepare a database
 * before the app opens it, or build and find things that tests need.
 */
#include "e2e_support.h"

#include "database/database_path_native.h"
#include "repositories/settings_repository.h"
#include "test_support.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

E2eApp::E2eApp(const std::function<void(const QString &)> &prepareData, FileDialogs *fileDialogs)
{
    const QString support = m_dir.filePath(QStringLiteral("share"));
    m_databasePath = support + QStringLiteral("/velmora/velmora.sqlite");
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // before prepareData opens the path.
    if (prepareData) {
        QDir().mkpath(support + QStringLiteral("/velmora"));
        prepareData(m_databasePath);
    }
    m_database = std::make_unique<AppDatabase>(
        [support] { return DatabasePath::resolveDatabasePath(support, QString()); });
    prepareApplication();
    m_composition = std::make_unique<AppComposition>(
        *m_database, fileDialogs ? *fileDialogs : dialogs, printer, m_clock, m_random);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_composition->load(*m_engine);
}

E2eApp::~E2eApp()
{
    // Runs before the members are destroyed, so the pool is idle by the time m_dir removes the
    // data folder. After an explicit close() the resets find null pointers and do nothing.
    close();
}

void E2eApp::close()
{
    // The order of main(): the window, then the screens, then what they left to the database.
    m_engine.reset();
    m_composition.reset();
    m_database.reset();
    // Work left on the pool (a report for a closed editor) ends before the next test starts.
    QThreadPool::globalInstance()->waitForDone();
}

QQuickWindow *E2eApp::window() const
{
    return !m_engine || m_engine->rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
}

QList<QQuickItem *> E2eApp::findAll(const QString &objectName) const
{
    QList<QQuickItem *> found;
    if (!window())
        return found;
    TestSupport::visitVisibleItems(window()->contentItem(), [&](QQuickItem *item) {
        // A popup's objectName sits on the popup object; its item is what is drawn.
        const bool popupNamed = item->inherits("QQuickPopupItem") && item->parent()
            && item->parent()->objectName() == objectName;
        if (item->objectName() == objectName || popupNamed)
            found.append(item);
    });
    return found;
}

bool E2eApp::acceptImportPreview(int timeoutMs)
{
    QQuickItem *button = nullptr;
    // The condition leaves its last lookup in `button`, so the click below uses the item that
    // passed the test. If the time runs out, nothing is clicked.
    if (!waitFor(
            [&] {
                button = find(QStringLiteral("import-preview-import-button"));
                return button && button->isEnabled() && button->opacity() > 0;
            },
            timeoutMs))
        return false;
    // The dialog's opening transition done: a click mid-way can land outside it.
    QTest::qWait(250);
    click(button);
    // Gone, its closing transition too: until then its modal shade takes the clicks.
    return waitFor([this] { return !find(QStringLiteral("import-preview-dialog")); });
}

QQuickItem *E2eApp::find(const QString &objectName) const
{
    const auto all = findAll(objectName);
    return all.isEmpty() ? nullptr : all.first();
}

QStringList E2eApp::visibleTexts(QQuickItem *root) const
{
    QStringList texts;
    // Without a root this needs an open window: after close() there is no content item to start
    // from.
    TestSupport::visitVisibleItems(root ? root : window()->contentItem(), [&](QQuickItem *item) {
        if (item->inherits("QQuickText") && item->opacity() > 0)
            texts << item->property("text").toString();
    });
    return texts;
}

void E2eApp::click(QQuickItem *item)
{
    if (!item) {
        qWarning("E2eApp::click: no such item");
        return;
    }
    // Pages slide in and out: click once the navigator has settled. A late save may rebuild a
    // list meanwhile and delete the item found before: look it up again by its name then.
    const QPointer<QQuickItem> target(item);
    const QString name = item->objectName();
    if (QQuickItem *navigator = find(QStringLiteral("navigator")))
        waitFor([navigator] { return !navigator->property("busy").toBool(); });
    // The QPointer turns null when the item is deleted. An item without a name cannot be looked up
    // again, so that click is given up.
    if (!target) {
        item = name.isEmpty() ? nullptr : find(name);
        if (!item) {
            qWarning("E2eApp::click: the item went away before it could be clicked");
            return;
        }
    }
    // An item of 40 by 20 whose corner is at (100, 50) in the scene is clicked at (120, 60).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void E2eApp::type(QQuickItem *field, const QString &text)
{
    QQuickItem *input = field;
    // Takes the first text input visited. If there is none, the field itself gets the focus.
    TestSupport::visitVisibleItems(field, [&](QQuickItem *item) {
        if (input == field && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")))
            input = item;
    });
    input->forceActiveFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void E2eApp::key(Qt::Key key)
{
    QTest::keyClick(window(), key);
}

bool E2eApp::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

void storeSettings(const QString &path, const std::vector<std::pair<QString, QString>> &settings)
{
    AppDatabase database([path] { return path; });
    // Awaited one by one, so no write is pending when the local database goes out of scope.
    for (const auto &[key, value] : settings)
        TestSupport::await(SettingsRepository(database).write(key, value));
}

void storeTechnician(const QString &path)
{
    storeSettings(path,
        { { QStringLiteral("technician_first_name"), QStringLiteral("Mario") },
            { QStringLiteral("technician_last_name"), QStringLiteral("Rossi") } });
}

QQuickItem *inputOf(QQuickItem *field)
{
    if (field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit"))
        return field;
    for (QQuickItem *child : field->childItems()) {
        if (QQuickItem *input = inputOf(child))
            return input;
    }
    return nullptr;
}

QString longText(qsizetype length, bool lines)
{
    const QString words = QStringLiteral("Tiro lungo però preciso · ");
    QString text;
    text.reserve(length);
    // Stops one short to leave room for the closing x: a length of 5 gives "Tirox".
    while (text.size() < length - 1) {
        // Index 80 becomes a break, then 161, which leaves 80 characters between breaks. The break
        // takes the place of a letter, so the length is unchanged.
        if (lines && text.size() % 81 == 80)
            text += QLatin1Char('\n');
        else
            text += words[text.size() % words.size()];
    }
    return text + QLatin1Char('x');
}
