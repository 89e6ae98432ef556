// The spreadsheet export in the window: a large archive takes seconds to write, and the home
// screen's progress bar, the one the backup uses, shows how far it has come until it is written.
#include "e2e_support.h"
#include "screens/home/database_actions.h"
#include "test_support.h"

#include <QDir>
#include <QtTest>
#include <algorithm>

using namespace TestSupport;

class SpreadsheetExportFlow : public QObject
{
    Q_OBJECT

private slots:
    void largeExportShowsItsProgressThenHidesIt();
};

void SpreadsheetExportFlow::largeExportShowsItsProgressThenHidesIt()
{
    constexpr int sheets = 2000;
    E2eApp app([](const QString &path) {
        storeTechnician(path);
        AppDatabase database([path] { return path; });
        storeFullSheets(database, sheets);
    });
    QVERIFY(app.waitFor([&] { return !app.findAll(QStringLiteral("athlete-card")).isEmpty(); }, 60000));
    QVERIFY(!app.find(QStringLiteral("backup-progress")));
    auto snackText = [&] {
        QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
        return snack ? snack->property("text").toString() : QString();
    };

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schede.xlsx"));
    app.dialogs.saveTargetAnswers = { SaveTarget { path, 0 } };
    // The bar as drawn, read at every turn of the window's event loop.
    std::vector<double> values;
    // Every value handed to the bar while shown: the polling above can miss the last ones, as
    // the final progress and the outcome often arrive in one turn of the loop.
    std::vector<double> fed;
    auto *actions = qobject_cast<DatabaseActions *>(
        app.find(QStringLiteral("home-screen"))->property("database").value<QObject *>());
    QVERIFY(actions);
    const QObject listening; // goes before `fed`, and its connection with it
    QObject::connect(actions, &DatabaseActions::progressChanged, &listening, [&] {
        if (actions->progressShown() && (fed.empty() || fed.back() != actions->progress()))
            fed.push_back(actions->progress());
    });
    bool pictured = false;
    app.click(app.find(QStringLiteral("export-spreadsheet-button")));
    QVERIFY(app.waitFor(
        [&] {
            if (QQuickItem *bar = app.find(QStringLiteral("backup-progress"))) {
                const double value = bar->property("value").toDouble();
                if (values.empty() || values.back() != value)
                    values.push_back(value);
                if (!pictured && value > 0.4) {
                    pictured = app.window()->grabWindow().save(
                        QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR))
                            .filePath(QStringLiteral("spreadsheet-export-progress.png")));
                }
            }
            return snackText() == QStringLiteral("Foglio di calcolo esportato");
        },
        120000));

    QVERIFY2(values.size() >= 3, "the bar showed and moved while the file was written");
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(values.front() < 0.3);
    QVERIFY(std::is_sorted(fed.begin(), fed.end()));
    QVERIFY(fed.back() > 0.7);
    // Gone with the work: the outcome is told, the bar no longer shown.
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("backup-progress")); }));
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(app.dialogs.calls.back().title, QStringLiteral("Esporta foglio di calcolo"));
}

QTEST_MAIN(SpreadsheetExportFlow)
#include "tst_spreadsheet_export.moc"
