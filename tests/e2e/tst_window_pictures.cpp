// What the real window draws, read back from its pixels. Runs under Xvfb with the xcb
// platform (see CMakeLists.txt), where fonts come from the system as on a coach's desktop.
// Each case leaves the pictures it checked in the artifacts folder, for a person to look at:
// names with an emoji on a home card and in the editor's bar, the plan's signature row at
// 810 wide, the section rail with each destination selected.
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/sheet_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace TestSupport;

namespace {

const QString emojiName = QStringLiteral("Zoë 🏹");

QString artifact(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

// The part of a picture of the window that `item` covers.
QRect pixelsOf(const QImage &window, QQuickItem *item)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = window.devicePixelRatio();
    return QRect(QPoint(int(scene.left() * ratio), int(scene.top() * ratio)),
        QPoint(int(std::ceil(scene.right() * ratio)) - 1, int(std::ceil(scene.bottom() * ratio)) - 1))
        .intersected(window.rect());
}

// How many pixels of `text` are drawn in colours of their own, whatever the text colour:
// the pixels of a colour emoji, a picture in the font. Every other glyph, and the empty box
// drawn for a missing one, follows the text colour; so the text is drawn again in another
// colour, and what stays the same and is not background is counted.
int ownColourPixels(QQuickWindow *window, QQuickItem *text)
{
    const QImage before = window->grabWindow();
    const QVariant ink = text->property("color");
    text->setProperty("color", QColor(0, 170, 0));
    const QImage after = window->grabWindow();
    text->setProperty("color", ink);
    const QRect area = pixelsOf(before, text);
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[before.pixel(x, y)];
    }
    const QRgb background = std::max_element(counts.cbegin(), counts.cend()).key();
    auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    int own = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = before.pixel(x, y);
            if (pixel == after.pixel(x, y) && distance(pixel, background) > 60)
                ++own;
        }
    }
    return own;
}

// The visible text item below `root` whose text contains `part`.
QQuickItem *textContaining(QQuickItem *root, const QString &part)
{
    QQuickItem *found = nullptr;
    visitVisibleItems(root, [&](QQuickItem *item) {
        if (!found && item->inherits("QQuickText") && item->property("text").toString().contains(part))
            found = item;
    });
    return found;
}

void athleteNamed(const QString &path, const QString &firstName)
{
    storeTechnician(path);
    AppDatabase database([path] { return path; });
    const LocalDateTime when(QDate(2025, 3, 5), 10);
    await(SheetRepository(database).save(AthleteSheet({ .id = QStringLiteral("1"),
        .createdAt = when,
        .updatedAt = when,
        .fields
        = { { QStringLiteral("cognome"), QStringLiteral("Rossi") }, { QStringLiteral("nome"), firstName },
            { QStringLiteral("dataScheda"), isoDateText(when.date()) } } })));
}

// The editor open on a new sheet, the window `size` wide and high.
SheetEditorState *openNewSheet(E2eApp &app, QSize size)
{
    app.window()->resize(size);
    if (!app.waitFor([&] { return app.find(QStringLiteral("add-sheet-button")); }))
        return nullptr;
    app.click(app.find(QStringLiteral("add-sheet-button")));
    if (!app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }))
        return nullptr;
    app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); });
    return qvariant_cast<SheetEditorState *>(
        app.find(QStringLiteral("athlete-form-page"))->property("editor"));
}

} // namespace

class WindowPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesWithEmojiAreDrawnInColour();
    void planSignaturesAt810();
    void railInEachState();
};

void WindowPictures::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb", "run under an X server with QT_QPA_PLATFORM=xcb");
}

// An emoji in a name is drawn in its colours on the home card and in the editor's bar, not
// as an empty box; a name without one has no such pixels, so the measure tells them apart.
void WindowPictures::namesWithEmojiAreDrawnInColour()
{
    E2eApp app([](const QString &path) { athleteNamed(path, emojiName); });
    app.window()->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
    QQuickItem *card = app.find(QStringLiteral("athlete-card"));
    QTRY_VERIFY(textContaining(card, emojiName));
    QImage window = app.window()->grabWindow();
    window.copy(pixelsOf(window, card).adjusted(-8, -8, 8, 8))
        .save(artifact(QStringLiteral("emoji-home-card.png")));
    const int cardName = ownColourPixels(app.window(), textContaining(card, emojiName));
    QVERIFY2(cardName >= 20, qPrintable(QString::number(cardName)));
    QCOMPARE(ownColourPixels(app.window(), textContaining(card, QStringLiteral("scheda"))), 0);

    app.click(card);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("sheet-card")); }));
    app.click(app.find(QStringLiteral("sheet-card")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
    QQuickItem *bar = app.find(QStringLiteral("page-subtitle"));
    QVERIFY(bar);
    QVERIFY(bar->property("text").toString().contains(emojiName));
    window = app.window()->grabWindow();
    window.copy(QRect(0, 0, window.width(), pixelsOf(window, bar).bottom() + 16))
        .save(artifact(QStringLiteral("emoji-editor-bar.png")));
    const int barName = ownColourPixels(app.window(), bar);
    QVERIFY2(barName >= 20, qPrintable(QString::number(barName)));
    QCOMPARE(ownColourPixels(app.window(), app.find(QStringLiteral("page-title"))), 0);
}

// At 810 wide the three signatures share one line; the picture shows the row and the legend.
void WindowPictures::planSignaturesAt810()
{
    E2eApp app(storeTechnician);
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));
    SheetEditorState *editor = openNewSheet(app, QSize(810, 800));
    QVERIFY(editor);
    editor->setSectionIndex(4);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("firmaAtleta")); }));
    QQuickItem *scroller = app.find(QStringLiteral("section-scroller"));
    app.window()->grabWindow();
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    const QImage window = app.window()->grabWindow();
    QRect row;
    QList<qreal> tops;
    for (const char *key : { "firmaData", "firmaTecnico", "firmaAtleta" }) {
        QQuickItem *field = app.find(QString::fromLatin1(key));
        row |= pixelsOf(window, field);
        tops << field->mapToScene(QPointF(0, 0)).y();
    }
    QCOMPARE(app.window()->width(), 810);
    QVERIFY(tops[0] == tops[1] && tops[1] == tops[2]);
    window.save(artifact(QStringLiteral("plan-signatures-810-window.png")));
    window.copy(row.adjusted(-20, -80, 20, 60)).save(artifact(QStringLiteral("plan-signatures-810.png")));
}

// The rail, light and dark, once with each destination selected, side by side.
void WindowPictures::railInEachState()
{
    E2eApp app(storeTechnician);
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));
    SheetEditorState *editor = openNewSheet(app, QSize(1280, 800));
    QVERIFY(editor);
    QQuickItem *rail = app.find(QStringLiteral("navigation-rail"));
    QVERIFY(rail);
    QImage sheet;
    QPainter painter;
    for (const bool dark : { false, true }) {
        app.composition().app->changeTheme(dark ? ThemeMode::Dark : ThemeMode::Light);
        for (int section = 0; section < SheetEditorState::sectionCount; ++section) {
            editor->setSectionIndex(section);
            QTest::qWait(400);
            const QImage window = app.window()->grabWindow();
            QRect area = pixelsOf(window, rail);
            area.setHeight(5 * 68 + 16);
            if (sheet.isNull()) {
                sheet = QImage(
                    area.width() * SheetEditorState::sectionCount, area.height() * 2, QImage::Format_RGB32);
                sheet.fill(Qt::white);
                painter.begin(&sheet);
            }
            painter.drawImage(QPoint(section * area.width(), dark ? area.height() : 0), window.copy(area));
        }
    }
    painter.end();
    app.composition().app->changeTheme(ThemeMode::Light);
    QVERIFY(sheet.save(artifact(QStringLiteral("rail-states.png"))));
}

QTEST_MAIN(WindowPictures)
#include "tst_window_pictures.moc"
