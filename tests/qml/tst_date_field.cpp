/*
 * Drives a date field and its picker in a live QML window with simulated clicks and key presses,
 * then checks what is shown and what the picked signal reports. A new engine, window, field and
 * picker are built before each test and torn down after it, so no selection carries over. Items
 * are looked up by objectName among the visible ones. The tests play the page's part: they set
 * value on the field and read the chosen date from the signal.
 */
#include "app/app_composition.h"
#include "test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <functional>
#include <memory>

// Pulls the statically linked QML module into this executable, so that "import Velmora" below
// resolves.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

// The sheet date field and its picker, driven by mouse and keys in a real window.
class DateFieldTest : public QObject
{
    Q_OBJECT

private:
    // Deleted by hand in cleanup(), after the window, whose QML objects need a living engine.
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    // Field and picker belong to the window's object tree; both pointers are valid only between
    // init() and cleanup().
    QQuickItem *m_field = nullptr;
    QObject *m_picker = nullptr;
    std::unique_ptr<QSignalSpy> m_picked;

    // Gives the first visible match, or null when the item is absent or hidden. Tests also use the
    // null to prove that something is not on screen.
    QQuickItem *find(const QString &objectName) const
    {
        QQuickItem *found = nullptr;
        TestSupport::visitVisibleItems(m_window->contentItem(), [&](QQuickItem *item) {
            if (!found && item->objectName() == objectName)
                found = item;
        });
        return found;
    }

    // QVERIFY2 returns from this helper only: with a missing item the test is marked failed, but
    // its caller runs on.
    void click(const QString &objectName)
    {
        QQuickItem *item = find(objectName);
        QVERIFY2(item, qPrintable(objectName));
        // The mouse event wants window coordinates, hence the mapping from the item's own: a 40 by
        // 20 item at (100, 50) is clicked at (120, 60).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // The value is set before the click, because the picker starts from the field's date. Waiting
    // for opened keeps the next clicks and keys from arriving too early.
    void openWithValue(const QString &value)
    {
        m_field->setProperty("value", value);
        click(QStringLiteral("date-field"));
        QTRY_VERIFY(m_picker->property("opened").toBool());
    }

    QString shownMonth() const { return m_picker->property("monthTitle").toString(); }

    // Reads visible rather than opened, so a wait for false lasts until the picker has left the
    // screen.
    bool pickerOpen() const { return m_picker->property("visible").toBool(); }

private slots:
    void initTestCase() { prepareApplication(); }

    void init()
    {
        m_engine = new QQmlEngine(this);
        // Qt 6.4 does not look for modules in the resources by default.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The fixed today makes an empty field open on June 2026 whatever day the test runs.
        QQmlComponent component(m_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Velmora
            ApplicationWindow {
                width: 700
                height: 760
                visible: true
                DateField {
                    x: 20
                    y: 40
                    width: 320
                    today: "2026-06-15"
                }
            }
        )",
            QUrl());
        QObject *root = component.create();
        QVERIFY2(root, qPrintable(component.errorString()));
        // create() hands the root object to its caller; from here the unique_ptr owns it.
        m_window.reset(qobject_cast<QQuickWindow *>(root));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_field = find(QStringLiteral("date-field"));
        QVERIFY(m_field);
        // The picker is still closed, so find() would miss it; findChild searches the object tree
        // whether or not things are visible.
        m_picker = m_field->findChild<QObject *>(QStringLiteral("date-picker"));
        QVERIFY(m_picker);
        // The signal is named as text because C++ knows the field only as a QQuickItem, which
        // declares no picked signal.
        m_picked = std::make_unique<QSignalSpy>(m_field, SIGNAL(picked(QString)));
    }

    // Order matters: the spy watches the field, the field lives in the window, and the window's
    // objects depend on the engine.
    void cleanup()
    {
        m_picked.reset();
        m_window.reset();
        delete m_engine;
        m_engine = nullptr;
    }

    void showsTheStoredDate_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "Seleziona data";
        QTest::newRow("date") << "2025-03-07"
                              << "07/03/2025";
        QTest::newRow("date and time") << "2025-03-07T10:30:00"
                                       << "07/03/2025";
        QTest::newRow("unreadable") << "marzo"
                                    << "Seleziona data";
    }

    // Checks the text property and also the text items actually drawn, since one could be right
    // without the other. The caption must stay visible next to the date.
    void showsTheStoredDate()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        m_field->setProperty("value", value);
        QCOMPARE(m_field->property("text").toString(), shown);
        QStringList texts;
        TestSupport::visitVisibleItems(m_field, [&](QQuickItem *item) {
            if (item->inherits("QQuickText"))
                texts << item->property("text").toString();
        });
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Data scheda")));
    }

    void opensOnTapEnterAndSpace_data()
    {
        // Key 0 stands for a mouse tap, as no Qt key has that value.
        QTest::addColumn<int>("key");
        QTest::newRow("tap") << 0;
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }

    void opensOnTapEnterAndSpace()
    {
        QFETCH(int, key);
        m_field->setProperty("value", QStringLiteral("2025-03-07"));
        if (key == 0) {
            click(QStringLiteral("date-field"));
        } else {
            // Key events go to the item with focus, so the field has to hold it first.
            m_field->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(m_window.get(), Qt::Key(key));
        }
        QTRY_VERIFY(m_picker->property("opened").toBool());
        QCOMPARE(shownMonth(), QStringLiteral("Marzo 2025"));
        QCOMPARE(find(QStringLiteral("date-picker-headline"))->property("text").toString(),
            QStringLiteral("ven 7 mar 2025"));
    }

    void picksADateThroughMonthNavigation()
    {
        openWithValue(QString());
        QCOMPARE(shownMonth(), QStringLiteral("Giugno 2026"));
        for (int i = 0; i < 3; ++i)
            click(QStringLiteral("date-picker-previous-month"));
        QCOMPARE(shownMonth(), QStringLiteral("Marzo 2026"));
        // 1 March 2026 is a Sunday: last column, above the 8th; Monday the 2nd opens the next row.
        const auto column = [this](int day) {
            // Turns a day into its column, Monday being 0 and Sunday 6. Rounding absorbs
            // fractional cell widths, and -1 reports a day that is not shown.
            QQuickItem *cell = find(QStringLiteral("date-picker-day-%1").arg(day));
            return cell ? qRound(cell->x() / cell->width()) : -1;
        };
        QCOMPARE(column(1), 6);
        QCOMPARE(column(2), 0);
        QCOMPARE(column(8), 6);
        click(QStringLiteral("date-picker-day-5"));
        // A tap on a day only selects it; the signal comes with the OK button.
        QCOMPARE(m_picked->count(), 0);
        click(QStringLiteral("date-picker-ok"));
        QTRY_VERIFY(!pickerOpen());
        QCOMPARE(m_picked->count(), 1);
        QCOMPARE(m_picked->first().first().toString(), QStringLiteral("2026-03-05"));

        // The page stores the date and hands it back.
        m_field->setProperty("value", m_picked->first().first());
        QCOMPARE(m_field->property("text").toString(), QStringLiteral("05/03/2026"));
    }

    void picksADateInAnotherYear()
    {
        openWithValue(QStringLiteral("2025-03-07"));
        click(QStringLiteral("date-picker-year"));
        QTRY_VERIFY(find(QStringLiteral("date-picker-year-2026")));
        click(QStringLiteral("date-picker-year-2026"));
        // Changing the year keeps the month, so March 2025 becomes March 2026.
        QCOMPARE(shownMonth(), QStringLiteral("Marzo 2026"));
        click(QStringLiteral("date-picker-day-5"));
        click(QStringLiteral("date-picker-ok"));
        QTRY_COMPARE(m_picked->count(), 1);
        QCOMPARE(m_picked->first().first().toString(), QStringLiteral("2026-03-05"));
    }

    void keysMoveTheSelectionAndEnterConfirms()
    {
        openWithValue(QStringLiteral("2026-03-05"));
        // From 5 March, Right gives the 6th, Down adds a week for the 13th, and Page Down moves a
        // month on to 13 April.
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_PageDown);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(m_picked->count(), 1);
        QCOMPARE(m_picked->first().first().toString(), QStringLiteral("2026-04-13"));
    }

    void cancellingChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Escape") << true;
    }

    void cancellingChangesNothing()
    {
        QFETCH(bool, escape);
        openWithValue(QStringLiteral("2025-03-07"));
        click(QStringLiteral("date-picker-next-month"));
        click(QStringLiteral("date-picker-day-20"));
        if (escape)
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            click(QStringLiteral("date-picker-cancel"));
        QTRY_VERIFY(!pickerOpen());
        // A signal that should not come cannot be waited for, so a late one gets a short time to
        // show up before the count.
        QTest::qWait(50);
        QCOMPARE(m_picked->count(), 0);
        QCOMPARE(m_field->property("value").toString(), QStringLiteral("2025-03-07"));
        QCOMPARE(m_field->property("text").toString(), QStringLiteral("07/03/2025"));

        // Opening again starts over from the stored date.
        click(QStringLiteral("date-field"));
        QTRY_VERIFY(m_picker->property("opened").toBool());
        QCOMPARE(shownMonth(), QStringLiteral("Marzo 2025"));
    }

    void stopsAtTheLastSelectableDate()
    {
        openWithValue(QStringLiteral("2046-12-20"));
        QCOMPARE(shownMonth(), QStringLiteral("Dicembre 2046"));
        QVERIFY(find(QStringLiteral("date-picker-day-31"))->isEnabled());
        QVERIFY(!find(QStringLiteral("date-picker-next-month"))->isEnabled());
        // A click on the disabled button must leave the month as it is.
        click(QStringLiteral("date-picker-next-month"));
        QCOMPARE(shownMonth(), QStringLiteral("Dicembre 2046"));
        // Keys cannot step past it either.
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        // The first Down went from the 20th to the 27th; another week would be 3 January 2047, so
        // the selection has to end on the limit, 31 December.
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_PageDown);
        QCOMPARE(m_picker->property("selectedDate").toString(), QStringLiteral("2046-12-31"));
        // The year list ends with the last year.
        click(QStringLiteral("date-picker-year"));
        QTRY_VERIFY(find(QStringLiteral("date-picker-year-2046")));
        // The wait for 2046 comes first: before the list is up, 2047 would be missing for the
        // wrong reason.
        QVERIFY(!find(QStringLiteral("date-picker-year-2047")));
    }

    // A date before the range is moved to its first day, 1 January 1900, and OK then reports that
    // day, not the stored one.
    void anOldDateOpensOnTheFirstSelectableDay()
    {
        openWithValue(QStringLiteral("1850-06-01"));
        QCOMPARE(shownMonth(), QStringLiteral("Gennaio 1900"));
        QCOMPARE(m_picker->property("selectedDate").toString(), QStringLiteral("1900-01-01"));
        QVERIFY(!find(QStringLiteral("date-picker-previous-month"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QCOMPARE(m_picker->property("selectedDate").toString(), QStringLiteral("1900-01-01"));
        click(QStringLiteral("date-picker-ok"));
        QTRY_COMPARE(m_picked->count(), 1);
        QCOMPARE(m_picked->first().first().toString(), QStringLiteral("1900-01-01"));
    }
};

QTEST_MAIN(DateFieldTest)
#include "tst_date_field.moc"
