#include "theme/theme.h"
#include "widgets/glyph_outline.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int side = 48;
const QString psychology = QStringLiteral("\uea4a");

// The glyph as a Text item centred in the same box draws it, filled, as a mask.
QImage filled(const QString &glyph)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(Theme::instance().iconFontFamily());
    font.setPixelSize(side);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, glyph);
    return image;
}

QImage outlined(const QString &glyph)
{
    GlyphOutline outline;
    outline.setGlyphSize(side);
    outline.setSize(QSizeF(side, side));
    outline.setGlyph(glyph);
    outline.setColor(Qt::black);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    outline.paint(&painter);
    return image;
}

int inked(const QImage &image, const std::function<bool(int, int)> &where = {})
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128 && (!where || where(x, y)))
                ++count;
        }
    }
    return count;
}

} // namespace

// The outlined glyph is the filled one's rim: drawn where the filled glyph is, so that a
// destination does not jump when it is selected, and hollow inside.
TEST(GlyphOutline, IsTheRimOfTheFilledGlyphInItsPlace)
{
    Theme::registerFonts();
    const QImage shape = filled(psychology);
    const QImage rim = outlined(psychology);
    const int shapeInk = inked(shape);
    const int rimInk = inked(rim);
    ASSERT_GT(shapeInk, 200);
    EXPECT_GT(rimInk, shapeInk / 5);
    EXPECT_LT(rimInk, shapeInk * 4 / 5);
    // Every inked pixel of the rim lies on the filled glyph, or right beside it.
    auto nearShape = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (shape.rect().contains(x + dx, y + dy) && qAlpha(shape.pixel(x + dx, y + dy)) > 0)
                    return true;
            }
        }
        return false;
    };
    EXPECT_EQ(inked(rim, [&](int x, int y) { return !nearShape(x, y); }), 0);
    // And it reaches out to the filled glyph's edges.
    auto bounds = [](const QImage &image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    };
    const QRect shapeBox = bounds(shape);
    const QRect rimBox = bounds(rim);
    EXPECT_LE(std::abs(shapeBox.left() - rimBox.left()), 1);
    EXPECT_LE(std::abs(shapeBox.right() - rimBox.right()), 1);
    EXPECT_LE(std::abs(shapeBox.top() - rimBox.top()), 1);
    EXPECT_LE(std::abs(shapeBox.bottom() - rimBox.bottom()), 1);
}

TEST(GlyphOutline, DrawsNothingForTextTheFontLacks)
{
    Theme::registerFonts();
    EXPECT_TRUE(GlyphOutline().shape().isEmpty());
    GlyphOutline outline;
    outline.setSize(QSizeF(side, side));
    outline.setGlyph(QStringLiteral("\U0001F3F9"));
    EXPECT_TRUE(outline.shape().isEmpty());
}
