#include "report/report_layout.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

namespace Report {

namespace {

// Rounding in the sums of heights must not push a slice that fits exactly to the next page.
constexpr qreal tolerance = 0.01;
// Space above a section that goes on from the page where the one before it ended.
constexpr qreal sectionGap = 14;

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

    // A section goes on from the page where the one before it ended when its opening,
    // `lead` high, fits in the rest of that page; otherwise it starts a page of its own.
    void startGroup(int group, qreal lead)
    {
        m_group = group;
        if (m_pages.isEmpty() || (!pageIsEmpty() && sectionGap + lead > room()))
            newPage();
        else if (!pageIsEmpty())
            m_y += sectionGap;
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

    bool pageIsEmpty() const { return m_pages.back().atoms.isEmpty(); }
    qreal room() const { return m_body.height - m_y + tolerance; }
    qreal pageHeight() const { return m_body.height + tolerance; }

    void newPage()
    {
        m_pages.append(LaidPage { m_group, {} });
        m_y = 0;
    }

private:
    void put(const Piece &piece, const Atom &atom)
    {
        m_pages.back().atoms.append(PlacedAtom {
            QRectF(m_body.left, m_body.top + m_y, piece.width, atom.height), atom.paint, atom.tag });
        m_y += atom.height;
    }

    [[noreturn]] void tooTall(const Atom &atom) const { throw ReportLayoutError(atom.name, m_group); }

    void placeWhole(const Piece &piece, const QList<Atom> &atoms)
    {
        qreal height = 0;
        for (const Atom &atom : atoms)
            height += atom.height;
        if (height > room() && !pageIsEmpty())
            newPage();
        if (height > room()) {
            // Name the slice that makes the difference, not a spacer or heading around it.
            const auto tallest = std::max_element(
                atoms.begin(), atoms.end(), [](const Atom &a, const Atom &b) { return a.height < b.height; });
            tooTall(tallest == atoms.end() ? Atom {} : *tallest);
        }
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
                tooTall(row);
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

namespace {

// What must fit on a page for piece `i` to start on it: the piece up to its first possible
// break, and everything it is kept with.
qreal leadingHeight(const QList<Piece> &pieces, qsizetype i, qreal pageHeight)
{
    const Piece &piece = pieces[i];
    const bool chained
        = piece.keepWithNext && i + 1 < pieces.size() && pieces[i + 1].kind != Piece::Kind::PageBreak;
    switch (piece.kind) {
    case Piece::Kind::PageBreak:
        return 0;
    case Piece::Kind::Whole:
        return piece.height() + (chained ? leadingHeight(pieces, i + 1, pageHeight) : 0);
    case Piece::Kind::Rows:
        if (chained || (piece.keepTogether && piece.height() <= pageHeight))
            return piece.height() + (chained ? leadingHeight(pieces, i + 1, pageHeight) : 0);
        return (piece.header ? piece.header->height : 0)
            + (piece.atoms.isEmpty() ? 0 : piece.atoms.front().height);
    }
    return 0;
}

} // namespace

ReportLayoutError::ReportLayoutError(const QString &item, int group, const QString &section)
    : std::runtime_error([&] {
        const QString what = item.isEmpty() ? QStringLiteral("una parte del report") : item;
        const QString where
            = section.isEmpty() ? QString() : QStringLiteral(" nella sezione «%1»").arg(section);
        return QStringLiteral("%1%2 non sta in una pagina: accorcia il testo per creare il PDF")
            .arg(what, where)
            .toStdString();
    }())
    , m_item(item)
    , m_group(group)
{ }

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
        QList<Piece> pieces;
        for (const BlockPtr &block : groups[group])
            block->layout(body.width, false, pieces);
        flow.startGroup(group, pieces.isEmpty() ? 0 : leadingHeight(pieces, 0, flow.pageHeight()));
        // Whether the piece is kept with the one before it, where the page was already chosen
        // for both; the opening of the group was placed by startGroup().
        bool chained = true;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // A heading that would end a page goes to the next one with what it heads.
            if (pieces[i].keepWithNext && !chained && !flow.pageIsEmpty()) {
                const qreal needed = leadingHeight(pieces, i, flow.pageHeight());
                if (needed > flow.room() && needed <= flow.pageHeight())
                    flow.newPage();
            }
            flow.place(pieces[i]);
            chained = pieces[i].keepWithNext;
        }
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

// The characters of `text` that `font` itself can draw, with the line breaks. Any other
// character would be drawn from some other installed font, which the PDF would then have to
// embed: a colour emoji font holds bitmaps instead of outlines, which the writer cannot embed.
// The report leaves such characters out.
QString drawableText(const QString &text, const QFont &font)
{
    // Latin letters, which Noto Sans has, need no look-up.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x20 && c.unicode() < 0x250) || c == u'\n' || c == u'\r' || c == u'\t';
    });
    if (plain)
        return text;
    const QRawFont raw = QRawFont::fromFont(font);
    QString drawable;
    drawable.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const bool lineBreak = code == u'\n' || code == u'\r' || code == QChar::LineSeparator;
        if (lineBreak || code == u'\t' || raw.supportsCharacter(code))
            drawable += pair ? text.mid(i, 2) : QString(text[i]);
        if (pair)
            ++i;
    }
    return drawable;
}

QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

} // namespace

WrappedText::WrappedText(const QString &text, const TextStyle &style, qreal width)
    : m_layout(std::make_shared<QTextLayout>(
        withLineSeparators(drawableText(text, pointFont(style.font))), pointFont(style.font), pointDevice()))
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
