#include "screens/sheet_photo_provider.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

QString photoKey(const AthleteSheet &sheet)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(sheet.id())) + QLatin1Char('/')
        + QString::number(sheet.photoRevision());
}

} // namespace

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

void SheetPhotos::publish(const AthleteSheet &sheet)
{
    if (!sheet.photoBytes() || sheet.photoBytes()->isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_photos.insert(photoKey(sheet), *sheet.photoBytes());
}

QByteArray SheetPhotos::photo(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_photos.value(key);
}

SheetPhotoProvider::SheetPhotoProvider(std::shared_ptr<const SheetPhotos> photos)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_photos(std::move(photos))
{ }

QString SheetPhotoProvider::sourceFor(const AthleteSheet &sheet)
{
    if (!sheet.photoBytes() || sheet.photoBytes()->isEmpty())
        return {};
    return QStringLiteral("image://%1/%2").arg(QLatin1String(providerId), photoKey(sheet));
}

QImage SheetPhotoProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray bytes = m_photos->photo(id);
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
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        // Decoders such as JPEG's scale while decoding, which is where the time goes.
        const double scale = std::min(1.0, double(side) / std::min(full.width(), full.height()));
        reader.setScaledSize(QSize(std::max(1, int(std::ceil(full.width() * scale))),
            std::max(1, int(std::ceil(full.height() * scale)))));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    const QSizeF covered = QSizeF(decoded.size()).scaled(side, side, Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        (side - covered.width()) / 2, (side - covered.height()) / 2, covered.width(), covered.height());
    painter.drawImage(target, decoded);
    return out;
}
