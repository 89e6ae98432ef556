#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QPainter;
class QTextLayout;

// A small page layout engine: blocks are measured against the width they are given, cut
// into slices that are never split, and the slices are flowed page by page. Layout never
// paints, so page breaks and positions can be checked without a paint device.
namespace Report {

// Content that cannot be placed even on an empty page. The message is for the coach: it
// names the content as the editor shows it and, once known, the section it belongs to.
class ReportLayoutError : public std::runtime_error
{
public:
    // `item` is a phrase such as "il campo «Note finali…»"; `group` the page group it is in.
    ReportLayoutError(const QString &item, int group, const QString &section = {});

    const QString &item() const { return m_item; }
    int group() const { return m_group; }

private:
    QString m_item;
    int m_group;
};

using PaintFunction = std::function<void(QPainter &, const QRectF &)>;

// A slice of a block that always stays on one page.
struct Atom
{
    qreal height = 0;
    PaintFunction paint; // empty for plain space
    QString tag; // names the slice in tests
    // Names the content for the coach when it cannot be placed, as the editor shows it:
    // "il campo «Note finali del tecnico / feedback atleta»".
    QString name = {};
};

// What a block hands to the flow.
struct Piece
{
    enum class Kind {
        Whole, // the atoms stay together on one page
        Rows, // may break between atoms; `header` is repeated on every page the rows reach
        PageBreak,
    };
    Kind kind = Kind::Whole;
    qreal width = 0;
    QList<Atom> atoms;
    std::optional<Atom> header;
    // Rows that move whole when they fit on an empty page and break between rows otherwise.
    bool keepTogether = false;
    // Starts a page only together with the start of the next piece (a heading and what it
    // heads); ignored when both do not fit even on an empty page.
    bool keepWithNext = false;

    qreal height() const;
};

class Block
{
public:
    virtual ~Block() = default;
    // Appends the pieces of this block laid out in `available` width; `stretch` asks for
    // the full width instead of the content's own.
    virtual void layout(qreal available, bool stretch, QList<Piece> &out) const = 0;
};
using BlockPtr = std::shared_ptr<const Block>;
using BlockList = QList<BlockPtr>;

struct PlacedAtom
{
    QRectF rect; // page coordinates, points
    PaintFunction paint;
    QString tag;
};

struct LaidPage
{
    int group = 0; // the group the page starts with
    QList<PlacedAtom> atoms;
};

// The area between header and footer, in page coordinates.
struct BodyFrame
{
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
    qreal height = 0;
};

// Flows every group's blocks onto pages. A group goes on from the page where the group before
// it ended when its opening (its first block and those kept with it) fits in the rest of that
// page, and starts on a fresh page otherwise.
// Throws ReportLayoutError for a slice taller than an empty page's body; the error does not
// know the section's name yet.
QList<LaidPage> flowPages(const QList<BlockList> &groups, const BodyFrame &body);

// Text measured and broken into lines for the 72 dpi user space of the report.
struct TextStyle
{
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class WrappedText
{
public:
    // A negative width keeps every line unbroken.
    WrappedText(const QString &text, const TextStyle &style, qreal width);

    qreal height() const { return m_height; }
    // The widest line as laid out.
    qreal width() const { return m_width; }
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    std::shared_ptr<QTextLayout> m_layout;
    QColor m_color;
    qreal m_height = 0;
    qreal m_width = 0;
};

// The unbroken width of the widest line of `text`.
qreal naturalWidth(const QString &text, const QFont &font);
// The height of one line of `font`.
qreal lineHeight(const QFont &font);
// `font` resolved for the report's 72 dpi user space, where one point is one unit.
QFont pointFont(const QFont &font);

} // namespace Report
