#include "app/velmora_app.h"
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "e2e_support.h"
#include "models/radar_geometry.h"
#include "repositories/athlete_repository.h"
#include "repositories/settings_repository.h"
#include "screens/editor/athlete_form_page_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QtTest>

using namespace TestSupport;

namespace {

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2E7D32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What assistive technology reads for an item: its Accessible.name.
QString accessibleName(QObject *item)
{
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    }
    return {};
}

// The real window with a new sheet open in the editor; every save the editor asks for
// is recorded with the time since the start.
class OpenEditor
{
public:
    // A new sheet, or with `database` the one sheet of a copy of that database file.
    explicit OpenEditor(const QByteArray &database = {})
        : app([&database](const QString &path) {
            if (database.isEmpty())
                storeTechnician(path);
            else
                writeFile(path, database);
        })
    {
        if (database.isEmpty()) {
            QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
            app.click(app.find(QStringLiteral("add-sheet-button")));
        } else {
            QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
            app.click(app.find(QStringLiteral("athlete-card")));
            QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("sheet-card")); }));
            app.click(app.find(QStringLiteral("sheet-card")));
        }
        QVERIFY(app.waitFor([&] { return page(); }));
        QVERIFY(
            app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
        editor = qvariant_cast<AthleteFormPageState *>(page()->property("editor"));
        QVERIFY(editor);
        sheet = editor->sheet();
        clock.start();
        QObject::connect(editor, &AthleteFormPageState::saveRequested, [this] { saves << clock.elapsed(); });
    }

    QQuickItem *page() const { return app.find(QStringLiteral("athlete-form-page")); }
    QQuickItem *field(const QString &key) const { return app.find(key); }

    void showSection(int index)
    {
        app.click(app.find(QStringLiteral("nav-%1").arg(index)));
        QVERIFY(app.waitFor([&] { return editor->sectionIndex() == index; }));
    }

    QString stored(const QString &key) const
    {
        const QStringList rows = query(app.databasePath(),
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = '%1'").arg(key));
        return rows.isEmpty() ? QStringLiteral("<absent>") : rows.first();
    }

    E2eApp app;
    AthleteFormPageState *editor = nullptr;
    SheetPtr sheet;
    QElapsedTimer clock;
    QList<qint64> saves;
};

} // namespace

class SheetEditor : public QObject
{
    Q_OBJECT

private slots:
    void typingSavesOnceAfterThePause();
    void salvaSavesAtOnceAndTheTimerStillSaves();
    void closingRightAfterAnEditStillStoresIt();
    void switchingSectionsNeitherSavesNorTouchesTheSheet();
    void photoDialog();
    void dateDialog();
    void choosingAScoreMovesTheRadar();
    void typingInOneGridCellWritesOnlyItsKey();
    void tabWalksTheInputsInReadingOrder();
    void aFailingSaveIsToldOnceAndTheNextSaveStoresEveryEdit();
    void navigationFollowsTheWindowWidth();
    void everyFieldShowsItsLabelAndRoundTrips();
};

void SheetEditor::typingSavesOnceAfterThePause()
{
    OpenEditor e;
    QQuickItem *surname = e.field(QStringLiteral("cognome"));
    QVERIFY(surname);
    qint64 lastKey = 0;
    for (const QChar c : QStringLiteral("Bianchiniè")) {
        lastKey = e.clock.elapsed();
        e.app.type(surname, QString(c));
        QTest::qWait(100);
    }
    QCOMPARE(e.saves.size(), 0);
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 1; }, 2000));
    const qint64 delay = e.saves.first() - lastKey;
    // Never early (the clocks count whole milliseconds); late only by what a loaded machine adds.
    QVERIFY2(delay >= 449 && delay < 1500, qPrintable(QString::number(delay)));
    QTest::qWait(600);
    QCOMPARE(e.saves.size(), 1);
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("cognome")) == u"Bianchiniè"; }));
    // The bar follows the display name as it is typed.
    QCOMPARE(e.app.find(QStringLiteral("page-subtitle"))->property("text").toString(), u"Bianchiniè");
    QCOMPARE(inputOf(surname)->property("text").toString(), u"Bianchiniè");
}

void SheetEditor::salvaSavesAtOnceAndTheTimerStillSaves()
{
    OpenEditor e;
    e.app.type(e.field(QStringLiteral("nome")), QStringLiteral("Anna"));
    e.app.click(e.app.find(QStringLiteral("save-sheet-button")));
    QCOMPARE(e.saves.size(), 1);
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("nome")) == u"Anna"; }));
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 2; }, 2000));

    // Ctrl+S is "Salva".
    QTest::keyClick(e.app.window(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(e.saves.size(), 3);
    QTest::qWait(600);
    QCOMPARE(e.saves.size(), 3);
}

void SheetEditor::closingRightAfterAnEditStillStoresIt()
{
    OpenEditor e;
    e.app.type(e.field(QStringLiteral("luogoNascita")), QStringLiteral("Torino"));
    QTest::keyClick(e.app.window(), Qt::Key_Tab);
    e.app.click(e.app.find(QStringLiteral("back-button")));
    QVERIFY(e.app.waitFor([&] { return !e.page(); }));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("luogoNascita")) == u"Torino"; }));
}

void SheetEditor::switchingSectionsNeitherSavesNorTouchesTheSheet()
{
    OpenEditor e;
    const LocalDateTime updated = e.sheet->updatedAt();
    const auto fields = e.sheet->fields();
    for (int index : { 1, 2, 3, 4, 0 })
        e.showSection(index);
    QVERIFY(e.app.find(QStringLiteral("cognome")));
    QTest::qWait(600);
    QCOMPARE(e.saves.size(), 0);
    QCOMPARE(e.sheet->updatedAt(), updated);
    QVERIFY(e.sheet->fields() == fields);
}

void SheetEditor::photoDialog()
{
    OpenEditor e;
    const LocalDateTime updated = e.sheet->updatedAt();
    e.app.dialogs.openAnswers = { std::nullopt };
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.app.dialogs.calls.size() == 1; }));
    QTest::qWait(600);
    QVERIFY(!e.sheet->photoBytes());
    QCOMPARE(e.sheet->updatedAt(), updated);
    QCOMPARE(e.saves.size(), 0);
    QVERIFY(!e.app.find(QStringLiteral("remove-athlete-photo")));
    QVERIFY(e.app.dialogs.calls.back().filter.extensions.contains(QStringLiteral("jpg")));

    // A chosen picture is stored as read, shown, and a tap on the tile replaces it.
    const QByteArray first = pngBytes(400, 300);
    const QByteArray second = pngBytes(300, 400);
    e.app.dialogs.openAnswers = { first, second };
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("remove-athlete-photo")); }));
    QCOMPARE(*e.sheet->photoBytes(), first);
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.sheet->photoBytes() == second; }));
    QVERIFY(e.app.waitFor([&] {
        const QStringList rows
            = query(e.app.databasePath(), QStringLiteral("SELECT length(photo) FROM athlete_sheets"));
        return rows == QStringList { QString::number(second.size()) };
    }));

    e.app.click(e.app.find(QStringLiteral("remove-athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return !e.sheet->photoBytes(); }));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("remove-athlete-photo")); }));
    QCOMPARE(e.app.dialogs.calls.size(), 3u);
}

void SheetEditor::dateDialog()
{
    OpenEditor e;
    const QString date = e.sheet->text(u"dataScheda");
    const LocalDateTime updated = e.sheet->updatedAt();
    e.app.click(e.app.find(QStringLiteral("date-field")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("date-picker-cancel")); }));
    e.app.click(e.app.find(QStringLiteral("date-picker-day-5")));
    e.app.click(e.app.find(QStringLiteral("date-picker-cancel")));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("date-picker")); }));
    QTest::qWait(600);
    QCOMPARE(e.sheet->text(u"dataScheda"), date);
    QCOMPARE(e.sheet->updatedAt(), updated);
    QCOMPARE(e.saves.size(), 0);

    // OK stores the day picked in the month shown, and the save follows.
    e.app.click(e.app.find(QStringLiteral("date-field")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("date-picker-ok")); }));
    e.app.click(e.app.find(QStringLiteral("date-picker-day-5")));
    e.app.click(e.app.find(QStringLiteral("date-picker-ok")));
    const QString picked = date.left(8) + QStringLiteral("05");
    QVERIFY(e.app.waitFor([&] { return e.sheet->text(u"dataScheda") == picked; }));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("dataScheda")) == picked; }));
}

void SheetEditor::choosingAScoreMovesTheRadar()
{
    OpenEditor e;
    e.showSection(1);
    QVERIFY(e.app.find(QStringLiteral("sec2_01_")));
    QQuickItem *radar = e.app.find(QStringLiteral("radar-chart"));
    QVERIFY(radar);
    const LocalDateTime updated = e.sheet->updatedAt();
    e.app.click(e.app.find(QStringLiteral("sec2_01_0")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("select-choice-3")); }));
    e.app.click(e.app.find(QStringLiteral("select-choice-3")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("sec2_01_4")); }));
    QCOMPARE(e.sheet->entry(QStringLiteral("sec2_01")).score, 4);
    QVERIFY(e.sheet->updatedAt() != updated);
    const QList<int> values = radar->property("values").value<QList<int>>();
    QCOMPARE(values.size(), 12);
    QCOMPARE(values.first(), 4);
    // The first vertex goes straight up from the centre, four fifths of the radius out.
    const RadarGeometry geometry = radarGeometry(12, QSizeF(radar->width(), radar->height()));
    const QPointF vertex = geometry.scorePolygon(values).first();
    QCOMPARE(vertex.x(), geometry.center.x());
    QCOMPARE(geometry.center.y() - vertex.y(), 0.8 * geometry.radius);
    QVERIFY(e.app.waitFor([&] {
        return query(e.app.databasePath(),
                   QStringLiteral("SELECT score FROM assessments WHERE assessment_id = 'sec2_01'"))
            == QStringList { "4" };
    }));
    QCOMPARE(e.saves.size(), 1);
}

void SheetEditor::typingInOneGridCellWritesOnlyItsKey()
{
    OpenEditor e;
    e.showSection(4);
    QQuickItem *card = e.app.find(QStringLiteral("verification-card-3"));
    QVERIFY(card);
    QQuickItem *focus = nullptr;
    for (QQuickItem *item : e.app.findAll(QStringLiteral("ver3Focus")))
        focus = item;
    QVERIFY(focus);
    QCOMPARE(accessibleName(focus), u"Focus verifica");
    const FieldMap before = e.sheet->fields();
    const CheckMap checks = e.sheet->checks();
    const AssessmentMap assessments = e.sheet->assessments();
    e.app.type(focus, QStringLiteral("tempo"));
    FieldMap expected = before;
    expected.insertOrAssign(QStringLiteral("ver3Focus"), QStringLiteral("tempo"));
    QVERIFY(e.sheet->fields() == expected);
    QVERIFY(e.sheet->checks() == checks);
    QVERIFY(e.sheet->assessments() == assessments);
}

void SheetEditor::tabWalksTheInputsInReadingOrder()
{
    OpenEditor e;
    QStringList order;
    inputOf(e.field(QStringLiteral("nome")))->forceActiveFocus();
    for (int i = 0; i < 10; ++i) {
        QQuickItem *focused = e.app.window()->activeFocusItem();
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(e.app.window(), Qt::Key_Tab);
    }
    QCOMPARE(order,
        (QStringList { "nome", "cognome", "dataNascita", "luogoNascita", "telefono", "email", "societa",
            "idAtleta", "athlete-photo", "tecnico" }));
}

void SheetEditor::aFailingSaveIsToldOnceAndTheNextSaveStoresEveryEdit()
{
    OpenEditor e;
    QStringList messages;
    QObject::connect(e.app.composition().home.get(), &HomeScreenState::messageRequested,
        [&](const QString &text) { messages << text; });
    await(e.app.database().run([](Sqlite::Connection &c) { c.exec("PRAGMA query_only = ON"); }));

    QQuickItem *surname = e.field(QStringLiteral("cognome"));
    e.app.type(surname, QStringLiteral("Ve"));
    QVERIFY(e.app.waitFor([&] { return messages.size() == 1; }));
    QVERIFY2(messages.first().startsWith(QStringLiteral("Salvataggio non riuscito: ")),
        qPrintable(messages.first()));
    QVERIFY(messages.first().size() > QStringLiteral("Salvataggio non riuscito: ").size());
    QVERIFY(e.app.waitFor([&] {
        QQuickItem *snackBar = e.app.find(QStringLiteral("snack-bar"));
        return snackBar && snackBar->property("text").toString() == messages.first();
    }));
    // Further failures of the same run say nothing more.
    e.app.type(surname, QStringLiteral("r"));
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 2; }));
    e.app.click(e.app.find(QStringLiteral("save-sheet-button")));
    QTest::qWait(300);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(e.stored(QStringLiteral("cognome")), QStringLiteral("<absent>"));

    await(e.app.database().run([](Sqlite::Connection &c) { c.exec("PRAGMA query_only = OFF"); }));
    e.app.type(e.field(QStringLiteral("nome")), QStringLiteral("Lia"));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("nome")) == u"Lia"; }));
    QCOMPARE(e.stored(QStringLiteral("cognome")), u"Ver");
    QCOMPARE(messages.size(), 1);
}

void SheetEditor::navigationFollowsTheWindowWidth()
{
    OpenEditor e;
    for (const auto &[width, rail] : { std::pair { 899, false }, std::pair { 900, true } }) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        QCOMPARE(bool(e.app.find(QStringLiteral("navigation-rail"))), rail);
        QCOMPARE(bool(e.app.find(QStringLiteral("navigation-bar"))), !rail);
    }
}

// Every text key and check of the sheet shows under its label in its section, and what
// is typed or ticked there is stored and shown again when the sheet is opened anew.
void SheetEditor::everyFieldShowsItsLabelAndRoundTrips()
{
    namespace V = SheetVocabulary;
    struct Entry
    {
        int section; // navigation index
        QString key;
        QString label;
        bool check;
    };
    std::vector<Entry> table;
    auto add = [&](int section, std::span<const V::FieldDefinition> fields) {
        for (const auto &field : fields) {
            if (field.kind == V::InputKind::SingleLine || field.kind == V::InputKind::MultiLine)
                table.push_back({ section, field.key.toString(), field.label.toString(), false });
        }
    };
    auto addGrid = [&](int section, const V::GridDefinition &grid) {
        for (int row = 1; row <= grid.rows; ++row) {
            for (int column = 0; column < int(grid.columns.size()); ++column)
                table.push_back({ section, grid.key(row, column),
                    grid.columns[std::size_t(column)].label.toString(), false });
        }
    };
    add(0, V::headerFields());
    add(0, V::identityFields());
    add(0, V::sportsProfileFields());
    add(0, V::equipmentFields());
    for (const auto &check : V::checkDefinitions())
        table.push_back({ 0, check.key.toString(), check.editorLabel.toString(), true });
    add(1, V::fundamentalsExtraFields());
    addGrid(2, V::indicatorGrid());
    add(2, V::executionExtraFields());
    add(3, V::mentalProfileFields());
    addGrid(4, V::priorityPlanGrid());
    addGrid(4, V::smartGrid());
    addGrid(4, V::verificationGrid());
    add(4, V::closingFields());
    // Every key but the sheet date (its own picker) and the report-only footer note.
    QCOMPARE(int(table.size()), 98 + 17);

    auto valueFor = [](const QString &key) { return QStringLiteral("v·") + key; };
    QString sheetId;
    QByteArray database;
    {
        OpenEditor e;
        sheetId = e.sheet->id();
        for (const Entry &entry : table) {
            if (e.editor->sectionIndex() != entry.section)
                e.showSection(entry.section);
            QQuickItem *item = e.field(entry.key);
            QVERIFY2(item, qPrintable(entry.key));
            if (entry.check) {
                QCOMPARE(item->property("text").toString(), entry.label);
                e.app.click(item);
                QVERIFY2(e.sheet->check(entry.key), qPrintable(entry.key));
            } else {
                QQuickItem *input = inputOf(item);
                QCOMPARE(accessibleName(input), entry.label);
                e.app.type(item, valueFor(entry.key));
                QCOMPARE(e.sheet->text(entry.key), valueFor(entry.key));
            }
        }
        e.app.click(e.app.find(QStringLiteral("back-button")));
        QVERIFY(e.app.waitFor([&] { return !e.page(); }));
        QVERIFY(e.app.waitFor([&] {
            return query(e.app.databasePath(),
                       QStringLiteral("SELECT count(*) FROM athlete_checks WHERE value = 1"))
                == QStringList { "17" };
        }));
        QVERIFY(e.app.waitFor([&] {
            return e.stored(QStringLiteral("firmaAtleta")) == valueFor(QStringLiteral("firmaAtleta"));
        }));
        database = readFile(e.app.databasePath());
    }

    // A new window reads the sheet back from the file and shows every value where it was typed.
    OpenEditor reopened(database);
    QCOMPARE(reopened.sheet->id(), sheetId);
    for (const Entry &entry : table) {
        if (reopened.editor->sectionIndex() != entry.section)
            reopened.showSection(entry.section);
        QQuickItem *item = reopened.field(entry.key);
        QVERIFY2(item, qPrintable(entry.key));
        if (entry.check)
            QVERIFY2(item->property("checked").toBool(), qPrintable(entry.key));
        else
            QCOMPARE(inputOf(item)->property("text").toString(), valueFor(entry.key));
    }
}

QTEST_MAIN(SheetEditor)
#include "tst_sheet_editor.moc"
