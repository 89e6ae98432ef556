/*
 * Turns stored photo and logo bytes into pictures for QML, decoding each close to the size asked
 * for. Publishing puts bytes in a shared store under a key and QML gets an address ending in that
 * key; requestImage later cuts off the prefix, looks the key up and draws a circle, a cover or a
 * fitted logo. One mutex guards both hashes and is held only for the hash access, so a slow decode
 * blocks nobody. A key that was not published finds no bytes and gives a null image, so publishing
 * has to come before QML loads the address.
 */
#include "screens/sheet_photo_provider.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// Encoding the id keeps a slash inside it from looking like the one before the revision: "a/b" at
// revision 3 becomes "a%2Fb/3".
QString photoKey(const AthleteSheet &sheet)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(sheet.id())) + QLatin1Char('/')
        + QString::number(sheet.photoRevision());
}

// Cut off again before the lookup, so the circle and the cover of a photo share one stored copy of
// its bytes.
const QString coverPrefix = QStringLiteral("cover/");
const QString logoPrefix = QStringLiteral("logo/");

// A reader over `bytes` that decodes scaled so the picture covers (or fits) `size`:
// decoders such as JPEG's scale while decoding, which is where the time goes.
QImage decodeScaled(const QByteArray &bytes, QSize size, Qt::AspectRatioMode mode)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size as stored, before any turn the picture's metadata asks for; transposing it gives
    // the size as shown, which is what `size` is compared with.
    QSize full = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        full.transpose();
    if (full.isValid() && !full.isEmpty() && size.isValid() && !size.isEmpty()) {
        // A photo stored 4000 x 3000 with a quarter turn is shown 3000 x 4000; to cover 218 x 218
        // it needs 218 x 290.
        const QSize target = full.scaled(size, mode);
        // Shrinks only: a smaller picture is decoded at its own size, and enlarging it is left to
        // the caller.
        if (target.width() < full.width()) {
            QSize scaled = target;
            // The reader scales before it turns, so the size goes back to the stored orientation:
            // 290 x 218 in the example.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    return reader.read();
}

} // namespace

bool isReadableImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Passing here does not promise a full decode: damage further on shows only when the picture
    // is read, and the drawing methods then return a null image.
    return QImageReader(&buffer).canRead();
}

FileFilter readableImageFilter()
{
    QStringList extensions;
    // Lower case first, so that names differing only in case merge when duplicates are removed.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        extensions << QString::fromLatin1(format).toLower();
    extensions.sort();
    extensions.removeDuplicates();
    return { QStringLiteral("Immagini"), extensions };
}

// Replaces the whole set: photos of sheets no longer listed, and older revisions, go, while logos
// stay. The hash is built before locking, so the loader threads wait only for the move.
void SheetPhotos::publish(const std::vector<SheetPtr> &sheets)
{
    QHash<QString, QByteArray> photos;
    for (const SheetPtr &sheet : sheets) {
        if (sheet->photoBytes() && !sheet->photoBytes()->isEmpty())
            photos.insert(photoKey(*sheet), *sheet->photoBytes());
    }
    QMutexLocker lock(&m_mutex);
    m_photos = std::move(photos);
}

// Adds one photo and removes none, so the address of an earlier revision keeps working until the
// whole set is next published.
void SheetPhotos::publish(const AthleteSheet &sheet)
{
    if (!sheet.photoBytes() || sheet.photoBytes()->isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_photos.insert(photoKey(sheet), *sheet.photoBytes());
}

// The returned array shares the bytes by reference count, so it stays valid even if the set is
// replaced while the caller decodes.
QByteArray SheetPhotos::photo(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_photos.value(key);
}

QString SheetPhotos::publishLogo(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    // Each call takes a new number, so a changed logo gets an address QML has not cached; earlier
    // logos keep theirs.
    const QString key = QString::number(++m_logoCount);
    m_logos.insert(key, bytes);
    return QStringLiteral("image://%1/%2%3")
        .arg(QLatin1String(SheetPhotoProvider::providerId), logoPrefix, key);
}

QByteArray SheetPhotos::logo(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_logos.value(key);
}

SheetPhotoProvider::SheetPhotoProvider(std::shared_ptr<const SheetPhotos> photos)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_photos(std::move(photos))
{ }

QString SheetPhotoProvider::sourceFor(const AthleteSheet &sheet)
{
    // The same test as when publishing: a sheet whose photo would not be stored gets no address.
    if (!sheet.photoBytes() || sheet.photoBytes()->isEmpty())
        return {};
    return QStringLiteral("image://%1/%2").arg(QLatin1String(providerId), photoKey(sheet));
}

QString SheetPhotoProvider::coverSourceFor(const AthleteSheet &sheet)
{
    if (!sheet.photoBytes() || sheet.photoBytes()->isEmpty())
        return {};
    return QStringLiteral("image://%1/%2%3").arg(QLatin1String(providerId), coverPrefix, photoKey(sheet));
}

QImage SheetPhotoProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (id.startsWith(logoPrefix) || id.startsWith(coverPrefix)) {
        const bool logo = id.startsWith(logoPrefix);
        const QByteArray bytes
            = logo ? m_photos->logo(id.mid(logoPrefix.size())) : m_photos->photo(id.mid(coverPrefix.size()));
        // A tile still being laid out asks with one side 0: there is nothing to cover yet.
        const QSize wanted = requestedSize.isEmpty() ? QSize(218, 218) : requestedSize;
        QImage image = logo ? fitImage(bytes, wanted) : coverImage(bytes, wanted);
        if (size)
            *size = image.size();
        return image;
    }
    const QByteArray bytes = m_photos->photo(id);
    // The circle is square, so the longer side counts: 40 x 0 gives 40, and 0 x 0 gives 1. When no
    // valid size is asked for, 96 is used.
    const int side = std::max({ requestedSize.width(), requestedSize.height(), 1 });
    QImage image = circleImage(bytes, requestedSize.isValid() ? side : 96);
    if (size)
        *size = image.size();
    return image;
}

QImage SheetPhotoProvider::circleImage(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The stored orientation will do here: a quarter turn leaves the shorter side, and so the
    // scale, unchanged.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        // Decoders such as JPEG's scale while decoding, which is where the time goes.
        const double scale = std::min(1.0, double(side) / std::min(full.width(), full.height()));
        // Rounded up so that the circle stays covered: 3000 x 2048 for a side of 64 scales by 1/32
        // to 94 x 64.
        reader.setScaledSize(QSize(std::max(1, int(std::ceil(full.width() * scale))),
            std::max(1, int(std::ceil(full.height() * scale)))));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the clip keeps the painter off the corners.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    // Brings the decoded size to an exact cover and centres it: 128 x 64 on a side of 64 starts at
    // x = -32, losing 32 at each end. Small pictures are enlarged here.
    const QSizeF covered = QSizeF(decoded.size()).scaled(side, side, Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        (side - covered.width()) / 2, (side - covered.height()) / 2, covered.width(), covered.height());
    painter.drawImage(target, decoded);
    return out;
}

QImage SheetPhotoProvider::coverImage(const QByteArray &bytes, QSize size)
{
    const QImage decoded = decodeScaled(bytes, size, Qt::KeepAspectRatioByExpanding);
    if (decoded.isNull())
        return {};
    // Needs a size with both sides above 0; requestImage replaces an empty one first.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The editor's photo tile rounds its corners by 8 of its 218 units.
    const qreal radius = std::min(size.width(), size.height()) * 8.0 / 218.0;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(rounded);
    const QSizeF covered = QSizeF(decoded.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((size.width() - covered.width()) / 2, (size.height() - covered.height()) / 2,
                          covered.width(), covered.height()),
        decoded);
    return out;
}

QImage SheetPhotoProvider::fitImage(const QByteArray &bytes, QSize size)
{
    const QImage decoded = decodeScaled(bytes, size, Qt::KeepAspectRatio);
    // A small logo is returned as it is, never enlarged, so the result can be smaller than `size`.
    // The scaling below serves pictures whose size the reader could not tell beforehand, which
    // arrive whole.
    if (decoded.isNull() || (decoded.width() <= size.width() && decoded.height() <= size.height()))
        return decoded;
    return decoded.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
