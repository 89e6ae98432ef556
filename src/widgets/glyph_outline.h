#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// One glyph of the icon font drawn as its outline: a rim just inside the edges of the filled
// shape, a 24th of the glyph's size wide (a pixel at 24), thin enough that the rims along a
// shape's edge and around a hole in it (the gear in the head) stay apart. The icon font has
// only filled glyphs; this gives a filled glyph its outlined twin, placed exactly where the
// filled one would be drawn in a box of the same size.
class GlyphOutline : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(int glyphSize READ glyphSize WRITE setGlyphSize NOTIFY glyphSizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit GlyphOutline(QQuickItem *parent = nullptr);

    const QString &glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    int glyphSize() const { return m_size; }
    void setGlyphSize(int size);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

    // The filled glyph, in the item's coordinates: empty when the font lacks it.
    QPainterPath shape() const;

    void paint(QPainter *painter) override;

signals:
    void glyphChanged();
    void glyphSizeChanged();
    void colorChanged();

private:
    QString m_glyph;
    int m_size = 24;
    QColor m_color;
};
