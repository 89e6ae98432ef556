// At a device pixel ratio of 2 every picture is decoded at the pixel size it is drawn at:
// the photo provider is asked for exactly the drawn size in device pixels (not less, which
// blurs, nor twice that, which takes four times the memory), and a packaged picture is
// loaded with enough pixels for its drawn size.
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "screens/home/home_screen.h"
#include "screens/sheet_photo_provider.h"
#include "test_support.h"

#include <QBuffer>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QtTest>
#include <cmath>

using namespace TestSupport;

namespace {

// Encodes a plain one-colour image in memory. Only its pixel size and format matter to the test,
// not what it shows.
QByteArray picture(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2E7D32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The app's provider, noting the size each picture is asked for.
class RecordingProvider final : public QQuickImageProvider
{
public:
    explicit RecordingProvider(std::shared_ptr<const SheetPhotos> photos)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_provider(std::move(photos))
    { }

    // An image provider can be called from Qt Quick's loading thread while the test reads the
    // sizes from its own, hence the mutex. A second request for the same id replaces the size
    // noted first.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_requested.insert(id, requestedSize);
        }
        // The lock ended with the inner block, so decoding a picture does not hold up the test or
        // another request.
        return m_provider.requestImage(id, size, requestedSize);
    }

    // Gives nullopt for an id that was never asked for, so that this can be told from a request
    // with an empty size.
    std::optional<QSize> requested(const QString &id) const
    {
        QMutexLocker lock(&m_mutex);
        return m_requested.contains(id) ? std::optional(m_requested.value(id)) : std::nullopt;
    }

private:
    SheetPhotoProvider m_provider;
    // Mutable because the const method requested() has to lock it as well.
    mutable QMutex m_mutex;
    QHash<QString, QSize> m_requested;
};

} // namespace

class HiDpi : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreDecodedAtDevicePixelSize();
};

void HiDpi::picturesAreDecodedAtDevicePixelSize()
{
    // Photos come only once the provider below is in place: a picture shown before would
    // not be asked for again.
    auto sheet = [](int i, std::optional<QByteArray> photo) {
        // The two sheets are created on 5 March and 5 April and share one name, so they belong to
        // a single athlete.
        const LocalDateTime when(QDate(2025, 3 + i, 5), 10);
        // The id comes from i alone: saving again with a photo concerns the same sheet as the save
        // without one.
        return AthleteSheet({ .id = QString::number(i),
            .createdAt = when,
            .updatedAt = when,
            .fields = { { QStringLiteral("cognome"), QStringLiteral("Rossi") },
                { QStringLiteral("nome"), QStringLiteral("Mario") } },
            .photoBytes = std::move(photo) });
    };
    E2eApp app([&](const QString &path) {
        AppDatabase database([path] { return path; });
        for (int i = 0; i < 2; ++i)
            await(SheetRepository(database).save(sheet(i, std::nullopt)));
        await(TechnicianRepository(SettingsRepository(database))
                  .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
    });
    QQmlEngine *engine = qmlEngine(app.window());
    QVERIFY(engine);
    const QString providerId = QLatin1String(SheetPhotoProvider::providerId);
    // The app's own provider has to go first, as the recording one takes over its id and so
    // receives the same image URLs.
    engine->removeImageProvider(providerId);
    // Shares the app's photo store, so the pictures are the real ones. The engine takes ownership
    // when the provider is added, so it is not deleted here.
    auto *provider = new RecordingProvider(app.composition().photos);
    engine->addImageProvider(providerId, provider);
    const qreal ratio = app.window()->devicePixelRatio();
    // The run has to be set up for a ratio of 2. At 1, logical and device pixels would be equal
    // and a size given in the wrong unit would pass.
    QCOMPARE(ratio, 2.0);

    // A stored-branding load landing after the change would undo it.
    QVERIFY(app.waitFor([&] { return app.composition().app->loadsSettled(); }));
    await(app.composition().app->changeBranding(
        BrandingSettings(QStringLiteral("Arcieri del Lago"), picture(QSize(640, 400), "PNG"))));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
    for (int i = 0; i < 2; ++i)
        await(SheetRepository(app.database()).save(sheet(i, picture(QSize(900, 1200), "JPG"))));
    // The photos were saved straight through the repository, so the home state is told to load
    // again.
    await(app.composition().home->load());
    QSet<QString> pagesChecked;
    // Waits until the page shows exactly the given number of loaded provider pictures, then
    // compares each visible picture's pixels with its drawn size.
    auto checkImages = [&](const QString &page, int pictures) {
        int providerImages = 0;
        // Lists the provider pictures with their status, only for the message of a failed wait.
        auto shown = [&] {
            QStringList images;
            visitVisibleItems(app.window()->contentItem(), [&](QQuickItem *item) {
                if (item->inherits("QQuickImage") && item->property("source").toUrl().scheme() == u"image")
                    images << QStringLiteral("%1 (status %2)")
                                  .arg(item->property("source").toString())
                                  .arg(item->property("status").toInt());
            });
            return images.join(QStringLiteral(", "));
        };
        const bool settled = app.waitFor([&] {
            int ready = 0;
            bool loading = false;
            visitVisibleItems(app.window()->contentItem(), [&](QQuickItem *item) {
                if (!item->inherits("QQuickImage"))
                    return;
                // In the status of a Qt Quick Image, 1 is Ready and 2 is Loading. Packaged
                // pictures still loading hold the wait up too, but only those with an image: URL
                // are counted as ready.
                loading = loading || item->property("status").toInt() == 2;
                ready += item->property("status").toInt() == 1
                    && item->property("source").toUrl().scheme() == u"image";
            });
            return !loading && ready == pictures;
        });
        QVERIFY2(settled, qPrintable(page + ": " + shown()));
        visitVisibleItems(app.window()->contentItem(), [&](QQuickItem *item) {
            if (!item->inherits("QQuickImage") || item->property("status").toInt() != 1)
                return;
            const QUrl source = item->property("source").toUrl();
            // Item sizes are logical and can be fractional: a width of 33.3 at ratio 2 is 66.6,
            // rounded up to 67.
            const QSize drawn(std::ceil(item->width() * ratio), std::ceil(item->height() * ratio));
            if (source.scheme() == u"image") {
                ++providerImages;
                const auto requested = provider->requested(source.toString().section(QLatin1Char('/'), 3));
                QVERIFY2(requested, qPrintable(page + ": not asked for " + source.toString()));
                // Rounding of fractional sizes aside.
                const bool matches = std::abs(requested->width() - drawn.width()) <= 2
                    && std::abs(requested->height() - drawn.height()) <= 2;
                // For a drawn width of 120, a request of 118 to 122 passes; 60, the size without
                // the ratio, and 240, the ratio applied twice, both fail.
                QVERIFY2(matches,
                    qPrintable(QStringLiteral("%1: %2 asked at %3x%4, drawn at %5x%6 device pixels")
                                   .arg(page, source.toString())
                                   .arg(requested->width())
                                   .arg(requested->height())
                                   .arg(drawn.width())
                                   .arg(drawn.height())));
            } else {
                // Here only too few pixels fail; a packaged picture may be larger than it is
                // drawn.
                const QSize loaded = item->property("sourceSize").toSize();
                QVERIFY2(loaded.width() >= drawn.width() && loaded.height() >= drawn.height(),
                    qPrintable(QStringLiteral("%1: %2 loaded at %3x%4, drawn at %5x%6 device pixels")
                                   .arg(page, source.toString())
                                   .arg(loaded.width())
                                   .arg(loaded.height())
                                   .arg(drawn.width())
                                   .arg(drawn.height())));
            }
        });
        QVERIFY2(providerImages == pictures,
            qPrintable(QStringLiteral("%1: %2 photos and logos shown, not %3")
                           .arg(page)
                           .arg(providerImages)
                           .arg(pictures)));
        // A failed QVERIFY2 above returns from this lambda and not from the test, so the page is
        // noted only at the end and the final count shows whether both pages got this far.
        pagesChecked.insert(page);
    };

    checkImages(QStringLiteral("home"), 1);
    // A further sheet of the athlete carries the photo over.
    app.composition().home->openAthleteAt(0);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); }));
    app.click(app.find(QStringLiteral("new-sheet-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
    // During the transition, pictures of the page being left could still be visible and spoil the
    // count.
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
    checkImages(QStringLiteral("editor"), 2); // the logo and the photo
    QCOMPARE(pagesChecked.size(), 2);
}

QTEST_MAIN(HiDpi)
#include "tst_hidpi.moc"
