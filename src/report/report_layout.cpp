#include "report/report_layout.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace Report {

namespace {

// Rounding in the sums of heights must not push a slice that fits exactly to the next page.
constexpr qreal tolerance = 0.01;

// A paint device that only answers metrics: 72 dots per inch, so fonts are resolved with
// one point per unit, as on the PDF writer set to the same resolution.
class PointMetricsDevice final : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmWidth:
        case PdmHeight:
            return 842;
        case PdmWidthMM:
        case PdmHeightMM:
            return 297;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

const QPaintDevice *pointDevice()
{
    static const PointMetricsDevice device;
    return &device;
}

class Flow
{
public:
    Flow(const BodyFrame &body, QList<LaidPage> &pages)
        : m_body(body)
        , m_pages(pages)
    { }

    void startGroup(int group)
    {
        m_group = group;
        newPage();
    }

    void place(const Piece &piece)
    {
        switch (piece.kind) {
        case Piece::Kind::PageBreak:
            if (!pageIsEmpty())
                newPage();
            return;
        case Piece::Kind::Whole:
            placeWhole(piece, piece.atoms);
            return;
        case Piece::Kind::Rows:
            if (piece.keepTogether && piece.height() <= m_body.height + tolerance) {
                QList<Atom> all;
                if (piece.header)
                    all << *piece.header;
                all << piece.atoms;
                placeWhole(piece, all);
            } else {
                placeRows(piece);
            }
            return;
        }
    }

private:
    bool pageIsEmpty() const { return m_pages.back().atoms.isEmpty(); }
    qreal room() const { return m_body.height - m_y + tolerance; }

    void newPage()
    {
        m_pages.append(LaidPage { m_group, {} });
        m_y = 0;
    }

    void put(const Piece &piece, const Atom &atom)
    {
        m_pages.back().atoms.append(PlacedAtom {
            QRectF(m_body.left, m_body.top + m_y, piece.width, atom.height), atom.paint, atom.tag });
        m_y += atom.height;
    }

    [[noreturn]] static void tooTall(const QString &tag)
    {
        throw ReportLayoutError(QStringLiteral(
            "un elemento del report (%1) è più alto di una pagina intera e non può essere impaginato")
                                    .arg(tag)
                                    .toStdString());
    }

    void placeWhole(const Piece &piece, const QList<Atom> &atoms)
    {
        qreal height = 0;
        for (const Atom &atom : atoms)
            height += atom.height;
        if (height > room() && !pageIsEmpty())
            newPage();
        if (height > room())
            tooTall(atoms.isEmpty() ? QString() : atoms.front().tag);
        for (const Atom &atom : atoms)
            put(piece, atom);
    }

    void placeRows(const Piece &piece)
    {
        const qreal headerHeight = piece.header ? piece.header->height : 0;
        if (piece.atoms.isEmpty()) {
            if (piece.header)
                placeWhole(piece, { *piece.header });
            return;
        }
        bool headerOnPage = false;
        for (const Atom &row : piece.atoms) {
            qreal needed = (headerOnPage ? 0 : headerHeight) + row.height;
            if (needed > room() && !pageIsEmpty()) {
                newPage();
                headerOnPage = false;
                needed = headerHeight + row.height;
            }
            if (needed > room())
                tooTall(row.tag);
            if (!headerOnPage && piece.header)
                put(piece, *piece.header);
            headerOnPage = true;
            put(piece, row);
        }
    }

    BodyFrame m_body;
    QList<LaidPage> &m_pages;
    int m_group = 0;
    qreal m_y = 0;
};

} // namespace

qreal Piece::height() const
{
    qreal total = header ? header->height : 0;
    for (const Atom &atom : atoms)
        total += atom.height;
    return total;
}

QList<LaidPage> flowPages(const QList<BlockList> &groups, const BodyFrame &body)
{
    QList<LaidPage> pages;
    Flow flow(body, pages);
    for (int group = 0; group < groups.size(); ++group) {
        flow.startGroup(group);
        QList<Piece> pieces;
        for (const BlockPtr &block : groups[group])
            block->layout(body.width, false, pieces);
        for (const Piece &piece : pieces)
            flow.place(piece);
    }
    return pages;
}

QFont pointFont(const QFont &font)
{
    QFont resolved(font, pointDevice());
    resolved.setHintingPreference(QFont::PreferNoHinting);
    return resolved;
}

namespace {

QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

} // namespace

WrappedText::WrappedText(const QString &text, const TextStyle &style, qreal width)
    : m_layout(std::make_shared<QTextLayout>(withLineSeparators(text), pointFont(style.font), pointDevice()))
    , m_color(style.color)
{
    QTextOption option(style.alignment);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width < 0 ? 1e9 : width);
        line.setPosition(QPointF(0, m_height));
        m_height += line.height();
        m_width = std::max(m_width, line.naturalTextWidth());
    }
    m_layout->endLayout();
    // Right and centred lines are aligned inside the given width, not the widest line.
    if (width >= 0 && !(style.alignment & Qt::AlignLeft))
        m_width = width;
}

void WrappedText::draw(QPainter &painter, QPointF topLeft) const
{
    painter.save();
    painter.setPen(m_color);
    m_layout->draw(&painter, topLeft);
    painter.restore();
}

qreal naturalWidth(const QString &text, const QFont &font)
{
    return WrappedText(text, TextStyle { font }, -1).width();
}

qreal lineHeight(const QFont &font)
{
    return WrappedText(QStringLiteral(" "), TextStyle { font }, -1).height();
}

} // namespace Report
