// Walks the window through its screens and saves a picture of each, light and dark,
// wide and narrow. Run under Xvfb for real rendering:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/tests/e2e/screens_tour /tmp/shots
#include "app/router.h"
#include "app/velmora_app.h"
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "backup/import_preview.h"
#include "e2e_support.h"
#include "screens/home/database_actions.h"
#include "screens/home/import_preview_request.h"
#include "screens/page_requests.h"
#include "screens/restore/restore_page_state.h"
#include "screens/squad/squad_page_state.h"
#include "snapshots/snapshot_store.h"
#include "report/report_builder.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <algorithm>

using namespace TestSupport;

namespace {

QByteArray portrait(const QColor &color, const QString &initials)
{
    // A new QImage has undefined pixels. The gradient below covers the whole rectangle, so none of
    // them reach the picture.
    QImage image(480, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 640);
    gradient.setColorAt(0, color.lighter(150));
    gradient.setColorAt(1, color.darker(130));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Noto Sans"));
    // A size in pixels keeps the initials equally large whatever the screen's resolution.
    font.setPixelSize(200);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, initials);
    // Ends the painting before the image is encoded, while the painter is still in scope.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore holds the complete file once save()
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Stores twelve athletes with 23 sheets: nine for the first, two each for those at index 3, 6 and
// 9, and one for each of the other eight. The tour later recognises the first athlete by the count
// of nine, so no other may reach it.
void seed(AppDatabase &database)
{
    struct Athlete
    {
        const char *surname;
        const char *name;
        const char *club;
        QColor photo;
    };
    // A default QColor is invalid and stands for an athlete without a photo. Empty clubs, a long
    // name and an accented initial are there to show how the cards cope with them.
    const Athlete athletes[] = {
        { "Rossi", "Mario", "Arcieri del Lago", QColor(0x1565C0) },
        { "Bianchi", "Luca", "Compagnia Arcieri Torino", QColor() },
        { "Verdi", "Anna", "Arcieri del Lago", QColor(0x2E7D32) },
        { "Ávila", "Zoe", "", QColor(0xAD1457) },
        { "Colombo", "Giulia", "ASD Frecce Azzurre", QColor() },
        { "Ferrari", "Marco", "Arcieri Castello", QColor(0xEF6C00) },
        { "Esposito", "Chiara Benedetta Maria", "Compagnia degli Arcieri della Valle del Sangro", QColor() },
        { "Ricci", "Davide", "", QColor(0x6A1B9A) },
        { "Marino", "Sara", "Arcieri del Lago", QColor() },
        { "Greco", "Paolo", "ASD Frecce Azzurre", QColor(0x00838F) },
        { "Bruno", "Elena", "", QColor() },
        { "Gallo", "Francesco", "Arcieri Castello", QColor(0x4E342E) },
    };
    SheetRepository repository(database);
    int n = 0;
    for (const Athlete &a : athletes) {
        // The first athlete fills a wide row of sheet cards in 2025 and has two in 2024.
        const int sheets = n == 0 ? 9 : (n % 3 == 0 ? 2 : 1);
        for (int i = 0; i < sheets; ++i) {
            // The first athlete's sheets fall on the 5th of January to July 2025, then of August
            // and September 2024. For the others the day comes from the athlete and the month from
            // the sheet: index 3 gets 8 March and 8 September 2025. The day goes no higher than
            // 16, so the date is valid in any month.
            const LocalDateTime when = n == 0
                ? LocalDateTime(QDate(i < 7 ? 2025 : 2024, 1 + i, 5), 10)
                : LocalDateTime(QDate(2025 - i / 2, 3 + (i % 2) * 6, 5 + n), 10);
            std::optional<QByteArray> photo;
            // The bytes are decoded from UTF-8 before the first letter is taken, so an accented
            // initial is not cut in half.
            if (a.photo.isValid())
                photo = portrait(
                    a.photo, QString::fromUtf8(a.surname).left(1) + QString::fromUtf8(a.name).left(1));
            // The id joins athlete and sheet index, as in "0-8", and so is unique. Sheets with an
            // odd index have no season, and the one with index 1 is marked as imported and signed
            // by another technician, so both variants show up in the pictures.
            AthleteSheet sheet({ .id = QStringLiteral("%1-%2").arg(n).arg(i),
                .createdAt = when,
                .updatedAt = when,
                .fields = { { QStringLiteral("cognome"), QString::fromUtf8(a.surname) },
                    { QStringLiteral("nome"), QString::fromUtf8(a.name) },
                    { QStringLiteral("societa"), QString::fromUtf8(a.club) },
                    { QStringLiteral("stagione"), i % 2 ? QString() : QStringLiteral("2024/25") },
                    { QStringLiteral("dataScheda"), isoDateText(when.date()) } },
                .photoBytes = photo,
                .authorFirstName = i == 1 ? QStringLiteral("Anna") : QStringLiteral("Mario"),
                .authorLastName = i == 1 ? QStringLiteral("Verdi") : QStringLiteral("Rossi"),
                .isImported = i == 1 });
            await(repository.save(sheet));
        }
        ++n;
    }
}

// Holds the output folder and takes the pictures. It keeps no reference to an app, so one Tour
// serves all the E2eApp instances that main() creates in turn.
class Tour
{
public:
    explicit Tour(QString out)
        : m_out(std::move(out))
    {
        // Creates missing parent folders too, and is content with a folder that already exists.
        QDir().mkpath(m_out);
    }

    // Saves a light and a dark picture for each size, four with the default sizes. It leaves the
    // window light and at 1280 by 800, so a caller that needs another size must set it again after
    // the call.
    void shoot(E2eApp &app, const QString &name,
        std::initializer_list<QSize> sizes = { QSize(1280, 800), QSize(600, 800) })
    {
        for (const QSize size : sizes) {
            for (const bool dark : { false, true }) {
                app.composition().app->changeTheme(dark ? ThemeMode::Dark : ThemeMode::Light);
                app.window()->resize(size);
                // Lets the event loop run so that the new theme and the new layout are drawn
                // before the window is grabbed.
                QTest::qWait(450);
                // Gives names such as "screens/04-grid-dark-600.png". The height is not part of
                // the name, so sizes in one call must differ in width or the later picture
                // overwrites the earlier.
                const QString file
                    = QStringLiteral("%1/%2-%3-%4.png")
                          .arg(m_out, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                          .arg(size.width());
                app.window()->grabWindow().save(file);
                qInfo().noquote() << file;
            }
        }
        // Back to a known state, since the steps that follow look for items and click them in this
        // window.
        app.composition().app->changeTheme(ThemeMode::Light);
        app.window()->resize(1280, 800);
        QTest::qWait(300);
    }

    QString path(const QString &name) const { return m_out + QLatin1Char('/') + name; }

private:
    QString m_out;
};

// Draws two concentric discs around (160, 100), the centre of the image. PNG keeps the transparent
// surroundings, which JPEG could not.
QByteArray logo()
{
    QImage image(320, 200, QImage::Format_ARGB32);
    // The pixels of a new image are undefined, so transparency has to be written explicitly.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x17365D));
    // Without this the default pen would draw a thin black outline around both discs.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(60, 0, 200, 200));
    painter.setBrush(QColor(0xF0A000));
    painter.drawEllipse(QRectF(110, 50, 100, 100));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes a plausible value into every input of the sheet, as a coach would have.
void fill(SheetEditorState &editor)
{
    // Values for the fields where a general sentence would look out of place. A text key that is
    // missing here gets the sentence with its own key in it, so new keys in the vocabulary are
    // filled without a change here.
    const std::map<QString, QString> values {
        { QStringLiteral("nome"), QStringLiteral("Giulia") },
        { QStringLiteral("cognome"), QStringLiteral("Colombo") },
        { QStringLiteral("dataNascita"), QStringLiteral("12/04/2008") },
        { QStringLiteral("luogoNascita"), QStringLiteral("Bergamo") },
        { QStringLiteral("telefono"), QStringLiteral("+39 333 123 4567") },
        { QStringLiteral("email"), QStringLiteral("giulia.colombo@example.it") },
        { QStringLiteral("societa"), QStringLiteral("Arcieri del Lago") },
        { QStringLiteral("idAtleta"), QStringLiteral("FITARCO 123456") },
        { QStringLiteral("stagione"), QStringLiteral("2025/26") },
    };
    for (const QString &key : SheetVocabulary::textKeys()) {
        // These two keep what the editor already has in them.
        if (key == u"dataScheda" || key == u"footerNote")
            continue;
        const auto known = values.find(key);
        editor.setText(key,
            known != values.end()
                ? known->second
                : QStringLiteral("Osservazione su %1: tiro regolare, da consolidare in gara.").arg(key));
    }
    // Counts the checks across the whole loop and ticks those at 0, 3, 6 and so on, so that both
    // states are visible.
    int i = 0;
    for (const auto &check : SheetVocabulary::checkDefinitions())
        editor.setCheck(check.key.toString(), i++ % 3 == 0);
    for (AssessmentListModel *model : { editor.fundamentals(), editor.execution(), editor.mental() }) {
        for (int row = 0; row < model->count(); ++row) {
            // Rows 0 to 4 get the scores 1, 3, 5, 2 and 4, then the pattern repeats. The remainder
            // is 0 to 4, so the score stays within 1 to 5.
            model->setScore(row, (row * 7) % 5 + 1);
            // Priorities go round A, M, B by row, while notes fall on the odd rows, so rows with
            // and without notes alternate.
            model->setPriority(row, QStringList { "A", "M", "B" }[row % 3]);
            model->setNotes(row,
                row % 2 ? QStringLiteral("Migliorare la continuità nella fase finale del tiro.") : QString());
        }
    }
}

// One athlete followed over six sheets: scores that mostly improve, a sheet that leaves the
// mental area unrated, items left unrated here and there, priorities that change.
void seedProgress(AppDatabase &database)
{
    SheetRepository repository(database);
    // In ascending order and one for each pass of the loop below, which uses the sheet number as
    // index. A seventh sheet needs a seventh date.
    const QDate dates[] = { QDate(2024, 2, 12), QDate(2024, 6, 3), QDate(2024, 10, 21), QDate(2025, 1, 15),
        QDate(2025, 4, 2), QDate(2025, 7, 9) };
    const QStringList priorities { "A", "M", "B" };
    for (int s = 0; s < 6; ++s) {
        const LocalDateTime when(dates[s], 10);
        AssessmentMap assessments;
        int i = 0;
        for (const auto &definition : assessmentCatalogue()) {
            const bool mental = definition.id.startsWith(u"sec4");
            // The remainder varies the items and s / 2 raises the later sheets. Item 1 has 1 + 1 +
            // 0 = 2 in the first sheet and 1 + 2 + 2 = 5 in the last. With six sheets the sum
            // stays within 1 to 5 by itself, and the clamp holds that range if sheets are added.
            int score = std::clamp(1 + (i * 7 + s * 2) % 3 + s / 2, 1, 5);
            // A score of 0 means unrated. The third sheet leaves out the items whose id starts
            // with "sec4". The other gap moves back by one item per sheet: items 0, 11 and 22 in
            // the first, 10 and 21 in the second.
            if ((mental && s == 2) || (i + s) % 11 == 0)
                score = 0;
            // Item 1 goes through M, B, A and then no priority in the first four sheets, so the
            // comparison has changes to show.
            assessments.insertOrAssign(definition.id.toString(),
                AssessmentEntry { score, (i + s) % 4 ? priorities[(i + s) % 3] : QString(), {} });
            ++i;
        }
        // The ids run from p-0 to p-5 in date order. The tour looks up "p-5" as the newest sheet,
        // so the two have to change together.
        await(repository.save(AthleteSheet({ .id = QStringLiteral("p-%1").arg(s),
            .createdAt = when,
            .updatedAt = when,
            .fields = { { QStringLiteral("cognome"), QStringLiteral("Colombo") },
                { QStringLiteral("nome"), QStringLiteral("Giulia") },
                { QStringLiteral("societa"), QStringLiteral("Arcieri del Lago") },
                { QStringLiteral("dataScheda"), isoDateText(when.date()) } },
            .assessments = std::move(assessments),
            .authorFirstName = QStringLiteral("Mario"),
            .authorLastName = QStringLiteral("Rossi") })));
    }
}

// A squad of athletes whose latest sheets are of different ages, some never dated, rated and
// prioritised item by item, a few with notes.
void seedSquad(AppDatabase &database)
{
    struct Athlete
    {
        const char *surname;
        const char *name;
        QColor photo;
        int daysAgo; // of the latest sheet; -1 for none dated
        int sheets;
    };
    // The ages count back from today, so the pictures show the same ages whenever the tour runs.
    // The eight rows are also the number of cards and squad rows that the tour waits for.
    const Athlete athletes[] = {
        { "Rossi", "Mario", QColor(0x1565C0), 12, 4 },
        { "Bianchi", "Luca", QColor(), 134, 2 },
        { "Verdi", "Anna", QColor(0x2E7D32), 0, 3 },
        { "Esposito", "Chiara Benedetta Maria", QColor(), 1, 1 },
        { "Colombo", "Giulia", QColor(0xAD1457), 45, 5 },
        { "Ferrari", "Marco", QColor(0xEF6C00), 210, 1 },
        { "Ricci", "Davide", QColor(), -1, 1 },
        { "Greco", "Paolo", QColor(0x00838F), 91, 2 },
    };
    SheetRepository repository(database);
    const QDate today = QDate::currentDate();
    const QStringList priorities { "A", "M", "B" };
    int n = 0;
    for (const Athlete &a : athletes) {
        // Drawn once per athlete and reused for each of that athlete's sheets.
        std::optional<QByteArray> photo;
        if (a.photo.isValid())
            photo = portrait(a.photo, QString::fromUtf8(a.surname).left(1) + QString::fromUtf8(a.name).left(1));
        for (int s = 0; s < a.sheets; ++s) {
            // Sheets are 90 days apart and the last one saved is the latest. The first athlete,
            // with 12 days and four sheets, gets 282, 192, 102 and 12 days ago. An athlete without
            // a dated sheet counts as 30 here, which sets the creation time alone.
            const int daysAgo = (a.daysAgo < 0 ? 30 : a.daysAgo) + (a.sheets - 1 - s) * 90;
            const LocalDateTime when(today.addDays(-daysAgo), 10);
            AssessmentMap assessments;
            int i = 0;
            for (const auto &definition : assessmentCatalogue()) {
                // Athletes leave some items unrated, the mental area more than the others.
                const bool rated = (i + n * 3) % (definition.id.startsWith(u"sec4") ? 3 : 5) != 0 && n != 6;
                // Unrated items get 0 and the others 1 to 5. For the first athlete item 1 scores
                // 4, 5 and 1 in the first three sheets. The athlete at index 6 has no rated item
                // at all, the extreme case for the squad page.
                const int score = rated ? 1 + (i * 3 + n * 5 + s) % 5 : 0;
                // Does not depend on the sheet, so an athlete's priorities stay the same over
                // time. Every fourth item has none. The unrated athlete still gets priorities,
                // which shows them without a score.
                const QString priority = (i + n) % 4 ? priorities[(i * 2 + n) % 3] : QString();
                // One item in nine has a note. Its word "continuità" is what the tour searches for
                // later, typed without the accent.
                const QString notes = (i + n) % 9 == 0
                    ? QStringLiteral("Da consolidare in gara: ripetere il lavoro sulla continuità.")
                    : QString();
                assessments.insertOrAssign(definition.id.toString(), AssessmentEntry { score, priority, notes });
                ++i;
            }
            FieldMap fields { { QStringLiteral("cognome"), QString::fromUtf8(a.surname) },
                { QStringLiteral("nome"), QString::fromUtf8(a.name) } };
            // The undated athlete is stored without this field, although the sheet still has a
            // creation time.
            if (a.daysAgo >= 0)
                fields.insertOrAssign(QStringLiteral("dataScheda"), isoDateText(when.date()));
            // Fields and assessments are built anew for each sheet and can be moved. The photo is
            // copied, because the athlete's next sheet needs it again.
            await(repository.save(AthleteSheet({ .id = QStringLiteral("sq-%1-%2").arg(n).arg(s),
                .createdAt = when,
                .updatedAt = when,
                .fields = std::move(fields),
                .assessments = std::move(assessments),
                .photoBytes = photo,
                .authorFirstName = QStringLiteral("Mario"),
                .authorLastName = QStringLiteral("Rossi") })));
        }
        ++n;
    }
}

} // namespace

// Each block below has an E2eApp of its own, so one app is closed and its data folder removed
// before the next starts. Within a block the order matters, since each step starts from the page
// the previous one left open.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Without an argument the pictures go to "screens" under the current folder.
    Tour tour(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens"));

    {
        E2eApp app;
        app.window()->resize(1280, 800);
        // No data was prepared, so the app asks for the technician first. A wait that times out
        // does not stop the tour, which goes on with whatever the window shows.
        app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); });
        tour.shoot(app, QStringLiteral("01-technician"));
        // Saved with both names still empty, to bring up the error messages.
        app.click(app.find(QStringLiteral("technician-save-button")));
        tour.shoot(app, QStringLiteral("02-technician-errors"));
        app.type(app.find(QStringLiteral("technician-last-name")), QStringLiteral("Rossi"));
        app.type(app.find(QStringLiteral("technician-first-name")), QStringLiteral("Mario"));
        app.click(app.find(QStringLiteral("technician-save-button")));
        app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); });
        tour.shoot(app, QStringLiteral("03-empty"));
    }
    {
        E2eApp app([](const QString &path) {
            // Local to the function, so this connection is gone before the app opens the same
            // file.
            AppDatabase database([path] { return path; });
            seed(database);
            // With a technician stored, the app starts on the home screen and not behind the
            // dialog of the first block.
            await(TechnicianRepository(SettingsRepository(database))
                      .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
            await(SettingsRepository(database).write(
                QStringLiteral("branding_organization"), QStringLiteral("Arcieri del Lago")));
        });
        app.window()->resize(1280, 800);
        // Counts visible cards, so it asks for six and not for all twelve athletes, some of whom
        // may be below the edge of the window.
        app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() >= 6; });
        QTest::qWait(500);
        tour.shoot(app, QStringLiteral("04-grid"));

        app.composition().home->athletes()->setQuery(QStringLiteral("zz"));
        tour.shoot(app, QStringLiteral("05-no-match"));
        // The lookup below goes through this same model, so a query left in place could hide the
        // athlete it looks for.
        app.composition().home->athletes()->setQuery(QString());

        // The position in the list depends on the model's order, so the athlete is found by the
        // nine sheets that seed() gives to the first one. If there is no match, the first position
        // is opened.
        app.composition().home->openAthleteAt([&] {
            for (int i = 0; i < app.composition().home->athletes()->count(); ++i) {
                if (app.composition().home->athletes()->group(i).sheets.size() == 9)
                    return i;
            }
            return 0;
        }());
        app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); });
        tour.shoot(app, QStringLiteral("06-picker"), { QSize(1300, 800), QSize(500, 800) });
        app.click(app.find(QStringLiteral("delete-sheet-button")));
        app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); });
        tour.shoot(app, QStringLiteral("07-confirm"));
        // Cancelled, so the seeded sheets stay as they are for the pictures that follow.
        app.click(app.find(QStringLiteral("confirm-cancel-button")));
        // The dialog has to be gone before the back button is clicked, or it would still take the
        // click.
        app.waitFor([&] { return !app.find(QStringLiteral("confirm-dialog")); });
        app.click(app.find(QStringLiteral("back-button")));
        app.waitFor([&] { return !app.find(QStringLiteral("athlete-sheet-picker")); });

        app.click(app.find(QStringLiteral("organization-button")));
        app.waitFor([&] { return app.find(QStringLiteral("organization-dialog")); });
        tour.shoot(app, QStringLiteral("08-organization"));
        app.key(Qt::Key_Escape);

        // Sent straight through the router, which shows the message without a real export.
        emit app.composition().router->messageRequested(QStringLiteral("Database esportato"));
        tour.shoot(app, QStringLiteral("09-message"));

        // An import's preview: sheets to add by athlete, one by another technician, and sheets
        // changed later on the other computer.
        ImportPreview preview;
        // Converts the literals from UTF-8 and leaves the last member empty. The entries in
        // `newer` below fill that member with the date and time of the later change.
        const auto add = [&](const char *surname, const char *name, const char *date, const char *author,
                             bool imported) {
            preview.additions.push_back({ QString::fromUtf8(surname), QString::fromUtf8(name),
                QString::fromUtf8(date), QString::fromUtf8(author), imported, {} });
        };
        add("Colombo", "Giulia", "12/09/2026", "Mario Rossi", false);
        add("Colombo", "Giulia", "03/11/2026", "Mario Rossi", false);
        add("Ferri", "Tommaso", "21/10/2026", "Anna Verdi", true);
        add("Marchetti", "Sofia Beatrice", "05/12/2026", "Mario Rossi", false);
        preview.alreadyPresent = 12;
        preview.newer.push_back({ QStringLiteral("Bianchi"), QStringLiteral("Luca"), QStringLiteral("02/10/2026"),
            QStringLiteral("Mario Rossi"), false, QStringLiteral("14/12/2026 18:42") });
        preview.newer.push_back({ QStringLiteral("Russo"), QStringLiteral("Elena"), QStringLiteral("28/11/2026"),
            QStringLiteral("Mario Rossi"), false, QStringLiteral("15/12/2026 09:05") });
        // The preview is made up and handed to the window through the router's signal, so no
        // backup file is needed. The pointer is kept to switch an option between the two pictures.
        auto *request = new ImportPreviewRequest(preview, app.composition().router.get());
        emit app.composition().router->importPreviewRequested(request);
        app.waitFor([&] { return app.find(QStringLiteral("import-preview-dialog")); });
        tour.shoot(app, QStringLiteral("15-import-preview"));
        // The same dialog once more, now with the newer sheets set to be replaced.
        request->setReplaceNewer(true);
        tour.shoot(app, QStringLiteral("15-import-preview-newer"), { QSize(1280, 800) });
        app.click(app.find(QStringLiteral("import-preview-cancel-button")));
        app.waitFor([&] { return !app.find(QStringLiteral("import-preview-dialog")); });

        // The action does nothing, as only its button is wanted in the picture. It is a local
        // variable passed by address, so it has to stay in scope while the message is shown.
        MessageAction undo([] {});
        emit app.composition().router->actionMessageRequested(
            QStringLiteral("Database importato"), QStringLiteral("Annulla"), &undo);
        tour.shoot(app, QStringLiteral("16-import-undo"));

        // The restore page: snapshots of each kind, and a damaged one.
        const SnapshotStore &store = *app.composition().snapshots;
        for (const SnapshotStore::Reason reason : { SnapshotStore::Reason::Daily,
                 SnapshotStore::Reason::BeforeImport, SnapshotStore::Reason::BeforeRestore }) {
            // Awaited, so that a snapshot is finished before the next is started. The short pause
            // after it keeps them apart in time.
            await(app.database().run([&](Sqlite::Connection &connection) { store.take(connection, reason); }));
            QTest::qWait(20);
        }
        // Named like a snapshot and put in the folder beside the database, but filled with
        // repeated text. SQLite cannot open it, as it lacks the header a database file starts
        // with.
        writeFile(QFileInfo(app.databasePath()).dir().filePath(
                      QStringLiteral("snapshots/20261120-083000-000000-giornaliera.sqlite")),
            QByteArray("non più leggibile").repeated(2000));
        app.composition().databaseActions->openRestorePage();
        // Four rows are the three snapshots just taken and the damaged file. The first button must
        // also be enabled before the picture is taken.
        app.waitFor([&] {
            const auto buttons = app.findAll(QStringLiteral("restore-item-button"));
            return buttons.size() == 4 && buttons[0]->isEnabled();
        });
        QTest::qWait(400);
        tour.shoot(app, QStringLiteral("17-restore"));
        app.composition().restorePage->restoreAt(0);
        app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); });
        tour.shoot(app, QStringLiteral("18-restore-confirm"));
        // Declined, so the restore is shown up to its question and not carried out.
        app.click(app.find(QStringLiteral("confirm-cancel-button")));
    }
    {
        E2eApp app([](const QString &path) {
            AppDatabase database([path] { return path; });
            // Only the technician is stored, which leaves the list empty and lets the tour add a
            // first sheet.
            await(TechnicianRepository(SettingsRepository(database))
                      .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
        });
        app.window()->resize(1280, 800);
        app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); });
        // Awaited before the editor opens, because the report further down takes its logo from the
        // editor.
        await(app.composition().app->changeBranding(
            BrandingSettings(QStringLiteral("Arcieri del Lago"), logo())));
        app.click(app.find(QStringLiteral("add-sheet-button")));
        app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); });
        // The page exposes its state object as a property. The tour sets sections and values on it
        // directly, which is quicker and steadier than clicking through every field.
        auto *editor = qvariant_cast<SheetEditorState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        const std::initializer_list<QSize> sizes { QSize(1280, 800), QSize(700, 900) };
        // Takes four pictures per section, two sizes in two themes. Names count from 1, so section
        // 0 of the empty sheet gives "10-editor-empty-1-light-1280.png".
        auto shootSections = [&](const QString &state) {
            for (int section = 0; section < SheetEditorState::sectionCount; ++section) {
                editor->setSectionIndex(section);
                tour.shoot(app, QStringLiteral("10-editor-%1-%2").arg(state).arg(section + 1), sizes);
            }
        };
        shootSections(QStringLiteral("empty"));
        fill(*editor);
        // The scripted dialog takes its answer from here, so the answer must be in place before
        // pickPhoto() asks for a file.
        app.dialogs.openAnswers = { portrait(QColor(0xAD1457), QStringLiteral("GC")) };
        editor->setSectionIndex(1);
        editor->pickPhoto();
        // Both the filled pictures and the report need the photo, so neither is started before it
        // is in the sheet.
        app.waitFor([&] { return editor->sheet()->photoBytes().has_value(); });
        shootSections(QStringLiteral("filled"));

        // The report of the filled sheet, for turning into pictures with pdftoppm.
        QFile report(tour.path(QStringLiteral("12-report.pdf")));
        if (report.open(QIODevice::WriteOnly))
            report.write(ReportBuilder().build(*editor->sheet(), editor->logoBytes()));
        qInfo().noquote() << report.fileName();

        // shootSections() ends on the last section, and the date field is on the first.
        editor->setSectionIndex(0);
        app.click(app.find(QStringLiteral("date-field")));
        app.waitFor([&] { return app.find(QStringLiteral("date-picker")); });
        tour.shoot(app, QStringLiteral("11-date-picker"), sizes);
    }
    {
        E2eApp app([](const QString &path) {
            AppDatabase database([path] { return path; });
            seedProgress(database);
            await(TechnicianRepository(SettingsRepository(database))
                      .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
        });
        app.window()->resize(1280, 800);
        app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); });
        // seedProgress() stores a single athlete, so position 0 is the right one.
        app.composition().home->openAthleteAt(0);
        app.waitFor([&] { return app.find(QStringLiteral("athlete-progress-button")); });
        QTest::qWait(400);
        app.click(app.find(QStringLiteral("athlete-progress-button")));
        app.waitFor([&] { return app.find(QStringLiteral("progress-table")); });
        const std::initializer_list<QSize> sizes { QSize(1280, 800), QSize(700, 900) };
        tour.shoot(app, QStringLiteral("12-progress"), sizes);
        QQuickItem *scroller = app.find(QStringLiteral("progress-scroller"));
        // The size is set before scrolling because the height of the content depends on the width.
        // The scroll goes to the end: content of 2000 in a view of 800 gives 1200. shoot() gets
        // the same size alone, so the layout does not change again before the picture, and the
        // scroller then returns to the top for the next size.
        for (const QSize size : sizes) {
            app.window()->resize(size);
            QTest::qWait(200);
            scroller->setProperty(
                "contentY", scroller->property("contentHeight").toReal() - scroller->height());
            tour.shoot(app, QStringLiteral("13-progress-table"), { size });
            scroller->setProperty("contentY", 0);
        }
        app.click(app.find(QStringLiteral("back-button")));
        app.waitFor([&] { return !app.find(QStringLiteral("athlete-progress-page")); });
        QTest::qWait(400);

        // The newest sheet's radar beside the one before it.
        SheetPtr newest;
        // Looked up by the id that seedProgress() gives to the last sheet, so that the order of
        // the list does not matter.
        for (const SheetPtr &sheet : app.composition().home->sheets()) {
            if (sheet->id() == u"p-5")
                newest = sheet;
        }
        app.composition().home->openSheet(newest);
        app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); });
        auto *editor = qvariant_cast<SheetEditorState *>(
            app.find(QStringLiteral("athlete-form-page"))->property("editor"));
        editor->chooseCompareWithPrevious(true);
        // Sections 1 to 3 give files numbered 2 to 4, the same numbering as the editor pictures.
        for (int section = 1; section <= 3; ++section) {
            editor->setSectionIndex(section);
            for (const QSize size : sizes) {
                app.window()->resize(size);
                QTest::qWait(300);
                // Looked up again on each pass, as the section and the window size have changed
                // since the last one.
                QQuickItem *sectionScroller = app.find(QStringLiteral("section-scroller"));
                sectionScroller->setProperty("contentY",
                    sectionScroller->property("contentHeight").toReal() - sectionScroller->height());
                tour.shoot(app, QStringLiteral("14-radar-compare-%1").arg(section + 1), { size });
            }
        }
    }
    {
        // The squad page: its athletes sorted by the age of their latest sheet, then only those
        // due for a new assessment, and the items with the athletes of the one chosen.
        E2eApp app([](const QString &path) {
            AppDatabase database([path] { return path; });
            seedSquad(database);
            await(TechnicianRepository(SettingsRepository(database))
                      .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
        });
        app.window()->resize(1280, 800);
        app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 8; });
        // The search through the notes: alone, when no name matches, and under the grid.
        HomeScreenState &home = *app.composition().home;
        // Sets the query on the athletes and on the notes together, so both parts of the page
        // follow the same text. An empty text has no hits to wait for, so the wait ends at once.
        const auto search = [&](const QString &text) {
            home.athletes()->setQuery(text);
            home.notes()->setQuery(text);
            app.waitFor([&] { return home.notes()->count() > 0 || text.isEmpty(); });
            QTest::qWait(400);
        };
        search(QStringLiteral("continuita"));
        tour.shoot(app, QStringLiteral("21-notes-search"));
        search(QStringLiteral("Ross"));
        tour.shoot(app, QStringLiteral("21-notes-search-with-grid"));
        // Clears the search, so that the squad page is opened from the plain home screen.
        search(QString());
        app.click(app.find(QStringLiteral("squad-button")));
        app.waitFor([&] { return app.findAll(QStringLiteral("squad-athlete-row")).size() == 8; });
        SquadPageState &squad = *app.composition().squadPage;
        squad.sortAthletesBy(SquadPageState::DaysSince);
        squad.sortAthletesBy(SquadPageState::DaysSince);
        QTest::qWait(400);
        tour.shoot(app, QStringLiteral("19-squad-athletes"));
        squad.setReassessmentOnly(true);
        tour.shoot(app, QStringLiteral("19-squad-athletes-due"), { QSize(1280, 800), QSize(600, 800) });
        // The filter is lifted again before the tour moves on to the other tab.
        squad.setReassessmentOnly(false);
        app.click(app.find(QStringLiteral("squad-tab-priorities")));
        squad.sortItemsBy(SquadPageState::CountA);
        squad.sortItemsBy(SquadPageState::CountA);
        // A fixed id, which must exist in the assessment catalogue for the athletes of that item
        // to be shown.
        squad.selectItem(QStringLiteral("sec2_05"));
        QTest::qWait(400);
        tour.shoot(app, QStringLiteral("20-squad-priorities"));
    }
    // Says that the tour reached its end. Whether the pictures are right is for whoever looks at
    // them to judge.
    return 0;
}
