#pragma once

#include "models/athlete_sheet.h"

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

// Serves athlete photos to QML as circles decoded at the size they are drawn, so a
// 12-megapixel photo never gets decoded whole for a 40-pixel avatar. QML caches each
// picture by its URL, which carries the sheet's photo revision: a new photo gets a new URL.
class SheetPhotoProvider final : public QQuickImageProvider
{
public:
    static constexpr char providerId[] = "sheetphoto";

    SheetPhotoProvider();

    // The photo bytes of every sheet that QML may show; the provider reads them from
    // the image loading threads.
    static void publish(const std::vector<SheetPtr> &sheets);
    static void publish(const AthleteSheet &sheet);
    // "image://sheetphoto/<id>/<revision>", or "" when the sheet has no photo.
    static QString sourceFor(const AthleteSheet &sheet);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Decodes `bytes` scaled to cover `side` x `side` and cut to a circle.
    static QImage circleImage(const QByteArray &bytes, int side);

private:
    static QMutex s_mutex;
    static QHash<QString, QByteArray> s_photos;
};
