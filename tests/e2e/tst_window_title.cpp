// The title a window manager shows, read back from the X server. Runs under Xvfb with the
// xcb platform (see CMakeLists.txt): the offscreen platform has no window manager
// properties, and QWindow::title() does not show what the platform plug-in adds to it.
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/settings_repository.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

namespace {

// _NET_WM_NAME of the window as the X server holds it, or why it could not be read.
QString windowManagerName(const QWindow *window)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return QStringLiteral("<xprop not found>");
    QProcess process;
    process.start(xprop,
        { QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window->winId()),
            QStringLiteral("_NET_WM_NAME") });
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("<xprop failed: %1>")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    // _NET_WM_NAME = "Velmora - Arcieri del Lago"
    const QString line = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    const qsizetype open = line.indexOf(QLatin1String(" = \""));
    if (open < 0 || !line.endsWith(QLatin1Char('"')))
        return QStringLiteral("<no name: %1>").arg(line);
    return line.mid(open + 4, line.size() - open - 5);
}

} // namespace

class WindowTitle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isTheBrandingTitleAlone_data();
    void isTheBrandingTitleAlone();
};

void WindowTitle::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb", "run under an X server with QT_QPA_PLATFORM=xcb");
}

void WindowTitle::isTheBrandingTitleAlone_data()
{
    QTest::addColumn<QString>("organization");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("title");
    // A small valid logo: the eight signature bytes of a PNG file.
    const QString logo = QStringLiteral("iVBORw0KGgo=");
    QTest::newRow("no branding stored") << QString() << QString() << "Velmora";
    QTest::newRow("organization trimmed")
        << "  Arcieri del Lago " << QString() << "Velmora - Arcieri del Lago";
    QTest::newRow("organization and logo") << "  Arcieri del Lago " << logo << "Velmora - Arcieri del Lago";
    QTest::newRow("blank organization") << "   " << logo << "Velmora";
    // A logo that is not base64 fails the whole branding load: the title stays the bare one.
    QTest::newRow("undecodable logo") << "  Arcieri del Lago "
                                      << "QQ"
                                      << "Velmora";
}

void WindowTitle::isTheBrandingTitleAlone()
{
    QFETCH(QString, organization);
    QFETCH(QString, logo);
    QFETCH(QString, title);
    E2eApp app([&](const QString &path) {
        std::vector<std::pair<QString, QString>> settings;
        if (!organization.isNull())
            settings.emplace_back(QStringLiteral("branding_organization"), organization);
        if (!logo.isNull())
            settings.emplace_back(QStringLiteral("branding_logo"), logo);
        storeSettings(path, settings);
    });
    QVERIFY(app.window());
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));

    // Once the stored branding has been read and applied, the title no longer changes.
    app.database().waitForIdle();
    QTRY_COMPARE(app.window()->title(), title);
    {
        QSignalSpy retitled(app.window(), &QWindow::windowTitleChanged);
        QVERIFY(!retitled.wait(200));
    }
    QTRY_COMPARE(windowManagerName(app.window()), title);

    // A change made while the app runs reaches the window manager as it is.
    app.composition().app->changeBranding(BrandingSettings(QStringLiteral(" Compagnia Arcieri "), {}));
    QTRY_COMPARE(windowManagerName(app.window()), QStringLiteral("Velmora - Compagnia Arcieri"));
}

QTEST_MAIN(WindowTitle)
#include "tst_window_title.moc"
