// A large backup imported through the real window and the real file dialog, typed into as a
// person does. The dialog reads the chosen file on the thread pool; when that read ended after
// the import had chained its next step on it, the app crashed (a 67 MB backup did, 4 times in
// 4; a small one, read before the step was chained, did not). Runs under Xvfb with the xcb
// platform (see CMakeLists.txt).
#include "app/app_composition.h"
#include "backup/zov_backup_codec.h"
#include "e2e_support.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

using namespace TestSupport;

namespace {

// A backup of `sheets` athletes, one sheet each, every sheet with a photo of `photoBytes` bytes
// of noise (which no compression shrinks), sealed as the app seals one.
QByteArray backupWithPhotos(int sheets, int photoBytes)
{
    using Json = nlohmann::ordered_json;
    Json payload
        = { { "format", 1 }, { "athlete_sheets", Json::array() }, { "athlete_fields", Json::array() },
              { "athlete_checks", Json::array() }, { "assessments", Json::array() },
              { "settings",
                  Json::array({ { { "setting_key", "technician_first_name" }, { "value", "Mario" } },
                      { { "setting_key", "technician_last_name" }, { "value", "Rossi" } } }) } };
    std::mt19937_64 noise(17);
    QByteArray photo(photoBytes, Qt::Uninitialized);
    for (int i = 0; i < sheets; ++i) {
        for (qsizetype at = 0; at + 8 <= photo.size(); at += 8) {
            const quint64 value = noise();
            std::memcpy(photo.data() + at, &value, sizeof value);
        }
        const std::string id = std::to_string(1741000000000000 + i);
        payload["athlete_sheets"].push_back({ { "id", id }, { "created_at", "2025-03-07T10:00:00.000" },
            { "updated_at", "2025-03-07T10:00:00.000" },
            { "photo", { { "bytes", photo.toBase64().toStdString() } } }, { "author_first_name", "Mario" },
            { "author_last_name", "Rossi" }, { "is_imported", 0 } });
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        for (const auto &[key, value] : { std::pair<const char *, std::string> { "cognome", "Atleta" },
                 { "nome", number }, { "dataScheda", "2025-03-07" } })
            payload["athlete_fields"].push_back(
                { { "athlete_id", id }, { "field_key", key }, { "value", value } });
        payload["athlete_checks"].push_back(
            { { "athlete_id", id }, { "check_key", "manoDx" }, { "value", 1 } });
        payload["assessments"].push_back({ { "athlete_id", id }, { "assessment_id", "sec2_01" },
            { "score", 4 }, { "priority", "A" }, { "notes", "" } });
    }
    const std::string text = payload.dump();
    FixedRandomSource random;
    return ZovBackupCodec(random).encrypt(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

QString artifact(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

} // namespace

class ImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aLargeBackupChosenInTheDialogIsImported();
};

void ImportDialog::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb", "run under an X server with QT_QPA_PLATFORM=xcb");
    // Qt's own dialog whatever the desktop: a dialog of the desktop's (GTK's) is no widget to
    // type into. Both hand the app a path, which it reads the same way.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void ImportDialog::aLargeBackupChosenInTheDialogIsImported()
{
    constexpr int sheets = 48;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("velmora_backup.zov"));
    writeFile(path, backupWithPhotos(sheets, 1024 * 1024));
    QVERIFY(QFileInfo(path).size() > 67'000'000);

    NativeFileDialogs dialogs;
    E2eApp app(storeTechnician, &dialogs);
    QVERIFY(app.window());
    app.window()->resize(1280, 800);
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    auto snackText = [&] {
        QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
        return snack ? snack->property("text").toString() : QString();
    };

    // The dialog opens modal inside the click and runs its own event loop until it is answered:
    // it is answered from a timer, by typing the path into its file name and pressing Enter.
    QString title;
    QStringList nameFilters;
    QString typed;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        // Typed as a person types, into the focused field of the dialog's active window: the
        // dialog takes what an unfocused field holds from the files it highlights meanwhile.
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return;
        }
        name->setFocus();
        if (!name->hasFocus())
            return;
        answer.stop();
        title = dialog->windowTitle();
        nameFilters = dialog->nameFilters();
        dialog->grab().save(artifact(QStringLiteral("import-dialog.png")));
        QTest::keyClicks(name, path);
        typed = name->text();
        // The completion offered while typing would take the Enter for itself.
        if (name->completer() && name->completer()->popup())
            name->completer()->popup()->hide();
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    QElapsedTimer clock;
    clock.start();
    app.click(app.find(QStringLiteral("import-database-button")));
    QVERIFY2(!answer.isActive(), "the import did not open a file dialog");
    QCOMPARE(typed, path);
    QCOMPARE(title, QStringLiteral("Importa database"));
    QCOMPARE(nameFilters, QStringList { QStringLiteral("Backup Velmora (*.zov)") });

    QVERIFY(app.acceptImportPreview());
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Database importato"); }, 60000));
    HomeAthleteGridModel *athletes = app.composition().home->athletes();
    QVERIFY(app.waitFor([&] { return athletes->rowCount() == sheets; }));
    QCOMPARE(athletes->data(athletes->index(0), HomeAthleteGridModel::DisplayNameRole).toString(),
        QStringLiteral("Atleta 01"));
    qInfo("%lld MB imported in %.1f s from the dialog's answer", QFileInfo(path).size() / 1'000'000,
        double(clock.elapsed()) / 1000);
    app.window()->grabWindow().save(artifact(QStringLiteral("import-dialog-done.png")));

    app.close();
    QCOMPARE(
        query(app.databasePath(), QStringLiteral("SELECT count(*), (SELECT sum(length(photo)) FROM athlete_photos) FROM athlete_sheets")),
        QStringList { QStringLiteral("%1|%2").arg(sheets).arg(qint64(sheets) * 1024 * 1024) });
}

QTEST_MAIN(ImportDialog)
#include "tst_import_dialog.moc"
