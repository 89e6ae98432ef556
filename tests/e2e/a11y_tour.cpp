// Walks the real window through the home screen, its dialogs and every editor section,
// for a reader of the accessibility tree to inspect each in turn. At each stop it prints
// "STEP <name>" and waits, with the event loop running so the tree answers, until the
// file <name> appears in the folder given as argument. Driven by a11y_tree.py.
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/athlete_repository.h"
#include "repositories/technician_repository.h"
#include "screens/editor/athlete_form_page_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdio>

using namespace TestSupport;

namespace {

class Stops
{
public:
    explicit Stops(QString folder)
        : m_folder(std::move(folder))
    { }

    bool stop(E2eApp &app, const QString &name)
    {
        QTest::qWait(500);
        std::printf("STEP %s\n", qPrintable(name));
        std::fflush(stdout);
        return app.waitFor([&] { return QFile::exists(QDir(m_folder).filePath(name)); }, 120000);
    }

private:
    QString m_folder;
};

void seed(const QString &path)
{
    AppDatabase database([path] { return path; });
    AthleteRepository repository(database);
    const std::pair<const char *, const char *> athletes[] = { { "Rossi", "Mario" }, { "Verdi", "Anna" } };
    int n = 0;
    for (const auto &[surname, name] : athletes) {
        for (int i = 0; i < 2 - n; ++i) {
            const LocalDateTime when(QDate(2025, 3 + i, 5 + n), 10);
            await(repository.save(AthleteSheet({ .id = QStringLiteral("%1-%2").arg(n).arg(i),
                .createdAt = when,
                .updatedAt = when,
                .fields = { { QStringLiteral("cognome"), QString::fromUtf8(surname) },
                    { QStringLiteral("nome"), QString::fromUtf8(name) },
                    { QStringLiteral("dataScheda"), isoDateText(when.date()) } },
                .authorFirstName = QStringLiteral("Mario"),
                .authorLastName = QStringLiteral("Rossi") })));
        }
        ++n;
    }
    await(TechnicianRepository(SettingsRepository(database))
              .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: a11y_tour FOLDER\n");
        return 2;
    }
    Stops stops(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    {
        E2eApp app;
        app.window()->resize(1280, 800);
        ok = ok && app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); })
            && stops.stop(app, QStringLiteral("technician-dialog"));
    }
    {
        E2eApp app(seed);
        app.window()->resize(1280, 800);
        ok = ok && app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; })
            && stops.stop(app, QStringLiteral("home"));

        app.click(app.find(QStringLiteral("organization-button")));
        ok = ok && app.waitFor([&] { return app.find(QStringLiteral("organization-dialog")); })
            && stops.stop(app, QStringLiteral("organization-dialog"));
        app.key(Qt::Key_Escape);
        ok = ok && app.waitFor([&] { return !app.find(QStringLiteral("organization-dialog")); });

        app.composition().home->openAthleteAt([&] {
            for (int i = 0; i < app.composition().home->athletes()->count(); ++i) {
                if (app.composition().home->athletes()->group(i).sheets.size() == 2)
                    return i;
            }
            return 0;
        }());
        ok = ok && app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); })
            && stops.stop(app, QStringLiteral("sheet-picker"));
        app.click(app.find(QStringLiteral("delete-sheet-button")));
        ok = ok && app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); })
            && stops.stop(app, QStringLiteral("confirm-dialog"));
        app.click(app.find(QStringLiteral("confirm-cancel-button")));
        ok = ok && app.waitFor([&] { return !app.find(QStringLiteral("confirm-dialog")); });
        app.click(app.find(QStringLiteral("back-button")));
        ok = ok && app.waitFor([&] { return !app.find(QStringLiteral("athlete-sheet-picker")); });

        app.click(app.find(QStringLiteral("add-sheet-button")));
        ok = ok && app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); });
        auto *editor = ok ? qvariant_cast<AthleteFormPageState *>(
                                app.find(QStringLiteral("athlete-form-page"))->property("editor"))
                          : nullptr;
        for (int section = 0; ok && section < AthleteFormPageState::sectionCount; ++section) {
            editor->setSectionIndex(section);
            ok = stops.stop(app, QStringLiteral("editor-section-%1").arg(section + 1));
        }
        if (ok) {
            editor->setSectionIndex(0);
            app.click(app.find(QStringLiteral("date-field")));
            ok = app.waitFor([&] { return app.find(QStringLiteral("date-picker")); })
                && stops.stop(app, QStringLiteral("date-picker"));
        }
    }
    std::printf("END %s\n", ok ? "ok" : "failed");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
