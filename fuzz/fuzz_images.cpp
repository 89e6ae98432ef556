// Pictures chosen by the user or carried by a backup, through every function that decodes
// them: the round avatar, the editor's photo box, the logo in the editor header, and the
// logo in the report's page header. A file that is no picture gives no picture (or the
// report's error), never a crash.
#include "fuzz_support.h"
#include "report/pdf_document_theme.h"
#include "screens/sheet_photo_provider.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <memory>
#include <stdexcept>

namespace {

QByteArray fileBytes(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        Fuzz::fail("cannot read a font");
    return file.readAll();
}

struct Fonts
{
    QByteArray regular = fileBytes(VELMORA_FONT_REGULAR);
    QByteArray bold = fileBytes(VELMORA_FONT_BOLD);
    QByteArray footer;

    Fonts()
    {
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QBuffer buffer(&footer);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
};

const Fonts *fonts = nullptr;

void expectWithin(const QImage &image, QSize size)
{
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        Fuzz::fail("a picture came out larger than asked");
}

} // namespace

int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(true);
    fonts = new Fonts;
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);

    const QImage avatar = SheetPhotoProvider::circleImage(bytes, 40);
    if (!avatar.isNull() && avatar.size() != QSize(40, 40))
        Fuzz::fail("the avatar is not the size asked");
    const QSize box(218, 218);
    const QImage photo = SheetPhotoProvider::coverImage(bytes, box);
    if (!photo.isNull() && photo.size() != box)
        Fuzz::fail("the photo box is not the size asked");
    expectWithin(SheetPhotoProvider::fitImage(bytes, QSize(160, 48)), QSize(160, 48));

    try {
        const auto theme = std::make_shared<const PdfDocumentTheme>(fonts->regular, fonts->bold,
            fonts->footer, bytes, QStringLiteral("2026"), QStringLiteral("15/12/2026"), QString());
        const PageFrame frame(theme);
        QImage page(600, 120, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        frame.paintHeader(painter);
    } catch (const std::runtime_error &) {
        // The report refuses anything but a readable PNG or JPEG logo, with a message.
    }
    return 0;
}
