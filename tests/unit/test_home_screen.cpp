// The home screen's sheets: new, opened, saved, deleted, and the technician asked for at start.
#include "home_fixture.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HomeTests;

// Walks one dialog through three submits: both names missing, one missing, both present. Each
// submit works out both errors afresh, while the setters leave them as they were.
TEST(TechnicianDialog, SalvaNeedsBothNames)
{
    TechnicianDialogState dialog;
    bool accepted = false;
    QObject::connect(&dialog, &TechnicianDialogState::accepted, [&] { accepted = true; });
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(dialog.firstNameError(), u"Campo obbligatorio");
    EXPECT_EQ(dialog.lastNameError(), u"Campo obbligatorio");
    dialog.setLastName(QStringLiteral("  Rossi"));
    // The text holds a no-break space between two ordinary ones. It must count as blank too, so a
    // check for plain spaces alone would wrongly accept it.
    dialog.setFirstName(QStringLiteral(" \u00a0 "));
    EXPECT_FALSE(dialog.firstNameError().isEmpty()) << "errors change only on submit";
    EXPECT_FALSE(dialog.lastNameError().isEmpty());
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(dialog.firstNameError(), u"Campo obbligatorio");
    // The surname's error goes away although the submit fails as a whole, so the dialog marks just
    // the field still to be filled in.
    EXPECT_EQ(dialog.lastNameError(), QString());
    dialog.setFirstName(QStringLiteral(" Mario "));
    EXPECT_TRUE(dialog.submit());
    EXPECT_TRUE(accepted);
    // The result carries the trimmed names, first name before surname, and is available once
    // submit() has accepted.
    EXPECT_EQ(await(dialog.result()), (Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
}

TEST_F(HomeScreenTest, ANewSheetIsStoredWithTodayAndTheAuthorThenSavedAgainOnClosing)
{
    start();
    auto done = home.newSheet();
    // The editor's event is the sign that the sheet has been created. The checks that follow rely
    // on it being in the list and in the database by then, before anything is typed.
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.back(), u"editor Nuovo atleta");
    const SheetPtr created = home.sheets().back();
    // The id is the clock's time in microseconds since 1970: 1741165200 seconds, then six zeros.
    // That is 09:00 UTC on 5 March 2025, which the creation time below shows as 10:00 local time.
    EXPECT_EQ(created->id(), u"1741165200000000");
    EXPECT_EQ(created->text(u"dataScheda"), u"2025-03-05");
    EXPECT_EQ(created->createdAt().toString(), u"2025-03-05T10:00:00.000");
    EXPECT_EQ(created->authorName(), u"Rossi Mario");
    EXPECT_EQ(storedIds(), QStringList { "1741165200000000" });

    // Edits go into the very object of the list; closing stores it once more.
    created->setField(QStringLiteral("cognome"), QStringLiteral("Verdi"), clock);
    closeTopPage();
    await(done);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'cognome'")),
        QStringList { "Verdi" });
    // The card must follow the edit as well as the database. With no first name given, the display
    // name is the surname alone.
    EXPECT_EQ(
        home.athletes()->data(home.athletes()->index(0), HomeAthleteGridModel::DisplayNameRole).toString(),
        u"Verdi");
}

// The editor's saves cross to the database worker while typing goes on in the same sheet:
// a burst of typing is stored once after the pause, and what is typed while a save is on its
// way is stored by the next one.
TEST_F(HomeScreenTest, TypingIsStoredOnceAfterThePauseAndEditsMadeDuringASaveByTheNext)
{
    start();
    auto done = home.newSheet();
    ASSERT_TRUE(waitUntil([&] { return topPage != nullptr; }));
    auto *editor = qobject_cast<SheetEditorState *>(topPage.data());
    ASSERT_TRUE(editor);
    int saves = 0;
    // Counts requests to save, not finished writes, so it can tell one save from several that
    // happen to leave the same value.
    QObject::connect(editor, &SheetEditorState::saveRequested, [&saves] { ++saves; });
    const auto stored = [&](const char *key) {
        return query(db.path,
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = '%1'")
                .arg(QLatin1String(key)));
    };

    // Keystrokes 150 ms apart: the burst lasts longer than the pause before a save.
    for (const char *typed : { "V", "Ve", "Ver", "Verd", "Verdi" }) {
        editor->setText(QStringLiteral("cognome"), QString::fromLatin1(typed));
        const QDeadlineTimer keystroke(150);
        // Events are processed while waiting so that the editor's timer can fire. A plain sleep
        // would hold it back, and the check for zero saves would pass for the wrong reason.
        while (!keystroke.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Five keystrokes at 150 ms make about 750 ms of typing. Zero saves means that each keystroke
    // starts the pause again; a timer running from the first one would have fired by now.
    EXPECT_EQ(saves, 0) << "nothing is stored while typing goes on";
    ASSERT_TRUE(waitUntil([&] { return stored("cognome") == QStringList { "Verdi" }; }));
    EXPECT_EQ(saves, 1);

    // "Salva" stores at once; the next keystrokes land while that save is on the worker.
    editor->setText(QStringLiteral("nome"), QStringLiteral("A"));
    editor->save();
    // No event is processed between save() and these two edits, so they arrive before the editor
    // can learn that the save is done. "Anna" must then be stored by a later save, not lost when
    // the first one ends with "A".
    editor->setText(QStringLiteral("nome"), QStringLiteral("An"));
    editor->setText(QStringLiteral("nome"), QStringLiteral("Anna"));
    ASSERT_TRUE(waitUntil([&] { return !editor->savePending(); }));
    // The editor having nothing pending is its own view; waiting for the database worker to go
    // idle makes sure that the writes have been carried out before the table is read.
    db.database->waitForIdle();
    EXPECT_EQ(stored("nome"), QStringList { "Anna" });
    EXPECT_EQ(stored("cognome"), QStringList { "Verdi" });

    closeTopPage();
    await(done);
    EXPECT_EQ(stored("nome"), QStringList { "Anna" });
}

TEST_F(HomeScreenTest, ANewSheetFromThePickerClosesItFirstAndCarriesTheIdentity)
{
    auto first = sheet(QStringLiteral("Bianchi"), QStringLiteral("Luca"), QStringLiteral("100"));
    first->setField(QStringLiteral("societa"), QStringLiteral("Arcieri del Lago"), clock);
    first->setField(QStringLiteral("stagione"), QStringLiteral("2024/25"), clock);
    first->setPhotoBytes(QByteArray("photo"));
    // Saved before start(), so the home screen finds this sheet when it first loads and shows it
    // as the card at index 0.
    await(repository.save(*first));
    start();

    home.openAthleteAt(0);
    ASSERT_EQ(events.back(), u"picker Bianchi Luca");
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    picker->newSheet();
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    // The order is the point: the picker closes before the editor opens, so the editor never lies
    // on top of it.
    EXPECT_EQ(events, (std::vector<QString> { "picker Bianchi Luca", "close", "editor Bianchi Luca" }));
    const SheetPtr created = home.sheets().back();
    EXPECT_EQ(created->text(u"societa"), u"Arcieri del Lago");
    // Name, club and photo describe the athlete and are carried over. The season belongs to the
    // old sheet and starts empty.
    EXPECT_EQ(created->text(u"stagione"), QString());
    EXPECT_EQ(created->photoBytes(), QByteArray("photo"));
    EXPECT_EQ(created->authorName(), u"Rossi Mario");
    EXPECT_EQ(storedIds().size(), 2);
    closeTopPage();
    // The card's count is updated after the page closes, so it is waited for and not read at once.
    EXPECT_TRUE(waitUntil([&] {
        return home.athletes()
                   ->data(home.athletes()->index(0), HomeAthleteGridModel::CountTextRole)
                   .toString()
            == u"2 schede";
    }));
}

// A save changes the one card it concerns: the grid and the open picker are never reset, so
// with thousands of athletes an autosave costs what it costs with one.
TEST_F(HomeScreenTest, ASaveWithThePickerOpenChangesOneCardWithoutResettingTheGrid)
{
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("1"))));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("2"))));
    await(repository.save(*sheet(QStringLiteral("Verdi"), QStringLiteral("Anna"), QStringLiteral("3"))));
    start();
    HomeAthleteGridModel &grid = *home.athletes();
    // Three sheets but two cards: the two for Rossi Mario share one.
    ASSERT_EQ(grid.count(), 2);
    home.openAthleteAt(0);
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    ASSERT_TRUE(picker);
    QStringList changes;
    // Writes down each structural or data change under the model's name, in the order the signals
    // come. Resets are watched too, so a rebuild would show up in the lists compared below.
    const auto watch = [&changes](QAbstractItemModel *model, const QString &name) {
        QObject::connect(
            model, &QAbstractItemModel::modelReset, [&changes, name] { changes << name + " reset"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved, [&changes, name] { changes << name + " moved"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsInserted, [&changes, name] { changes << name + " inserted"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsRemoved, [&changes, name] { changes << name + " removed"; });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
            [&changes, name](const QModelIndex &from, const QModelIndex &to) {
                changes << name + QStringLiteral(" changed %1-%2").arg(from.row()).arg(to.row());
            });
    };
    watch(&grid, QStringLiteral("grid"));
    watch(picker->years(), QStringLiteral("years"));
    watch(picker->years()->cards(0), QStringLiteral("cards"));

    // The club of the athlete's first sheet, changed in the editor and saved on closing.
    const SheetPtr edited = picker->sheets().front();
    picker->openSheet(0);
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    edited->setField(QStringLiteral("societa"), QStringLiteral("Arcieri del Lago"), clock);
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    // One grid card changes, and the picker reports its two cards as a single range, 0-1. The
    // years model is silent, since no year was added or removed.
    EXPECT_EQ(changes, (QStringList { "grid changed 0-0", "cards changed 0-1" }));
    EXPECT_EQ(grid.data(grid.index(0), HomeAthleteGridModel::ClubRole).toString(), u"Arcieri del Lago");

    // A new surname takes the other sheet to an athlete of its own, after Verdi: one card is
    // inserted, the first one counts a sheet less, the picker's cards stay where they are.
    changes.clear();
    const SheetPtr other = picker->sheets().back();
    picker->openSheet(int(picker->sheets().size()) - 1);
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    other->setField(QStringLiteral("cognome"), QStringLiteral("Zeta"), clock);
    closeTopPage();
    // Waits for all three expected changes, as they need not arrive together. The exact comparison
    // that follows catches a wrong order or an extra one.
    ASSERT_TRUE(waitUntil([&] { return changes.size() >= 3; }));
    EXPECT_EQ(changes, (QStringList { "grid changed 0-0", "grid inserted", "cards changed 0-1" }));
    ASSERT_EQ(grid.count(), 3);
    EXPECT_EQ(grid.data(grid.index(0), HomeAthleteGridModel::CountTextRole).toString(), u"1 scheda");
    // The order is now Rossi, Verdi, Zeta, so the new card is at index 2. The first name is kept,
    // as only the surname was changed.
    EXPECT_EQ(grid.data(grid.index(2), HomeAthleteGridModel::DisplayNameRole).toString(), u"Zeta Mario");
}

TEST_F(HomeScreenTest, DeletingAnAthleteAsksFirstAndRemovesEverySheet)
{
    for (const char *id : { "1", "2", "3" })
        await(repository.save(
            *sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QString::fromLatin1(id))));
    await(repository.save(*sheet(QStringLiteral("Verdi"), QStringLiteral("Anna"), QStringLiteral("4"))));
    start();

    confirm = [] { return false; };
    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(events.back(), u"Eliminare l’atleta? 3 schede verranno eliminate definitivamente.");
    // Refusing must leave the list whole: three sheets for Rossi and one for Verdi.
    EXPECT_EQ(home.sheets().size(), 4u);

    confirm = [] { return true; };
    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(home.sheets().size(), 1u);
    EXPECT_EQ(storedIds(), QStringList { "4" });
    // The sheet that is left has 40 assessment rows. Rows left behind by the three deleted sheets
    // would raise the count.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM assessments")), QStringList { "40" });
    EXPECT_EQ(std::count(events.begin(), events.end(), QStringLiteral("close")), 0)
        << "nothing is open above the grid";

    // The answer is still yes, and index 0 is now Verdi, the one athlete left. With a single sheet
    // the question speaks of the sheet and not of the athlete.
    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(events.back(), u"Eliminare la scheda? 1 schede verranno eliminate definitivamente.");
    EXPECT_TRUE(storedIds().isEmpty());
}

TEST_F(HomeScreenTest, DeletingFromThePickerClosesIt)
{
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("1"))));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("2"))));
    start();
    // The future ends when the picker closes, so awaiting it after the deletion proves that the
    // picker closed by itself; the test never closes it.
    auto pickerClosed = home.openAthlete(home.athletes()->group(0));
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    picker->deleteSheet(0);
    await(pickerClosed);
    EXPECT_EQ(events.back(), u"close");
    EXPECT_EQ(
        home.athletes()->data(home.athletes()->index(0), HomeAthleteGridModel::CountTextRole).toString(),
        u"1 scheda");
    // One sheet is gone from the database as well, matching the card's new count.
    EXPECT_EQ(storedIds().size(), 1);
}
