/*
 * Builds the report's blocks as functions that receive the available width and append pieces to a
 * shared list. A piece carries atoms, each with its height and the function that paints it. Text
 * is wrapped during layout and the paint functions hold on to that same wrapped text, so what is
 * drawn matches what was measured. Tables first measure their cells, then share out the width,
 * then make one atom for each body row. Wrappers such as keepWithNext() lay out an inner block and
 * then set flags on the pieces it has just appended.
 */
#include "report/pdf_components.h"

#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

using namespace Report;

namespace PdfComponents {

namespace {

using LayoutFunction = std::function<void(qreal available, bool stretch, QList<Piece> &out)>;

// Lets a lambda serve as a Block. layout() is const and may run more than once, with different
// widths, so the function must not use up what it has captured.
class FunctionBlock final : public Block
{
public:
    explicit FunctionBlock(LayoutFunction function)
        : m_function(std::move(function))
    { }
    void layout(qreal available, bool stretch, QList<Piece> &out) const override
    {
        m_function(available, stretch, out);
    }

private:
    LayoutFunction m_function;
};

BlockPtr block(LayoutFunction function)
{
    return std::make_shared<const FunctionBlock>(std::move(function));
}

// Wraps one paint function into a piece with a single atom. spacer() passes an empty paint
// function, so code that paints atoms has to test for one.
Piece whole(qreal width, qreal height, PaintFunction paint, QString tag, QString name)
{
    Piece piece;
    piece.width = width;
    piece.atoms.append(Atom { height, std::move(paint), std::move(tag), std::move(name) });
    return piece;
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

void drawFrame(QPainter &painter, const QRectF &rect)
{
    // The pen is centred on the rectangle's edge, so half the line falls outside it and the
    // borders of neighbouring cells overlap instead of doubling. The miter join keeps the corners
    // square.
    QPen pen(ReportPalette::frameGreyBlue, ReportPalette::frameLineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// A cell of a ruled table: its unbroken width and how it lays out in a given inner width.
struct CellLayout
{
    // Without the table's insets, which ruledTable() adds; the same holds for the widths in Cell.
    qreal height = 0;
    std::function<void(QPainter &, QPointF topLeft, qreal innerWidth)> paint;
};
struct Cell
{
    qreal naturalWidth = 0;
    qreal widestWord = 0;
    std::function<CellLayout(qreal innerWidth)> layout;
};

// The narrowest width at which no word has to be broken; 0 for a text that is empty or only white
// space.
qreal widestWord(const QString &text, const QFont &font)
{
    qreal widest = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, naturalWidth(word, font));
    return widest;
}

Cell textCell(const TextStyle &style, const QString &text)
{
    // The text is wrapped once, when the column's width is known, and shared with the paint
    // function. That function ignores the width it is given, because the line breaks are already
    // settled.
    return Cell { naturalWidth(text, style.font), widestWord(text, style.font), [style, text](qreal width) {
                     auto wrapped = std::make_shared<WrappedText>(text, style, width);
                     return CellLayout { wrapped->height(),
                         [wrapped](QPainter &painter, QPointF at, qreal) { wrapped->draw(painter, at); } };
                 } };
}

Cell pairCell(const PdfDocumentTheme &theme, const QString &label, const QString &value)
{
    const TextStyle labelStyle = theme.style(7, true, ReportPalette::titleBlue);
    const TextStyle valueStyle = theme.style(8);
    // Label and value are stacked, so the cell needs the wider of the two, not their sum.
    const qreal natural
        = std::max(naturalWidth(label, labelStyle.font), naturalWidth(value, valueStyle.font));
    const qreal word = std::max(widestWord(label, labelStyle.font), widestWord(value, valueStyle.font));
    // The copies taken here are the texts and their styles; `theme` is only a reference and is not
    // used once the cell has been made.
    return Cell { natural, word,
        [=](qreal width) {
            auto labelText = std::make_shared<WrappedText>(label, labelStyle, width);
            auto valueText = std::make_shared<WrappedText>(value, valueStyle, width);
            // An empty value prints nothing and takes no room: the label stands alone.
            const qreal gap = value.isEmpty() ? 0 : 3;
            // With a label 9 high and a value 10 high the cell is 9 + 3 + 10 = 22 high; with an
            // empty value it is 9.
            return CellLayout { labelText->height() + gap + (value.isEmpty() ? 0 : valueText->height()),
                [=](QPainter &painter, QPointF at, qreal) {
                    labelText->draw(painter, at);
                    valueText->draw(painter, at + QPointF(0, labelText->height() + gap));
                } };
        } };
}

// Fills the places a row leaves open. It has no paint function, yet ruledTable() still draws its
// frame, so the grid stays closed.
Cell emptyCell()
{
    return Cell { 0, 0, [](qreal) { return CellLayout { 0, {} }; } };
}

// Shares of `available` in proportion to each column's natural width. A long text in one
// column would squeeze the others until their words break letter by letter, so a column
// never gets less than its widest word while the words of all columns fit side by side.
QList<qreal> columnWidths(const QList<qreal> &natural, const QList<qreal> &minimum, qreal available)
{
    // For 100 available, natural widths 180 and 20 and minimums 30 and 25, the first pass gives 90
    // and 10. The second column is below its minimum and is pinned at 25; the next pass leaves the
    // first one 100 - 25 = 75, and nothing changes any more.
    const qsizetype columns = natural.size();
    // Equal shares stand when all natural widths are 0, where a proportion cannot be taken. The
    // test also avoids a division by zero columns.
    QList<qreal> widths(columns, columns ? available / columns : 0);
    QList<bool> pinned(columns, false);
    const qreal minimumTotal = std::accumulate(minimum.begin(), minimum.end(), qreal(0));
    // Pinning a column takes room from the others and may push another below its minimum, so the
    // shares are worked out again. A pinned column is never released, so the loop ends after at
    // most one pass more than there are columns.
    for (bool changed = true; changed;) {
        changed = false;
        qreal free = available, naturalTotal = 0;
        for (qsizetype c = 0; c < columns; ++c) {
            if (pinned[c])
                free -= minimum[c];
            else
                naturalTotal += natural[c];
        }
        for (qsizetype c = 0; c < columns; ++c) {
            if (pinned[c])
                widths[c] = minimum[c];
            else if (naturalTotal > 0)
                widths[c] = free * natural[c] / naturalTotal;
        }
        // The minimums cannot all be met, so the plain proportions of the first pass stand: with
        // 100 available, minimums of 60 and 60 and natural widths of 300 and 100, the columns get
        // 75 and 25.
        if (minimumTotal > available)
            break;
        for (qsizetype c = 0; c < columns; ++c) {
            if (!pinned[c] && widths[c] < minimum[c]) {
                pinned[c] = true;
                changed = true;
            }
        }
    }
    return widths;
}

// Borders on every cell edge; columns share the full width in proportion to the unbroken
// width of each column's widest cell plus its insets.
// `rowNames` name each body row for the coach; `keepTogether` moves the table whole to the
// next page when it fits on one.
BlockPtr ruledTable(std::optional<QList<Cell>> header, QList<QList<Cell>> rows, qreal inset, QString tag,
    QStringList rowNames, bool keepTogether)
{
    // Measuring waits until layout because the column widths depend on the available width. The
    // cells are only read, so the same table can be laid out again.
    return block([header = std::move(header), rows = std::move(rows), inset, tag,
                     rowNames = std::move(rowNames), keepTogether](qreal available, bool, QList<Piece> &out) {
        // The header decides the number of columns, or the first row when there is none. Cells
        // beyond that number in a longer row are neither measured nor drawn, and a shorter row is
        // filled up with empty cells.
        const qsizetype columns = header ? header->size() : (rows.isEmpty() ? 0 : rows.front().size());
        QList<qreal> natural(columns, 0);
        QList<qreal> minimum(columns, 0);
        auto measure = [&](const QList<Cell> &row) {
            for (qsizetype c = 0; c < columns && c < row.size(); ++c) {
                // Both insets count towards the column, so that the text still has its full width
                // once layRow() takes them off again.
                natural[c] = std::max(natural[c], row[c].naturalWidth + 2 * inset);
                minimum[c] = std::max(minimum[c], row[c].widestWord + 2 * inset);
            }
        };
        if (header)
            measure(*header);
        for (const QList<Cell> &row : rows)
            measure(row);
        const QList<qreal> widths = columnWidths(natural, minimum, available);

        // Lays out a row at the final widths and makes it one atom, as high as its tallest cell
        // plus the insets above and below: cells of 9 and 18 with an inset of 4 give 26.
        auto layRow = [&](const QList<Cell> &row, bool isHeader, const QString &rowTag, const QString &name) {
            QList<CellLayout> cells;
            qreal content = 0;
            for (qsizetype c = 0; c < columns; ++c) {
                const Cell cell = c < row.size() ? row[c] : emptyCell();
                // The floor of 1 keeps the wrapping width positive when a column is narrower than
                // its two insets.
                cells.append(cell.layout(std::max<qreal>(widths[c] - 2 * inset, 1)));
                content = std::max(content, cells.back().height);
            }
            const qreal height = content + 2 * inset;
            // Painting happens after this layout has returned, so the function keeps copies of the
            // cells and widths.
            PaintFunction paint = [cells, widths, inset, isHeader](QPainter &painter, const QRectF &rect) {
                qreal x = rect.left();
                for (qsizetype c = 0; c < cells.size(); ++c) {
                    const QRectF cellRect(x, rect.top(), widths[c], rect.height());
                    // The fill comes before the text and the frame, which would otherwise be
                    // covered.
                    if (isHeader)
                        painter.fillRect(cellRect, ReportPalette::titleBlue);
                    if (cells[c].paint) {
                        // Header texts are centred both ways, body texts sit at the top left.
                        const qreal dy = isHeader ? (rect.height() - 2 * inset - cells[c].height) / 2 : 0;
                        // In a header row 26 high with an inset of 4, a cell 9 high moves down by
                        // (26 - 8 - 9) / 2 = 4.5.
                        cells[c].paint(
                            painter, QPointF(x + inset, rect.top() + inset + dy), widths[c] - 2 * inset);
                    }
                    drawFrame(painter, cellRect);
                    x += widths[c];
                }
            };
            return Atom { height, paint, rowTag, name };
        };

        Piece piece;
        piece.kind = Piece::Kind::Rows;
        piece.width = available;
        piece.keepTogether = keepTogether;
        // The header is stored apart from the atoms, so the atoms' positions match those of the
        // body rows and of `rowNames`.
        if (header)
            piece.header = layRow(*header, true, tag + QStringLiteral(" header"), {});
        // The tags count from 1. value() gives an empty name to a row beyond the end of
        // `rowNames`.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            piece.atoms.append(
                layRow(rows[r], false, tag + QStringLiteral(" row %1").arg(r + 1), rowNames.value(r)));
        }
        out.append(piece);
    });
}

} // namespace

BlockPtr pageTitle(ThemePtr theme)
{
    return block([theme](qreal available, bool stretch, QList<Piece> &out) {
        auto title = std::make_shared<WrappedText>(
            QStringLiteral("SCHEDA ATLETA"), theme->style(20, true, ReportPalette::titleBlue), available);
        auto subtitle = std::make_shared<WrappedText>(
            QStringLiteral("Profilo anagrafico, sportivo e configurazione di riferimento"),
            theme->style(9, false, ReportPalette::mutedGrey), available);
        // Stretched, the piece fills the width on offer; otherwise it is as wide as the wider of
        // its two texts.
        const qreal width = stretch ? available : std::max(title->width(), subtitle->width());
        // The 14 added to the height stays blank below the subtitle, since both texts are drawn
        // from the top.
        out.append(whole(
            width, title->height() + subtitle->height() + 14,
            [title, subtitle](QPainter &painter, const QRectF &rect) {
                title->draw(painter, rect.topLeft());
                subtitle->draw(painter, rect.topLeft() + QPointF(0, title->height()));
            },
            QStringLiteral("page title"), QStringLiteral("il titolo del report")));
    });
}

BlockPtr sectionBar(ThemePtr theme, QString title)
{
    return block([theme, title](qreal available, bool stretch, QList<Piece> &out) {
        constexpr qreal inset = 7;
        auto text = std::make_shared<WrappedText>(
            title, theme->style(11, true, Qt::white), std::max<qreal>(available - 2 * inset, 1));
        // Unstretched, the bar hugs its title: a text 100 wide gives 114, but never more than is
        // available.
        const qreal width = stretch ? available : std::min(available, text->width() + 2 * inset);
        out.append(whole(
            width, text->height() + 2 * inset,
            [text](QPainter &painter, const QRectF &rect) {
                painter.fillRect(rect, ReportPalette::titleBlue);
                text->draw(painter, rect.topLeft() + QPointF(inset, inset));
            },
            QStringLiteral("section bar ") + title, QStringLiteral("il titolo ") + quoted(title)));
    });
}

BlockPtr subTitle(ThemePtr theme, QString title)
{
    return block([theme, title](qreal available, bool stretch, QList<Piece> &out) {
        // The piece is 8 + 3 + 1 + 5 = 17 higher than its text. These values are constexpr, which
        // lets the paint function use them without capturing them.
        constexpr qreal above = 8, ruleGap = 3, ruleWidth = 1, below = 5;
        auto text = std::make_shared<WrappedText>(
            title, theme->style(10, true, ReportPalette::titleBlue), available);
        const qreal width = stretch ? available : text->width();
        Piece piece = whole(
            width, above + text->height() + ruleGap + ruleWidth + below,
            [text](QPainter &painter, const QRectF &rect) {
                text->draw(painter, rect.topLeft() + QPointF(0, above));
                // The rule is as long as the text, even where the piece is stretched to the full
                // width.
                painter.fillRect(QRectF(rect.left(), rect.top() + above + text->height() + ruleGap,
                                     text->width(), ruleWidth),
                    ReportPalette::accentAmber);
            },
            QStringLiteral("subtitle ") + title, QStringLiteral("il titolo ") + quoted(title));
        // A sub-title never closes a page: it goes on with the block it heads.
        piece.keepWithNext = true;
        out.append(piece);
    });
}

// Takes the full width whether stretched or not, and its height follows the wrapped label and
// value.
BlockPtr textBox(ThemePtr theme, QString label, QString value)
{
    return block([theme, label, value](qreal available, bool, QList<Piece> &out) {
        constexpr qreal above = 5, inset = 7;
        const qreal inner = std::max<qreal>(available - 2 * inset, 1);
        auto labelText
            = std::make_shared<WrappedText>(label, theme->style(7, true, ReportPalette::titleBlue), inner);
        auto valueText = std::make_shared<WrappedText>(value, theme->style(8), inner);
        // An empty value prints nothing and takes no room: the label stands alone.
        const qreal gap = value.isEmpty() ? 0 : 4;
        // A label 9 high and a value 20 high make a box of 14 + 9 + 4 + 20 = 47. The piece is 5
        // higher, as the space above the frame belongs to it.
        const qreal boxHeight
            = 2 * inset + labelText->height() + gap + (value.isEmpty() ? 0 : valueText->height());
        out.append(whole(
            available, above + boxHeight,
            [=](QPainter &painter, const QRectF &rect) {
                const QRectF box(rect.left(), rect.top() + above, rect.width(), boxHeight);
                drawFrame(painter, box);
                labelText->draw(painter, box.topLeft() + QPointF(inset, inset));
                valueText->draw(painter, box.topLeft() + QPointF(inset, inset + labelText->height() + gap));
            },
            QStringLiteral("text box ") + label, QStringLiteral("il campo ") + quoted(label)));
    });
}

BlockPtr twoColumns(ThemePtr theme, QList<LabelValue> pairs)
{
    QList<QList<Cell>> rows;
    QStringList names;
    // Pairs fill the rows from left to right, two at a time. An odd last pair gets an empty cell
    // beside it: three pairs make two rows, the second named after its only field.
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        QList<Cell> row { pairCell(*theme, pairs[i].first, pairs[i].second) };
        row.append(
            i + 1 < pairs.size() ? pairCell(*theme, pairs[i + 1].first, pairs[i + 1].second) : emptyCell());
        rows.append(row);
        names << (i + 1 < pairs.size()
                ? QStringLiteral("i campi %1 e %2").arg(quoted(pairs[i].first), quoted(pairs[i + 1].first))
                : QStringLiteral("il campo ") + quoted(pairs[i].first));
    }
    const QString tag
        = pairs.isEmpty() ? QStringLiteral("grid") : QStringLiteral("grid ") + pairs.front().first;
    // A grid of a few labelled fields, such as the signatures, reads as one block: it is
    // not split between pages unless it is taller than a page.
    return ruledTable(std::nullopt, std::move(rows), 6, tag, names, true);
}

BlockPtr genericTable(ThemePtr theme, QStringList headers, QList<QStringList> rows, QStringList rowNames)
{
    const TextStyle headerStyle = theme->style(7, true, Qt::white, Qt::AlignHCenter);
    const TextStyle bodyStyle = theme->style(7);
    QList<Cell> headerCells;
    for (const QString &text : headers)
        headerCells.append(textCell(headerStyle, text));
    QList<QList<Cell>> bodyRows;
    for (const QStringList &row : rows) {
        QList<Cell> cells;
        for (const QString &text : row)
            cells.append(textCell(bodyStyle, text));
        bodyRows.append(cells);
    }
    // value(0) gives an empty text when there are no headers, where front() would not be allowed.
    const QString tag = QStringLiteral("table ") + headers.value(0);
    // Rows without a name of their own get one from their position: with five rows and three
    // names, the fourth and fifth are called "la riga 4" and "la riga 5" of the table.
    for (qsizetype r = rowNames.size(); r < bodyRows.size(); ++r)
        rowNames << QStringLiteral("la riga %1 della tabella %2").arg(r + 1).arg(quoted(headers.value(0)));
    return ruledTable(headerCells, std::move(bodyRows), 4, tag, rowNames, false);
}

QString assessmentScaleText()
{
    return QStringLiteral("Scala: 1 = critico / non stabile   2 = debole   3 = adeguato   4 = solido   5 = "
                          "consolidato. Priorità: A = alta, M = media, B = bassa.");
}

BlockPtr assessmentScaleLegend(ThemePtr theme)
{
    return block([theme](qreal available, bool stretch, QList<Piece> &out) {
        auto text = std::make_shared<WrappedText>(assessmentScaleText(), theme->style(7), available);
        // The 7 added to the height is the gap below the legend.
        out.append(whole(
            stretch ? available : text->width(), text->height() + 7,
            [text](QPainter &painter, const QRectF &rect) { text->draw(painter, rect.topLeft()); },
            QStringLiteral("scale legend"), QStringLiteral("la legenda della scala")));
    });
}

// Has no width and paints nothing: only its height counts. Its name is empty, unlike those of the
// visible blocks.
BlockPtr spacer(qreal height)
{
    return block([height](qreal, bool, QList<Piece> &out) {
        out.append(whole(0, height, {}, QStringLiteral("space"), {}));
    });
}

BlockPtr pageBreak()
{
    // Carries no atoms; the kind alone tells what it is.
    return block([](qreal, bool, QList<Piece> &out) {
        Piece piece;
        piece.kind = Piece::Kind::PageBreak;
        out.append(piece);
    });
}

// Lays out its members one below the other, always stretched, whatever the caller asked for. The
// flag is set on each piece by itself and overrides what the member chose, so a genericTable(),
// which may otherwise be split, is kept whole in here. It does not tie one piece to the next; that
// takes keepWithNext().
BlockPtr verticalGroup(BlockList members)
{
    return block([members = std::move(members)](qreal available, bool, QList<Piece> &out) {
        for (const BlockPtr &member : members) {
            const qsizetype first = out.size();
            member->layout(available, true, out);
            for (qsizetype i = first; i < out.size(); ++i)
                out[i].keepTogether = true;
        }
    });
}

BlockPtr keepWithNext(BlockPtr inner)
{
    return block([inner = std::move(inner)](qreal available, bool stretch, QList<Piece> &out) {
        // `out` may already hold the pieces of earlier blocks, so only those from `first` on are
        // marked.
        const qsizetype first = out.size();
        inner->layout(available, stretch, out);
        // The last piece is marked too, which ties the inner block to whatever is laid out after
        // it. Several blocks wrapped in a row form a chain that ends at the first piece without
        // the flag.
        for (qsizetype i = first; i < out.size(); ++i)
            out[i].keepWithNext = true;
    });
}

BlockPtr centredText(ThemePtr theme, QString text, qreal pointSize, bool bold)
{
    return block([=](qreal available, bool, QList<Piece> &out) {
        // The text is centred within the width it is wrapped to, so the piece always takes all
        // that is available.
        auto wrapped = std::make_shared<WrappedText>(
            text, theme->style(pointSize, bold, Qt::black, Qt::AlignHCenter), available);
        out.append(whole(
            available, wrapped->height(),
            [wrapped](QPainter &painter, const QRectF &rect) { wrapped->draw(painter, rect.topLeft()); },
            QStringLiteral("centred ") + text, QStringLiteral("il titolo ") + quoted(text)));
    });
}

} // namespace PdfComponents
