/*
 * Drives the whole app through its pages to check how one athlete's sheets are compared over time,
 * first in the progress table and then in the editor's radar chart. A test seeds a database in the
 * callback it hands to E2eApp, then clicks items or calls page state and polls with waitFor until
 * the result shows. Sheets are ordered by the date in their fields, so some seeds give creation
 * dates in the opposite order to catch a mix-up. The helpers that open and leave pages also wait
 * for the navigator to stop being busy, so that the next click meets a settled page.
 */
#include "e2e_support.h"
#include "models/radar_geometry.h"
#include "repositories/sheet_repository.h"
#include "screens/editor/radar_chart.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "screens/progress/athlete_progress_page_state.h"
#include "test_support.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// The tests fill this by position in braces, so the order of the members is part of its use.
struct SeedSheet
{
    QString id;
    QString surname;
    // Becomes both createdAt and updatedAt of the saved sheet.
    QDate created;
    // ISO text, year first: "2025-01-10" is what the pages show as 10/01/2025.
    QString date; // "" leaves the sheet undated
    AssessmentMap assessments;
};

// Stores the settings, then saves the sheets one after another in the given order. All get the
// first name Anna, so the surname alone tells the athletes apart: three Verdi entries and one
// Bianchi make one athlete with three sheets and one with a single sheet.
void seed(const QString &path, const std::vector<SeedSheet> &sheets,
    std::vector<std::pair<QString, QString>> settings = {})
{
    // The settings come by value, so the technician's name is added to this function's own copy,
    // after whatever the test passed.
    settings.emplace_back(QStringLiteral("technician_first_name"), QStringLiteral("Mario"));
    settings.emplace_back(QStringLiteral("technician_last_name"), QStringLiteral("Rossi"));
    storeSettings(path, settings);
    AppDatabase database([path] { return path; });
    for (const SeedSheet &s : sheets) {
        const LocalDateTime created(s.created, 10);
        FieldMap fields { { QStringLiteral("cognome"), s.surname },
            { QStringLiteral("nome"), QStringLiteral("Anna") } };
        // For an undated sheet the key is left out altogether, not stored as an empty text.
        if (!s.date.isEmpty())
            fields.insertOrAssign(QStringLiteral("dataScheda"), s.date);
        await(SheetRepository(database).save(AthleteSheet({ .id = s.id,
            .createdAt = created,
            .updatedAt = created,
            .fields = std::move(fields),
            .assessments = s.assessments })));
    }
}

// VELMORA_ARTIFACTS_DIR has to be defined as a string literal when compiling, as QStringLiteral
// takes nothing else.
QString artifact(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

AssessmentEntry scored(int score, QString priority = {})
{
    return { score, std::move(priority), {} };
}

// Opens the picker of the athlete with `sheetCount` sheets.
void openPicker(E2eApp &app, std::size_t sheetCount)
{
    HomeScreenState &home = *app.composition().home;
    // The athlete list may still be empty when the window is up, so the search below waits for its
    // first entry.
    QVERIFY(app.waitFor([&] { return home.athletes()->count() > 0; }));
    for (int i = 0; i < home.athletes()->count(); ++i) {
        // Looks the athlete up by number of sheets and not by position, so the order of the home
        // list does not matter. The first match wins, hence a test must seed athletes whose counts
        // differ.
        if (home.athletes()->group(i).sheets.size() == sheetCount) {
            home.openAthleteAt(i);
            QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); }));
            QVERIFY(app.waitFor(
                [&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
            return;
        }
    }
    // Reached only when the loop ran out without a match, since a match returns.
    QFAIL("no athlete with that many sheets");
}

// Takes the name of the page being left, not of the one returned to: the click has worked once
// that page can no longer be found.
void back(E2eApp &app, const QString &page)
{
    app.click(app.find(QStringLiteral("back-button")));
    QVERIFY(app.waitFor([&] { return !app.find(page); }));
    // The old page being gone is not enough: a following step could still fall into the
    // navigator's transition.
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
}

} // namespace

class AthleteProgressFlow : public QObject
{
    Q_OBJECT

private slots:
    void progressPageFromThePicker();
    void radarComparesWithThePreviousSheet();
    // Qt Test pairs this slot with the test by the _data suffix, so the two must be renamed
    // together.
    void comparisonLegendSaysWhatTheOutlineShows_data();
    void comparisonLegendSaysWhatTheOutlineShows();
};

void AthleteProgressFlow::progressPageFromThePicker()
{
    E2eApp app([](const QString &path) {
        // The creation dates run against the sheets' own dates: "march" was created a day before
        // "january", and "undated" long before both. Sorting by creation would give undated,
        // march, january.
        seed(path,
            { { "march", "Verdi", { 2025, 3, 1 }, "2025-03-01",
                  { { "sec2_01", scored(2, "A") }, { "sec2_02", scored(4) } } },
                { "january", "Verdi", { 2025, 3, 2 }, "2025-01-10", { { "sec2_01", scored(3, "M") } } },
                { "undated", "Verdi", { 2024, 5, 6 }, "", { { "sec4_01", scored(5) } } },
                { "alone", "Bianchi", { 2025, 1, 1 }, "2025-01-01", {} } });
    });

    // One sheet has nothing to compare: no button.
    openPicker(app, 1);
    QVERIFY(!app.find(QStringLiteral("athlete-progress-button")));
    back(app, QStringLiteral("athlete-sheet-picker"));

    openPicker(app, 3);
    QQuickItem *button = app.find(QStringLiteral("athlete-progress-button"));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Andamento"));
    app.click(button);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-progress-page")); }));
    // The page hands out its state as a property. The cast gives null if the property holds
    // another type, which the check after it catches.
    auto *progress = qvariant_cast<AthleteProgressPageState *>(
        app.find(QStringLiteral("athlete-progress-page"))->property("progress"));
    QVERIFY(progress);
    // Headers and table are read only after loading has ended; before that they could be
    // incomplete.
    QVERIFY(app.waitFor([&] { return !progress->loading(); }));

    // Dated sheets by date, the undated one last although it was created first, and named so:
    // its creation date is no date the coach gave it.
    QStringList dates;
    for (const QVariant &header : progress->columnHeaders())
        dates << header.toMap().value(QStringLiteral("text")).toString();
    QCOMPARE(dates, (QStringList { "10/01/2025", "01/03/2025", "senza data" }));
    QVERIFY(app.showsText(QStringLiteral("10/01/2025")));
    QQuickItem *page = app.find(QStringLiteral("athlete-progress-page"));
    QVERIFY(app.waitFor([&] { return app.visibleTexts(page).contains(QStringLiteral("senza data")); }));
    // 06/05/2024 is the creation date of the undated sheet, which must not stand in for the
    // missing one.
    QVERIFY(!app.visibleTexts(page).contains(QStringLiteral("06/05/2024")));
    QVERIFY(
        app.showsText(QStringLiteral("1. Posizionamento piedi e orientamento rispetto alla linea di tiro")));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("progress-chart")).size() == 3; }));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
    QTest::qWait(100);
    // The picture is kept for a person to look at; the test checks only that it could be saved.
    QVERIFY(app.window()->grabWindow().save(artifact(QStringLiteral("progress-undated-sheet.png"))));

    // Row 0 is the heading of the first area, with its means; row 1 its first item.
    const ProgressTableModel &table = *progress->table();
    // Columns follow the headers checked above: 0 is January, 1 is March, 2 is the undated sheet.
    auto cell = [&](int row, int column, int role) { return table.index(row, column).data(role).toString(); };
    // January has a single rating in this area, 3, so its mean is "3,0". March has 2 and 4, and (2
    // + 4) / 2 gives the same. The undated sheet rates only sec4_01, which leaves a dash here and
    // not a zero.
    QCOMPARE(cell(0, 0, ProgressTableModel::TextRole), QStringLiteral("3,0"));
    QCOMPARE(cell(0, 1, ProgressTableModel::TextRole), QStringLiteral("3,0"));
    QCOMPARE(cell(0, 2, ProgressTableModel::TextRole), QStringLiteral("–"));
    QCOMPARE(cell(1, 1, ProgressTableModel::TextRole), QStringLiteral("2"));
    // The change is against the column before: sec2_01 goes from 3 in January to 2 in March, one
    // down.
    QCOMPARE(cell(1, 1, ProgressTableModel::ChangeRole), QStringLiteral("▼1"));
    // January gave this item "M" and March "A"; the row shows the later one, and the undated
    // sheet, though last, has no rating of the item to replace it.
    QCOMPARE(
        table.headerData(1, Qt::Vertical, ProgressTableModel::PriorityRole).toString(), QStringLiteral("A"));

    back(app, QStringLiteral("athlete-progress-page"));
    QVERIFY(app.find(QStringLiteral("athlete-sheet-picker")));
}

void AthleteProgressFlow::radarComparesWithThePreviousSheet()
{
    E2eApp app([](const QString &path) {
        // "older" has the earlier date but was created two months after "newer", so picking the
        // previous sheet by creation time would turn the pair round.
        seed(path,
            { { "older", "Verdi", { 2025, 3, 1 }, "2025-01-10",
                  { { "sec2_01", scored(4) }, { "sec2_03", scored(2) } } },
                { "newer", "Verdi", { 2025, 1, 1 }, "2025-03-01", { { "sec2_01", scored(5) } } } });
    });
    SheetPtr older;
    SheetPtr newer;
    QVERIFY(app.waitFor([&] { return app.composition().home->sheets().size() == 2; }));
    // Sorts the two by id, as the order of the home list is not relied on.
    for (const SheetPtr &sheet : app.composition().home->sheets())
        (sheet->id() == u"older" ? older : newer) = sheet;

    // Opens a sheet in the editor, goes to its second section and scrolls to the end. It reports
    // failure by returning null, because QVERIFY contains a plain return and cannot be used in a
    // lambda with a result; the callers check the pointer.
    auto openEditor = [&](const SheetPtr &sheet) -> SheetEditorState * {
        app.composition().home->openSheet(sheet);
        if (!app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }))
            return nullptr;
        auto *editor = qvariant_cast<SheetEditorState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        // The index counts from 0 while the item names count from 1: index 1 goes with
        // "radar-compare-switch-2".
        editor->setSectionIndex(1);
        app.waitFor([&] { return app.find(QStringLiteral("radar-chart")); });
        // The radar sits under the rows: bring it into view.
        QQuickItem *scroller = app.find(QStringLiteral("section-scroller"));
        // The lowest scroll position is the content height less the visible height: 1500 of
        // content in a view of 600 ends at 900.
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        QTest::qWait(50);
        return editor;
    };

    // The first sheet by date has nothing before it: no switch.
    SheetEditorState *editor = openEditor(older);
    QVERIFY(editor);
    QVERIFY(!editor->hasPreviousSheet());
    QVERIFY(!app.find(QStringLiteral("radar-compare-switch-2")));
    back(app, QStringLiteral("athlete-form-page"));

    editor = openEditor(newer);
    QVERIFY(editor);
    QCOMPARE(editor->previousSheet(), older);
    auto *radar = qobject_cast<RadarChart *>(app.find(QStringLiteral("radar-chart")));
    QVERIFY(radar);
    QQuickItem *toggle = app.find(QStringLiteral("radar-compare-switch-2"));
    QVERIFY(toggle);
    // Off at first, as the seed stored no value for radar_compare_previous.
    QCOMPARE(toggle->property("checked").toBool(), false);
    QVERIFY(radar->comparisonValues().isEmpty());
    QVERIFY(!app.find(QStringLiteral("radar-compare-legend-2")));

    app.click(toggle);
    QVERIFY(app.waitFor([&] { return !radar->comparisonValues().isEmpty(); }));
    // One value for each of the 12 axes, in item order: sec2_01 gives the 4 at index 0, sec2_03
    // the 2 at index 2, and an item without a rating counts as 0.
    QCOMPARE(radar->comparisonValues(), (QList<int> { 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    QVERIFY(app.showsText(QStringLiteral("Scheda precedente del 10/01/2025")));
    // Axis 0 at four fifths of the radius straight up, axis 2 at two fifths, the rest at the centre.
    const RadarGeometry geometry = radarGeometry(12, QSizeF(radar->width(), radar->height()));
    const QPolygonF outline = radar->comparisonOutline();
    // Unrated axes keep their point too, so the outline has 12 points and not 2.
    QCOMPARE(outline.size(), 12);
    QCOMPARE(outline[0], geometry.pointOnAxis(0, 0.8 * geometry.radius));
    QCOMPARE(outline[2], geometry.pointOnAxis(2, 0.4 * geometry.radius));
    QCOMPARE(outline[1], geometry.center);
    // Reads the database itself, which shows that the switch was stored and not just changed on
    // screen. It polls because the write may land after the click.
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(),
                   QStringLiteral("SELECT value FROM settings WHERE setting_key = 'radar_compare_previous'"))
            == QStringList { "1" };
    }));

    // A date before the other sheet's leaves nothing to compare with.
    editor->setText(QStringLiteral("dataScheda"), QStringLiteral("2024-12-01"));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("radar-compare-switch-2")); }));
    QVERIFY(radar->comparisonValues().isEmpty());
    // Puts the date back, so that the sheet again follows the one of January when it is reopened
    // below.
    editor->setText(QStringLiteral("dataScheda"), QStringLiteral("2025-03-01"));
    back(app, QStringLiteral("athlete-form-page"));

    // The choice is remembered: the next editor opens with the comparison on.
    editor = openEditor(newer);
    QVERIFY(editor);
    QVERIFY(app.find(QStringLiteral("radar-compare-switch-2"))->property("checked").toBool());
    QVERIFY(app.find(QStringLiteral("radar-compare-legend-2")));
}

// The rows vary two things: whether the previous sheet has a date, and whether it rates the area
// on show. Its only rating is sec3_04, so section 3 has an outline while sections 2 and 4 have
// none.
void AthleteProgressFlow::comparisonLegendSaysWhatTheOutlineShows_data()
{
    QTest::addColumn<QString>("previousDate");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<bool>("outlined");
    // The previous sheet rates one item of the execution area and nothing of the others.
    QTest::newRow("rated area") << "2025-01-10" << 3 << "Scheda precedente del 10/01/2025" << true;
    QTest::newRow("area rated nowhere")
        << "2025-01-10" << 2 << "Scheda precedente del 10/01/2025: nessun valore" << false;
    QTest::newRow("undated previous sheet") << "" << 3 << "Scheda precedente senza data" << true;
    QTest::newRow("undated, area rated nowhere")
        << "" << 4 << "Scheda precedente senza data: nessun valore" << false;
}

void AthleteProgressFlow::comparisonLegendSaysWhatTheOutlineShows()
{
    QFETCH(QString, previousDate);
    QFETCH(int, section);
    QFETCH(QString, legend);
    QFETCH(bool, outlined);
    // An undated sheet comes after the dated ones: the current sheet is undated too then,
    // created after the previous one.
    const QString currentDate = previousDate.isEmpty() ? QString() : QStringLiteral("2025-03-01");
    E2eApp app([&](const QString &path) {
        // The comparison is stored as switched on beforehand, so the legend appears without a
        // click on the switch.
        seed(path,
            { { "previous", "Verdi", { 2024, 5, 6 }, previousDate, { { "sec3_04", scored(3) } } },
                { "current", "Verdi", { 2025, 3, 2 }, currentDate, { { "sec2_01", scored(5) } } } },
            { { QStringLiteral("radar_compare_previous"), QStringLiteral("1") } });
    });
    QVERIFY(app.waitFor([&] { return app.composition().home->sheets().size() == 2; }));
    for (const SheetPtr &sheet : app.composition().home->sheets()) {
        if (sheet->id() == u"current")
            app.composition().home->openSheet(sheet);
    }
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
    auto *editor = qvariant_cast<SheetEditorState *>(
        app.find(QStringLiteral("athlete-form-page"))->property("editor"));
    QVERIFY(editor);
    // The previous sheet may be found only after the page is up, so this is polled.
    QVERIFY(app.waitFor([&] { return editor->hasPreviousSheet(); }));
    // The data rows count sections from 1: section 3 is index 2, and its legend is
    // "radar-compare-legend-3".
    editor->setSectionIndex(section - 1);
    const QString suffix = QString::number(section);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("radar-compare-legend-") + suffix); }));
    QQuickItem *scroller = app.find(QStringLiteral("section-scroller"));
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());

    QQuickItem *legendRow = app.find(QStringLiteral("radar-compare-legend-") + suffix);
    QVERIFY(app.waitFor([&] { return app.visibleTexts(legendRow).contains(legend); }));
    // The sample of the dashed outline goes with the outline.
    const auto sample = legendRow->childItems().front();
    // The sample is taken to be the first child of the legend row, so reordering the row's
    // children means a change here.
    QCOMPARE(sample->isVisible(), outlined);
    RadarChart *radar = nullptr;
    // Several charts can bear this name, one for the section on show and others hidden; the
    // visible one is wanted.
    for (QQuickItem *candidate : app.findAll(QStringLiteral("radar-chart"))) {
        if (candidate->isVisible())
            radar = qobject_cast<RadarChart *>(candidate);
    }
    QVERIFY(radar);
    QVERIFY(!radar->comparisonValues().isEmpty());
    // Having values does not mean having an outline: the comparison values are there in every row,
    // but an area with no rating draws nothing.
    QCOMPARE(radar->comparisonOutline().isEmpty(), !outlined);
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
    QTest::qWait(100);
    // The data tag keeps the four pictures apart. "rated area" becomes
    // comparison-legend-rated-area.png.
    QVERIFY(app.window()->grabWindow().save(artifact(
        QStringLiteral("comparison-legend-%1.png").arg(QTest::currentDataTag()).replace(u' ', u'-'))));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(AthleteProgressFlow)
#include "tst_athlete_progress.moc"
