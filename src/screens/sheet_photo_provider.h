#pragma once

#include "models/athlete_sheet.h"
#include "platform/file_dialogs.h"

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>
#include <memory>

// True when `bytes` are a picture in a format the program can draw; judged from the
// content, whatever the file's name said, without decoding it.
bool isReadableImage(const QByteArray &bytes);
// What the photo and logo dialogs offer: every picture format this machine's image plug-ins
// read, so that no file offered is then refused as unreadable.
FileFilter readableImageFilter();

// The photo bytes of every sheet that QML may show, under the key of its address. The
// home screen publishes them; the provider reads them from the image loading threads.
class SheetPhotos
{
public:
    void publish(const std::vector<SheetPtr> &sheets);
    void publish(const AthleteSheet &sheet);
    QByteArray photo(const QString &key) const;
    // Keeps the organization logo's bytes and returns their source, drawn scaled to fit.
    QString publishLogo(const QByteArray &bytes);
    QByteArray logo(const QString &key) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_photos;
    QHash<QString, QByteArray> m_logos;
    quint64 m_logoCount = 0;
};

// Serves athlete photos (and the organization logo) to QML decoded at the size they are
// drawn, so a 12-megapixel photo never gets decoded whole for a 40-pixel avatar. QML
// caches each picture by its URL, which carries the sheet's photo revision: a new photo
// gets a new URL. Images load on QML's loader threads when asked for asynchronously.
class SheetPhotoProvider final : public QQuickImageProvider
{
public:
    static constexpr char providerId[] = "sheetphoto";

    // The engine owns the provider and may outlive whoever publishes, so the photos are shared.
    explicit SheetPhotoProvider(std::shared_ptr<const SheetPhotos> photos);

    // "image://sheetphoto/<id>/<revision>", or "" when the sheet has no photo: a circle.
    static QString sourceFor(const AthleteSheet &sheet);
    // The same photo scaled to cover the requested rectangle and cropped at its edges.
    static QString coverSourceFor(const AthleteSheet &sheet);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Decodes `bytes` scaled to cover `side` x `side` and cut to a circle.
    static QImage circleImage(const QByteArray &bytes, int side);
    // Decodes `bytes` scaled to cover `size`, cropped to it, corners rounded like the photo tile.
    static QImage coverImage(const QByteArray &bytes, QSize size);
    // Decodes `bytes` scaled to fit inside `size`, keeping the aspect ratio.
    static QImage fitImage(const QByteArray &bytes, QSize size);

private:
    std::shared_ptr<const SheetPhotos> m_photos;
};
