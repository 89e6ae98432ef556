#include "widgets/glyph_outline.h"

#include "theme/theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>

GlyphOutline::GlyphOutline(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void GlyphOutline::setGlyph(const QString &glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
    emit glyphChanged();
}

void GlyphOutline::setGlyphSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    setImplicitSize(size, size);
    update();
    emit glyphSizeChanged();
}

void GlyphOutline::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

QPainterPath GlyphOutline::shape() const
{
    QFont font(Theme::instance().iconFontFamily());
    font.setPixelSize(m_size);
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(m_glyph);
    if (glyphs.size() != 1 || glyphs.front() == 0)
        return {};
    QPainterPath shape = raw.pathForGlyph(glyphs.front());
    // Where a Text of the same box, centred both ways, puts the glyph: its advance centred
    // across, its line (ascent and descent) centred down, the outline on the baseline.
    const qreal advance = raw.advancesForGlyphIndexes(glyphs).front().x();
    shape.translate((width() - advance) / 2, (height() - raw.ascent() - raw.descent()) / 2 + raw.ascent());
    return shape;
}

void GlyphOutline::paint(QPainter *painter)
{
    const QPainterPath glyph = shape();
    if (glyph.isEmpty())
        return;
    // A stroke along every edge, twice the rim wide, less all that lies outside the filled
    // shape: its inner half. Composed in a layer of its own so that both edges stay smooth
    // (a composition mode acts only where its source draws, hence the outside as a path).
    QPainterPathStroker stroker;
    stroker.setWidth(2 * m_size / 24.0);
    stroker.setJoinStyle(Qt::RoundJoin);
    const qreal ratio = painter->device()->devicePixelRatioF();
    QImage layer((QSizeF(width(), height()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter rim(&layer);
    rim.setRenderHint(QPainter::Antialiasing);
    rim.fillPath(stroker.createStroke(glyph), m_color);
    QPainterPath outside;
    outside.addRect(QRectF(-1, -1, width() + 2, height() + 2));
    outside.addPath(glyph);
    outside.setFillRule(Qt::OddEvenFill);
    rim.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    rim.fillPath(outside, Qt::black);
    rim.end();
    painter->drawImage(QPointF(0, 0), layer);
}
