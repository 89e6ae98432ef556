/*
 * Draws a radar chart for a list of scores, either straight onto a painter or as a block for the
 * page flow. The block's layout step paints nothing: it hands over one fixed-height slice whose
 * closure does the drawing later, in the rectangle the flow assigned. Outlines and labels take
 * their positions from the same geometry helper, called with the same size and number of scores,
 * so they line up.
 */
#include "report/pdf_radar.h"

#include "models/radar_geometry.h"

#include <QPainter>
#include <QPainterPath>

using namespace Report;

namespace {

const QColor ringColour { 0xB7, 0xC3, 0xD0 };
const QColor spokeColour { 0xD5, 0xDC, 0xE4 };
const QColor scoreColour { 0x0A, 0x8E, 0x45 };

RadarGeometry geometryFor(int axes, QSizeF size)
{
    return radarGeometry(axes, size, RadarProportions { PdfRadar::radiusFactor, PdfRadar::labelOffset });
}

void strokeClosed(QPainter &painter, const QPolygonF &polygon, const QColor &colour, qreal width)
{
    if (polygon.isEmpty())
        return;
    QPainterPath path;
    path.addPolygon(polygon);
    // Closing the path joins the last point to the first, so that corner gets the same mitred join
    // as the others.
    path.closeSubpath();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

void paintRadar(QPainter &painter, QSizeF size, const QList<int> &scores)
{
    const RadarGeometry geometry = geometryFor(int(scores.size()), size);
    // A geometry without content paints nothing at all, not even the rings.
    if (geometry.isEmpty())
        return;
    for (const QPolygonF &ring : geometry.rings)
        strokeClosed(painter, ring, ringColour, 0.5);
    painter.setPen(QPen(spokeColour, 0.5, Qt::SolidLine, Qt::FlatCap));
    for (const QPointF &end : geometry.axisEnds)
        painter.drawLine(geometry.center, end);
    // Drawn last and thicker, so the score outline lies over rings and spokes.
    strokeClosed(painter, geometry.scorePolygon(scores), scoreColour, 1.6);
}

BlockPtr pdfRadar(ThemePtr theme, QList<int> scores)
{
    class RadarBlock final : public Block
    {
    public:
        RadarBlock(ThemePtr theme, QList<int> scores)
            : m_theme(std::move(theme))
            , m_scores(std::move(scores))
        { }

        void layout(qreal available, bool stretch, QList<Piece> &out) const override
        {
            Piece piece;
            piece.width = stretch ? available : PdfRadar::side;
            // The closure holds its own copies of the theme pointer and the scores, because the
            // flow copies it into the placed page, which can outlive this block.
            piece.atoms.append(Atom { PdfRadar::side,
                [theme = m_theme, scores = m_scores](QPainter &painter, const QRectF &rect) {
                    // Centres the square when the piece was stretched: in a rectangle 500 wide it
                    // starts (500 - 190) / 2 = 155 from the left. Unstretched, the offset is 0.
                    const QRectF square(rect.left() + (rect.width() - PdfRadar::side) / 2, rect.top(),
                        PdfRadar::side, PdfRadar::side);
                    // The painting function expects its origin at the canvas corner. The clip
                    // rectangle below is given in these moved coordinates, so the translation has
                    // to come first.
                    painter.translate(square.topLeft());
                    painter.setClipRect(QRectF(0, 0, PdfRadar::side, PdfRadar::side));
                    const QSizeF size(PdfRadar::side, PdfRadar::side);
                    paintRadar(painter, size, scores);
                    const RadarGeometry geometry = geometryFor(int(scores.size()), size);
                    const TextStyle axisStyle = theme->style(7, true, Qt::black, Qt::AlignHCenter);
                    for (int i = 0; i < geometry.axisLabelCenters.size(); ++i) {
                        const QPointF centre = geometry.axisLabelCenters[i];
                        // The text box is 10 wide and starts 5 left of the centre, so centred
                        // alignment puts the number on the point: a centre at x = 100 gives a box
                        // from 95 to 105.
                        WrappedText(QString::number(i + 1), axisStyle, 10)
                            .draw(painter, QPointF(centre.x() - 5, centre.y() - 5));
                    }
                    const TextStyle ringStyle = theme->style(6, false, ReportPalette::mutedGrey);
                    // The ring count is a constant, so unlike the loop over label centres this one
                    // needs the explicit test to draw nothing for an empty geometry.
                    for (int j = 1; j <= RadarGeometry::ringCount && !geometry.isEmpty(); ++j) {
                        // Ring j lies at j / ringCount of the radius, so the last value lands at
                        // the full radius, straight above the centre.
                        const qreal distance = geometry.radius * j / RadarGeometry::ringCount;
                        WrappedText(QString::number(j), ringStyle, -1)
                            .draw(painter,
                                QPointF(geometry.center.x() + 3, geometry.center.y() - distance - 3));
                    }
                },
                QStringLiteral("radar"), QStringLiteral("il radar") });
            out.append(piece);
        }

    private:
        ThemePtr m_theme;
        QList<int> m_scores;
    };
    return std::make_shared<const RadarBlock>(std::move(theme), std::move(scores));
}
