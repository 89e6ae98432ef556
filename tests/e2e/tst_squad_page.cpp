// The squad page in the real window: opened from the home toolbar, sorted by its headings,
// narrowed to the athletes due for a new assessment (remembered in the database), an athlete's
// sheets opened over it, and back to the home screen.
#include "app/router.h"
#include "e2e_support.h"
#include "repositories/sheet_repository.h"
#include "screens/squad/squad_page_state.h"
#include "test_support.h"

#include <QtTest>
#include <algorithm>

using namespace TestSupport;

namespace {

// Four athletes, their latest sheets 10, 100 and 200 days old and one without a date.
void squad(const QString &path)
{
    storeTechnician(path);
    AppDatabase database([path] { return path; });
    // Ages are counted back from the day of the run, so the expected day counts hold on any date.
    const QDate today = QDate::currentDate();
    struct Sheet
    {
        const char *surname;
        int daysAgo; // -1: no date
        int score;
        const char *priority;
    };
    // Order matters: each row's place becomes its id and its note, so Rossi's older sheet (300
    // days) gets q1 and "Nota 1", the latest (10 days) q2 and "Nota 2". The checks on ages,
    // priorities and notes rely on that pairing.
    const Sheet sheets[] = {
        { "Rossi", 300, 2, "A" },
        { "Rossi", 10, 4, "A" },
        { "Bianchi", 200, 3, "M" },
        { "Neri", 100, 2, "A" },
        { "Verdi", -1, 5, "" },
    };
    int n = 0;
    for (const Sheet &s : sheets) {
        // Creation days run from 400 to 396 days ago, before every sheet date in the table. An age
        // taken from the creation day instead of the sheet's date would therefore show up as a
        // wrong number.
        const LocalDateTime created(today.addDays(-400 + n), 10);
        FieldMap fields { { QStringLiteral("cognome"), QString::fromLatin1(s.surname) },
            { QStringLiteral("nome"), QStringLiteral("Anna") } };
        // An undated sheet gets no "dataScheda" field at all, rather than an empty one.
        if (s.daysAgo >= 0)
            fields.insertOrAssign(QStringLiteral("dataScheda"), isoDateText(today.addDays(-s.daysAgo)));
        // Braced initialisers are evaluated in order, so the ++n here has already happened when
        // the note below reads n: the first sheet is q1 with "Nota 1". The creation day above used
        // the value before the increment.
        AthleteSheet sheet({ .id = QStringLiteral("q%1").arg(++n),
            .createdAt = created,
            .updatedAt = created,
            .fields = std::move(fields),
            .assessments = { { QStringLiteral("sec2_01"),
                AssessmentEntry { s.score, QString::fromLatin1(s.priority), QStringLiteral("Nota %1").arg(n) } } } });
        await(SheetRepository(database).save(sheet));
    }
}

} // namespace

class SquadPage : public QObject
{
    Q_OBJECT

private slots:
    void openedSortedFilteredAndAnAthleteOpened();
};

void SquadPage::openedSortedFilteredAndAnAthleteOpened()
{
    E2eApp app(squad);
    app.window()->resize(1280, 800);
    // Five sheets but four cards: Rossi's two belong to one athlete.
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 4; }));

    // The athletes' rows from top to bottom, by name, and a cell of each.
    const auto shown = [&](const char *role = "name") {
        QList<QQuickItem *> rows = app.findAll(QStringLiteral("squad-athlete-row"));
        // Sorted by height in the scene, so the result is the order on screen and not the order in
        // which the items were found.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList values;
        // A role missing from the row's map gives an empty string, so a misspelt role fails in the
        // comparison and not here.
        for (QQuickItem *row : rows)
            values << row->property("modelData").toMap().value(QLatin1String(role)).toString();
        return values;
    };

    app.click(app.find(QStringLiteral("squad-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("squad-page")); }));
    QVERIFY(app.waitFor([&] { return shown().size() == 4; }));
    QCOMPARE(shown(), (QStringList { "Bianchi Anna", "Neri Anna", "Rossi Anna", "Verdi Anna" }));
    // Rossi's age comes from the latest sheet, 10 days and not 300.
    QCOMPARE(shown("daysSince"), (QStringList { "200 giorni", "100 giorni", "10 giorni", "—" }));
    QCOMPARE(shown("sheets"), (QStringList { "1", "1", "2", "1" }));
    QVERIFY(app.showsText(QStringLiteral("Fondamentali")));
    QVERIFY(app.showsText(QStringLiteral("Priorità A")));

    // The age's heading sorts, then turns around; the undated athlete stays last.
    const QString daysHeading = QStringLiteral("squad-heading-%1").arg(int(SquadPageState::DaysSince));
    // Ascending by days: 10, 100, 200, then the athlete without a date.
    app.click(app.find(daysHeading));
    QVERIFY(app.waitFor([&] { return shown().first() == QStringLiteral("Rossi Anna"); }));
    QCOMPARE(shown(), (QStringList { "Rossi Anna", "Neri Anna", "Bianchi Anna", "Verdi Anna" }));
    QCOMPARE(app.find(daysHeading)->property("sorted").toBool(), true);
    app.click(app.find(daysHeading));
    QVERIFY(app.waitFor([&] { return shown().first() == QStringLiteral("Bianchi Anna"); }));
    // These names stand in the same order as when the page opened, so the "descending" check below
    // is what tells a reversed sort from a lost one.
    QCOMPARE(shown(), (QStringList { "Bianchi Anna", "Neri Anna", "Rossi Anna", "Verdi Anna" }));
    QCOMPARE(app.find(daysHeading)->property("descending").toBool(), true);

    // Due for a new assessment: over 90 days by default, then over 150 days as typed.
    app.click(app.find(QStringLiteral("squad-reassessment-switch")));
    // Of 200, 100, 10 and no date, only the 10 falls out: an athlete without a date counts as due.
    QVERIFY(app.waitFor([&] { return shown().size() == 3; }));
    QCOMPARE(shown(), (QStringList { "Bianchi Anna", "Neri Anna", "Verdi Anna" }));
    QQuickItem *days = app.find(QStringLiteral("squad-reassessment-days"));
    QVERIFY(days);
    app.type(days, QString());
    // Select all, so that 150 replaces the number in the field instead of joining it. The key goes
    // to the window, so the field must already have the focus.
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    app.type(days, QStringLiteral("150"));
    app.key(Qt::Key_Return);
    // Neri's 100 days are now under the limit; Bianchi's 200 and the undated Verdi remain.
    QVERIFY(app.waitFor([&] { return shown().size() == 2; }));
    QCOMPARE(shown(), (QStringList { "Bianchi Anna", "Verdi Anna" }));
    // Joins every setting whose key starts with "squad_" into one string, ordered by key. Another
    // stored setting with that prefix would change the expected text.
    const QString stored = QStringLiteral(
        "SELECT group_concat(setting_key || '=' || value, ',') FROM (SELECT * FROM settings "
        "WHERE setting_key LIKE 'squad_%' ORDER BY setting_key)");
    // Polled, as the write may land after the list has already narrowed.
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(), stored)
            == QStringList { "squad_reassessment_days=150,squad_reassessment_only=1" };
    }));

    // A row opens the athlete's sheets above the page, which is there again on the way back.
    QList<QQuickItem *> rows = app.findAll(QStringLiteral("squad-athlete-row"));
    const auto bianchi = std::find_if(rows.begin(), rows.end(), [](QQuickItem *row) {
        return row->property("modelData").toMap().value(QStringLiteral("name")) == QStringLiteral("Bianchi Anna");
    });
    QVERIFY(bianchi != rows.end());
    app.click(*bianchi);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); }));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("squad-page")); }));
    app.click(app.find(QStringLiteral("back-button")));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("athlete-sheet-picker")); }));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("squad-page")); }));
    // The filter and the sort outlast the visit to the athlete's sheets.
    QCOMPARE(shown(), (QStringList { "Bianchi Anna", "Verdi Anna" }));

    // The items: the one every athlete rated, and its athletes, one of whom opens.
    app.click(app.find(QStringLiteral("squad-tab-priorities")));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("squad-item-row")).size() > 5; }));
    QQuickItem *firstItem = nullptr;
    for (QQuickItem *item : app.findAll(QStringLiteral("squad-item-row"))) {
        if (item->property("modelData").toMap().value(QStringLiteral("code")) == QStringLiteral("2.1"))
            firstItem = item;
    }
    QVERIFY(firstItem);
    // Rossi's latest sheet and Neri's have priority A; counting Rossi's earlier one too would give
    // 3.
    QCOMPARE(firstItem->property("modelData").toMap().value(QStringLiteral("a")).toInt(), 2);
    app.click(firstItem);
    // All four are listed although the 150-day filter is still on: it narrows the athletes' rows,
    // not this list.
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("squad-item-athlete")).size() == 4; }));
    QVERIFY(app.showsText(QStringLiteral("Nota 2")));
    // Not from Rossi's earlier sheet.
    QVERIFY(!app.showsText(QStringLiteral("Nota 1")));
    app.click(app.findAll(QStringLiteral("squad-item-athlete")).first());
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); }));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("squad-page")); }));
    app.click(app.find(QStringLiteral("back-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("squad-page")); }));

    // Back home.
    app.click(app.find(QStringLiteral("back-button")));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("squad-page")); }));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-grid")); }));
    // The page's state must be closed too, not just its item gone from the window.
    QVERIFY(!app.composition().squadPage->isOpen());
}

QTEST_MAIN(SquadPage)
#include "tst_squad_page.moc"
