#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

// Every QML file of the module compiles: a broken component otherwise shows up only as a
// "not a type" error at whichever file happens to use it first.
class ComponentsLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void compiles_data()
    {
        QTest::addColumn<QString>("path");
        QFile qmldir(QStringLiteral(":/qt/qml/Velmora/qmldir"));
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        const QRegularExpression entry(QStringLiteral("^(\\w+) [\\d.]+ (\\S+\\.qml)$"));
        for (const QString &line : QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'))) {
            const auto match = entry.match(line.trimmed());
            if (match.hasMatch())
                QTest::newRow(qPrintable(match.captured(1))) << match.captured(2);
        }
    }

    void compiles()
    {
        QFETCH(QString, path);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/") + path));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
    }
};

QTEST_MAIN(ComponentsLoad)
#include "tst_components_load.moc"
