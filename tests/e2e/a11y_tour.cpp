// Walks the real window through the home screen, its dialogs and every editor section,
// for a reader of the accessibility tree to inspect each in turn. At each stop it prints
// "STEP <name>" and waits, with the event loop running so the tree answers, until the
// file <name> appears in the folder given as argument. Driven by a11y_tree.py.
// Then it walks the stop with Tab, as a keyboard user does, and prints "TAB <name>: ..."
// with every control Tab skips and every step that goes against reading order. Before a stop
// it may print "NAME <name>\t<text>": a control of that stop must be named so.
#include "app/velmora_app.h"
#include "data/assessment_definitions.h"
#include "e2e_support.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

using namespace TestSupport;

namespace {

// Where an item sits on its page as laid out, whatever a scrolling view shows of it:
// positions inside the outermost flickable count from that flickable's content.
QPointF pagePosition(QQuickItem *item)
{
    QQuickItem *content = nullptr;
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->parentItem() && up->parentItem()->inherits("QQuickFlickable")
            && up == up->parentItem()->property("contentItem").value<QQuickItem *>())
            content = up;
    }
    if (!content)
        return item->mapToScene(QPointF(0, 0));
    return item->mapToItem(content, QPointF(0, 0)) + content->parentItem()->mapToScene(QPointF(0, 0));
}

QString describe(QQuickItem *item)
{
    const QPointF at = pagePosition(item);
    QString name = item->objectName();
    if (name.isEmpty())
        name = item->property("text").toString().left(24);
    return QStringLiteral("%1 \"%2\" at %3,%4")
        .arg(QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0), name)
        .arg(int(at.x()))
        .arg(int(at.y()));
}

// The keyboard's tour of what is shown: from the first control, Tab until the focus comes
// back. Reading order: each control lies on a later line than the one before, or on the
// same line further right (one line is a band of 24 pixels), or it starts a column of its
// own right of what the column before holds from its height down (a navigation rail beside
// the form, a photo beside the fields). A dialog keeps the focus within itself, so only its controls count
// while one is open.
QStringList tabWalk(E2eApp &app)
{
    QStringList faults;
    QQuickWindow *window = app.window();
    QQuickItem *scope = window->contentItem();
    TestSupport::visitVisibleItems(window->contentItem(), [&](QQuickItem *item) {
        if (item->inherits("QQuickPopupItem"))
            scope = item;
    });
    QList<QQuickItem *> reachable;
    TestSupport::visitVisibleItems(scope, [&](QQuickItem *item) {
        if (item->activeFocusOnTab() && item->isEnabled() && item->width() > 0 && item->height() > 0
            && !item->inherits("QQuickPopupItem"))
            reachable.append(item);
    });
    if (reachable.isEmpty())
        return faults;
    // The walk starts where reading starts: the control highest up, then furthest left.
    QQuickItem *start
        = *std::min_element(reachable.begin(), reachable.end(), [](QQuickItem *a, QQuickItem *b) {
              const QPointF pa = pagePosition(a);
              const QPointF pb = pagePosition(b);
              return std::abs(pa.y() - pb.y()) < 24 ? pa.x() < pb.x() : pa.y() < pb.y();
          });
    start->forceActiveFocus(Qt::TabFocusReason);
    QList<QQuickItem *> visited;
    for (int i = 0; i < 2 * reachable.size() + 4; ++i) {
        QQuickItem *focused = window->activeFocusItem();
        // A text field's inner editor takes the focus for its control.
        while (focused && !reachable.contains(focused) && focused->parentItem())
            focused = focused->parentItem();
        if (!focused || (!visited.isEmpty() && focused == visited.first()))
            break;
        if (visited.contains(focused)) {
            faults << QStringLiteral("Tab comes back to %1 before the end").arg(describe(focused));
            break;
        }
        visited.append(focused);
        QTest::keyClick(window, Qt::Key_Tab);
    }
    // The controls of the column being read, as rectangles on the page.
    QList<QRectF> column;
    auto rect = [](QQuickItem *item) { return QRectF(pagePosition(item), item->size()); };
    if (!visited.isEmpty())
        column.append(rect(visited[0]));
    for (qsizetype i = 1; i < visited.size(); ++i) {
        const QRectF before = rect(visited[i - 1]);
        const QRectF after = rect(visited[i]);
        const bool laterLine = after.y() >= before.y() + 24;
        const bool sameLineFurther = std::abs(after.y() - before.y()) < 24 && after.x() > before.x();
        // A new column: right of every control of this column that sits level with it or lower.
        const bool newColumn = !laterLine && !sameLineFurther
            && std::all_of(column.begin(), column.end(),
                [&](const QRectF &seen) { return seen.y() < after.y() - 24 || seen.right() <= after.x(); });
        if (newColumn)
            column.clear();
        column.append(after);
        if (!laterLine && !sameLineFurther && !newColumn)
            faults << QStringLiteral("Tab goes back from %1 to %2")
                          .arg(describe(visited[i - 1]), describe(visited[i]));
    }
    for (QQuickItem *item : reachable) {
        if (!visited.contains(item))
            faults << QStringLiteral("Tab never reaches %1").arg(describe(item));
    }
    return faults;
}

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
        if (!app.waitFor([&] { return QFile::exists(QDir(m_folder).filePath(name)); }, 120000))
            return false;
        const QStringList faults = tabWalk(app);
        std::printf("TAB %s: %d faults\n", qPrintable(name), int(faults.size()));
        for (const QString &fault : faults)
            std::printf("  %s\n", qPrintable(fault));
        std::fflush(stdout);
        m_faults += faults.size();
        return true;
    }

    int faults() const { return m_faults; }

private:
    QString m_folder;
    int m_faults = 0;
};

void seed(const QString &path)
{
    AppDatabase database([path] { return path; });
    SheetRepository repository(database);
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
        auto *editor = ok ? qvariant_cast<SheetEditorState *>(
                           app.find(QStringLiteral("athlete-form-page"))->property("editor"))
                          : nullptr;
        // The first row of each assessment section, in view at the top: its inputs are named
        // with its item, so that a reader tells the rows apart.
        const std::span<const AssessmentDefinition> assessed[]
            = { {}, fundamentalsDefinitions, executionDefinitions, mentalDefinitions, {} };
        for (int section = 0; ok && section < SheetEditorState::sectionCount; ++section) {
            editor->setSectionIndex(section);
            const QString step = QStringLiteral("editor-section-%1").arg(section + 1);
            if (!assessed[section].empty()) {
                const QString label = assessed[section].front().label.toString();
                for (const char *input : { "Val. 1–5", "Priorità", "Osservazioni / correzioni" })
                    std::printf("NAME %s\t%s – %s\n", qPrintable(step), input, qPrintable(label));
            }
            ok = stops.stop(app, step);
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
    return ok && stops.faults() == 0 ? 0 : 1;
}
