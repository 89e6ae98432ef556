#pragma once

#include "report/report_layout.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace ReportPalette {
inline const QColor titleBlue { 0x17, 0x36, 0x5D };
inline const QColor accentAmber { 0xF0, 0xA0, 0x00 };
inline const QColor mutedGrey { 0x61, 0x61, 0x61 };
inline const QColor frameGreyBlue { 0xD0, 0xD8, 0xE0 };
inline constexpr qreal frameLineWidth = 0.5;
} // namespace ReportPalette

// A4 portrait in points; header, body and footer share the height between the margins.
namespace ReportPage {
inline constexpr qreal paperWidth = 595.2756;
inline constexpr qreal paperHeight = 841.8898;
inline constexpr qreal marginLeft = 38;
inline constexpr qreal marginTop = 28;
inline constexpr qreal marginRight = 38;
inline constexpr qreal marginBottom = 32;
inline constexpr qreal contentWidth = paperWidth - marginLeft - marginRight;
inline constexpr qreal logoSide = 38;
inline constexpr qreal seasonBoxWidth = 150;
inline constexpr qreal headerRuleBand = 16;
} // namespace ReportPage

// What the frame of every page of one report needs; shared read-only by its pages.
class PdfDocumentTheme
{
public:
    // Registers the two fonts for this process (once per distinct font file). Throws when
    // a font cannot be read as TrueType.
    PdfDocumentTheme(const QByteArray &regularFont, const QByteArray &boldFont, QByteArray footerImage,
        std::optional<QByteArray> logo, QString season, QString sheetDateText, QString footerNote);

    // Text styles of the report: Noto Sans Regular, or Bold when `bold`.
    QFont font(qreal pointSize, bool bold = false) const;
    Report::TextStyle style(qreal pointSize, bool bold = false, QColor color = Qt::black,
        Qt::Alignment alignment = Qt::AlignLeft) const;

    const QByteArray &footerImage() const { return m_footerImage; }
    const std::optional<QByteArray> &logo() const { return m_logo; }
    const QString &season() const { return m_season; }
    const QString &sheetDateText() const { return m_sheetDateText; }
    const QString &footerNote() const { return m_footerNote; }

private:
    QString m_regularFamily;
    QString m_boldFamily;
    QByteArray m_footerImage;
    std::optional<QByteArray> m_logo;
    QString m_season;
    QString m_sheetDateText;
    QString m_footerNote;
};

using ThemePtr = std::shared_ptr<const PdfDocumentTheme>;

// The texts of the page frame.
QString footerLeftText(const PdfDocumentTheme &theme);
QString footerPageText(int page, int pageCount);

// The frame drawn around the body of every page: watermark, header and footer. Decodes the
// logo and the footer image once; throws when either is not a PNG or JPEG image.
class PageFrame
{
public:
    explicit PageFrame(ThemePtr theme);

    const ThemePtr &theme() const { return m_theme; }

    Report::BodyFrame body() const;
    qreal headerHeight() const { return m_headerHeight; }
    qreal footerHeight() const { return m_footerHeight; }

    void paintWatermark(QPainter &painter) const;
    void paintHeader(QPainter &painter) const;
    void paintFooter(QPainter &painter, int page, int pageCount) const;

private:
    ThemePtr m_theme;
    // Each picture is decoded once and drawn as that same image on every page, so the PDF
    // embeds it once; a PNG stays lossless, a JPEG stays a JPEG.
    QImage m_logo;
    bool m_logoIsPng = false;
    QImage m_footerImage;
    bool m_footerImageIsPng = false;
    std::shared_ptr<Report::WrappedText> m_season;
    qreal m_headerLine = 0;
    qreal m_headerHeight = 0;
    qreal m_footerHeight = 0;
};

// One section of the report: its blocks flow on after the section before it. `section` is the name the
// editor gives the section ("Anagrafica"), for messages to the coach.
struct PageGroup
{
    ThemePtr theme;
    QString section;
    std::function<Report::BlockList()> build;
};

PageGroup documentPage(ThemePtr theme, QString section, std::function<Report::BlockList()> build);

// What a PDF reader shows in the document's properties.
struct DocumentInfo
{
    QString title;
    QString author;
    QString creator;
};

// The report being assembled: page groups in order, laid out over the whole document so
// every footer knows the page count, then painted.
class PdfDocument
{
public:
    void addGroup(PageGroup group) { m_groups.append(std::move(group)); }
    void setInfo(DocumentInfo info) { m_info = std::move(info); }
    const DocumentInfo &info() const { return m_info; }

    struct Laid
    {
        QList<std::shared_ptr<const PageFrame>> frames; // one per group
        QList<Report::LaidPage> pages;
    };
    // Calls every group's build once. Throws for content that cannot be placed, naming it
    // and its section for the coach.
    Laid layout() const;

    // Paints the laid-out A4 pages onto a PDF writer or printer. On paper of another size or
    // orientation each page is scaled to fit and centred, so nothing is cut.
    static void paint(const Laid &laid, QPagedPaintDevice &device);

    // The whole document as PDF bytes.
    QByteArray save() const;

private:
    QList<PageGroup> m_groups;
    DocumentInfo m_info;
};

// `pdf` as written by Qt's PDF writer, with `info` as its document information: title, author
// and creator. The writer of this Qt version cannot set the author, so the information is
// added as an incremental update, the way PDF editors change a finished file. Returns `pdf`
// unchanged when its trailer cannot be read.
QByteArray withDocumentInfo(const QByteArray &pdf, const DocumentInfo &info);
