// The app as a coach runs it (runApplication, the code behind main()), for quit_paths.py:
//   quit_probe prepare           stores the technician and one sheet named "Alfa"
//   quit_probe edit              starts the app, opens that sheet with the caret at the end of
//                                its "nome" field, and prints "ready <X window id>"
//   quit_probe read              starts the app again and prints the stored "nome"
// The data folder is the one of XDG_DATA_HOME, as for the app itself.
#include "app/app_composition.h"
#include "app/application_run.h"
#include "database/app_database.h"
#include "e2e_support.h"
#include "repositories/sheet_repository.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

using namespace TestSupport;

namespace {

constexpr auto sheetId = "1741165200000000";

QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    QQuickItem *found = nullptr;
    visitVisibleItems(root, [&](QQuickItem *item) {
        if (!found && item->objectName() == name)
            found = item;
    });
    return found;
}

// Polls until `step` returns true, on the event loop the app runs.
void whenReady(QObject *context, std::function<bool()> step)
{
    auto *timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [timer, step] {
        if (step())
            timer->deleteLater();
    });
    timer->start();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    AppDatabase &database = AppDatabase::instance();

    if (mode == u"prepare") {
        await(database.connection());
        storeTechnician(database.filePath());
        const LocalDateTime now = *LocalDateTime::parse(u"2025-03-05T10:00:00.000");
        await(SheetRepository(database).save(AthleteSheet({ .id = QString::fromLatin1(sheetId),
            .createdAt = now,
            .updatedAt = now,
            .fields = { { QStringLiteral("nome"), QStringLiteral("Alfa") },
                { QStringLiteral("cognome"), QStringLiteral("Rossi") },
                { QStringLiteral("dataScheda"), QStringLiteral("2025-03-05") } } })));
        database.waitForIdle();
        return 0;
    }
    if (mode == u"read") {
        for (const SheetPtr &sheet : await(SheetRepository(database).findAll())) {
            if (sheet->id() == QLatin1String(sheetId))
                std::printf("%s\n", sheet->text(u"nome").toUtf8().constData());
        }
        return 0;
    }
    if (mode != u"edit") {
        std::fprintf(stderr, "usage: quit_probe prepare|edit|read\n");
        return 2;
    }
    return runApplication(application, [](AppComposition &composition, QQmlApplicationEngine &engine) {
        HomeScreenState *home = composition.home.get();
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        bool opened = false;
        whenReady(window, [home, window, opened]() mutable {
            if (!opened) {
                if (home->loading() || home->sheets().empty())
                    return false;
                home->openSheet(home->sheets().front());
                opened = true;
                return false;
            }
            QQuickItem *field = findNamed(window->contentItem(), QStringLiteral("nome"));
            if (!field || !window->isExposed())
                return false;
            window->requestActivate();
            field->forceActiveFocus();
            QMetaObject::invokeMethod(field, "end");
            if (!field->hasActiveFocus())
                return false;
            std::printf("ready %llu\n", static_cast<unsigned long long>(window->winId()));
            std::fflush(stdout);
            return true;
        });
    });
}
