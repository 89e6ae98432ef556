// Not a test: imports a large backup through the home screen in a real window, then exports the
// database again, and reports the longest time the window went without a new frame meanwhile. Every frame asks for the next, so
// a gap longer than a frame or two means the window's thread was busy. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/e2e/import_frame_gaps <file.zov> [shot.png]
// (backup_import_probe writes large backups).
#include "e2e_support.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.zov>\n", argv[0]);
        return 2;
    }
    E2eApp app(storeTechnician);
    QQuickWindow *window = app.window();
    window->resize(1280, 800);
    if (!app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }))
        return 1;
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1;
    // Until the outcome is shown, then while the list is reloaded and drawn, then the export.
    qint64 longestGap[3] = { 0, 0, 0 };
    qint64 longestGapAt[3] = { 0, 0, 0 };
    int phase = 0;
    int frames = 0;
    bool barShown = false;
    bool exportBarShown = false;
    bool measuring = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.elapsed();
        if (measuring && lastFrame >= 0 && now - lastFrame > longestGap[phase]) {
            longestGap[phase] = now - lastFrame;
            longestGapAt[phase] = now;
        }
        lastFrame = now;
        ++frames;
        if (phase == 2 && app.find(QStringLiteral("backup-progress")))
            exportBarShown = true;
        if (!barShown && app.find(QStringLiteral("backup-progress"))) {
            barShown = true;
            // A picture of the bar as it first shows, when asked for one.
            if (argc > 2)
                QTimer::singleShot(300, window,
                    [window, argv] { window->grabWindow().save(QString::fromLocal8Bit(argv[2])); });
        }
        window->update();
    });
    auto snackText = [&] {
        QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
        return snack ? snack->property("text").toString() : QString();
    };

    app.dialogs.openAnswers = { TestSupport::readFile(QString::fromLocal8Bit(argv[1])) };
    window->update();
    QTest::qWait(200);
    measuring = true;
    const qint64 start = clock.elapsed();
    app.click(app.find(QStringLiteral("import-database-button")));
    app.acceptImportPreview(600000);
    const bool finished = app.waitFor([&] { return !snackText().isEmpty(); }, 600000);
    const qint64 imported = clock.elapsed();
    const QString importMessage = snackText();
    phase = 1;
    // The reloaded list is part of what the user waits for.
    app.waitFor([&] { return !app.findAll(QStringLiteral("athlete-card")).isEmpty(); }, 60000);
    QTest::qWait(300);
    const qint64 listShown = clock.elapsed();

    phase = 2;
    app.dialogs.saveAnswers = { true };
    const qint64 exportStart = clock.elapsed();
    app.click(app.find(QStringLiteral("export-database-button")));
    const bool exported
        = app.waitFor([&] { return snackText() == QStringLiteral("Database esportato"); }, 600000);
    const qint64 exportEnd = clock.elapsed();
    measuring = false;
    std::printf("export %.2f s; longest gap between frames %lld ms (ending %.2f s in); progress bar "
                "shown: %s; file %lld bytes\n",
        double(exportEnd - exportStart) / 1000.0, longestGap[2], double(longestGapAt[2] - exportStart) / 1000.0,
        exportBarShown ? "yes" : "no",
        app.dialogs.calls.empty() ? 0LL : qint64(app.dialogs.calls.back().bytes.size()));
    std::printf("%s\nimport %.2f s, list shown %.2f s; %d frames; longest gap between frames %lld ms "
                "(ending %.2f s in) during the import, %lld ms (ending %.2f s in) while the list was "
                "reloaded; progress bar shown: %s\n",
        qPrintable(importMessage), double(imported - start) / 1000.0, double(listShown - start) / 1000.0,
        frames, longestGap[0], double(longestGapAt[0] - start) / 1000.0, longestGap[1],
        double(longestGapAt[1] - start) / 1000.0, barShown ? "yes" : "no");
    return finished && exported ? 0 : 1;
}
