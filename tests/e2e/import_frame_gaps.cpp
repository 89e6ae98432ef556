// Not a test: imports a large backup through the home screen in a real window and reports the
// longest time the window went without a new frame meanwhile. Every frame asks for the next, so
// a gap longer than a frame or two means the window's thread was busy. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/e2e/import_frame_gaps <file.zov>
// (backup_import_probe writes large backups).
#include "e2e_support.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.zov>\n", argv[0]);
        return 2;
    }
    E2eApp app([](const QString &path) {
        storeSettings(path,
            { { QStringLiteral("technician_first_name"), QStringLiteral("Mario") },
                { QStringLiteral("technician_last_name"), QStringLiteral("Rossi") } });
    });
    QQuickWindow *window = app.window();
    window->resize(1280, 800);
    if (!app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }))
        return 1;
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0;
    int frames = 0;
    bool barShown = false;
    bool measuring = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.elapsed();
        if (measuring && lastFrame >= 0 && now - lastFrame > longestGap) {
            longestGap = now - lastFrame;
            longestGapAt = now;
        }
        lastFrame = now;
        ++frames;
        barShown = barShown || app.find(QStringLiteral("backup-progress"));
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
    const bool finished = app.waitFor([&] { return !snackText().isEmpty(); }, 600000);
    const qint64 imported = clock.elapsed();
    // The reloaded list is part of what the user waits for.
    app.waitFor([&] { return !app.findAll(QStringLiteral("athlete-card")).isEmpty(); }, 60000);
    QTest::qWait(300);
    measuring = false;
    std::printf("%s\nimport %.2f s, list shown %.2f s; %d frames; longest gap between frames %lld ms "
                "(ending %.2f s in); progress bar shown: %s\n",
        qPrintable(snackText()), double(imported - start) / 1000.0, double(clock.elapsed() - start) / 1000.0,
        frames, longestGap, double(longestGapAt - start) / 1000.0, barShown ? "yes" : "no");
    return finished ? 0 : 1;
}
