#include "report/pdf_document_theme.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

using namespace Report;

namespace {

QString registeredFamily(const QByteArray &fontFile, const char *what)
{
    // Registering the same file again would only pile up copies in the font database.
    static QMutex mutex;
    static QHash<QByteArray, QString> families;
    QMutexLocker lock(&mutex);
    if (auto it = families.constFind(fontFile); it != families.cend())
        return *it;
    const int id = fontFile.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(fontFile);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw std::runtime_error(std::string("il font ") + what + " non è un file TrueType leggibile");
    families.insert(fontFile, names.front());
    return names.front();
}

// The decoded image, and whether it came from a PNG file.
std::pair<QImage, bool> decodeImage(const QByteArray &bytes, const char *what)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image;
    if (format == "png" || format == "jpeg" || format == "jpg")
        image = reader.read();
    if (image.isNull())
        throw std::runtime_error(std::string(what) + " non è un'immagine PNG o JPEG leggibile");
    return { image, format == "png" };
}

// Scaled to fit inside `box` without distortion, centred. The PDF writer compresses pictures
// as JPEG unless told to keep them lossless: a PNG (a logo's flat colours and sharp edges)
// is kept lossless, which is also much smaller than a JPEG of it.
void drawFitted(QPainter &painter, const QImage &image, bool lossless, const QRectF &box)
{
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(box.center());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

PdfDocumentTheme::PdfDocumentTheme(const QByteArray &regularFont, const QByteArray &boldFont,
    QByteArray footerImage, std::optional<QByteArray> logo, QString season, QString sheetDateText,
    QString footerNote)
    : m_regularFamily(registeredFamily(regularFont, "regolare"))
    , m_boldFamily(registeredFamily(boldFont, "grassetto"))
    , m_footerImage(std::move(footerImage))
    , m_logo(std::move(logo))
    , m_season(std::move(season))
    , m_sheetDateText(std::move(sheetDateText))
    , m_footerNote(std::move(footerNote))
{ }

QFont PdfDocumentTheme::font(qreal pointSize, bool bold) const
{
    QFont font(bold ? m_boldFamily : m_regularFamily);
    // No other family may stand in for a missing glyph's style: Regular is the only fallback.
    font.setFamilies({ bold ? m_boldFamily : m_regularFamily, m_regularFamily });
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Without shaping Latin text keeps one glyph per letter: ligatures such as "fi" would
    // come out of PDF readers as a single ﬁ character. No other installed font may stand in
    // for a character Noto Sans lacks: the report leaves such a character out instead.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferNoShaping | QFont::NoFontMerging));
    font.setPointSizeF(pointSize);
    return font;
}

TextStyle PdfDocumentTheme::style(qreal pointSize, bool bold, QColor color, Qt::Alignment alignment) const
{
    return TextStyle { font(pointSize, bold), color, alignment };
}

QString footerLeftText(const PdfDocumentTheme &theme)
{
    QStringList items;
    if (!theme.sheetDateText().isEmpty())
        items << QStringLiteral("Data scheda: ") + theme.sheetDateText();
    items << theme.footerNote();
    items.removeAll(QString());
    return items.join(QStringLiteral(" · "));
}

QString footerPageText(int page, int pageCount)
{
    return QStringLiteral("Pagina %1 / %2").arg(page).arg(pageCount);
}

PageFrame::PageFrame(ThemePtr theme)
    : m_theme(std::move(theme))
{
    if (m_theme->logo())
        std::tie(m_logo, m_logoIsPng) = decodeImage(*m_theme->logo(), "il logo");
    std::tie(m_footerImage, m_footerImageIsPng)
        = decodeImage(m_theme->footerImage(), "l'immagine del piè di pagina");
    m_season = std::make_shared<WrappedText>(QStringLiteral("Stagione: ") + m_theme->season(),
        m_theme->style(9, false, Qt::black, Qt::AlignRight), ReportPage::seasonBoxWidth);
    m_headerLine = std::max(ReportPage::logoSide, m_season->height());
    m_headerHeight = m_headerLine + ReportPage::headerRuleBand;
    m_footerHeight = lineHeight(m_theme->font(7));
}

BodyFrame PageFrame::body() const
{
    const qreal top = ReportPage::marginTop + m_headerHeight;
    const qreal bottom = ReportPage::paperHeight - ReportPage::marginBottom - m_footerHeight;
    return { ReportPage::marginLeft, top, ReportPage::contentWidth, bottom - top };
}

void PageFrame::paintWatermark(QPainter &painter) const
{
    const WrappedText text(QStringLiteral("VELMORA"), m_theme->style(14, true, ReportPalette::titleBlue), -1);
    painter.save();
    painter.setOpacity(0.22);
    painter.translate(14, ReportPage::paperHeight / 2);
    painter.rotate(90);
    text.draw(painter, QPointF(-text.width() / 2, -text.height() / 2));
    painter.restore();
}

void PageFrame::paintHeader(QPainter &painter) const
{
    const qreal left = ReportPage::marginLeft;
    const qreal top = ReportPage::marginTop;
    if (!m_logo.isNull()) {
        const QRectF box(left, top + (m_headerLine - ReportPage::logoSide) / 2, ReportPage::logoSide,
            ReportPage::logoSide);
        drawFitted(painter, m_logo, m_logoIsPng, box);
    }
    m_season->draw(painter,
        QPointF(left + ReportPage::contentWidth - ReportPage::seasonBoxWidth,
            top + (m_headerLine - m_season->height()) / 2));
    const qreal ruleCentre = top + m_headerLine + ReportPage::headerRuleBand / 2;
    painter.fillRect(QRectF(left, ruleCentre - 0.5, ReportPage::contentWidth, 1), ReportPalette::accentAmber);
}

void PageFrame::paintFooter(QPainter &painter, int page, int pageCount) const
{
    const qreal left = ReportPage::marginLeft;
    const qreal top = ReportPage::paperHeight - ReportPage::marginBottom - m_footerHeight;
    const TextStyle style = m_theme->style(7, false, ReportPalette::mutedGrey);
    const WrappedText leftText(footerLeftText(*m_theme), style, -1);
    const WrappedText pageText(footerPageText(page, pageCount), style, -1);
    leftText.draw(painter, QPointF(left, top));
    pageText.draw(painter, QPointF(left + ReportPage::contentWidth - pageText.width(), top));
    drawFitted(painter, m_footerImage, m_footerImageIsPng,
        QRectF(left, top, ReportPage::contentWidth, m_footerHeight + ReportPage::marginBottom));
}

PageGroup documentPage(ThemePtr theme, QString section, std::function<BlockList()> build)
{
    return PageGroup { std::move(theme), std::move(section), std::move(build) };
}

PdfDocument::Laid PdfDocument::layout() const
{
    Laid laid;
    QList<BlockList> groups;
    std::optional<BodyFrame> body;
    for (const PageGroup &group : m_groups) {
        // The groups of one report share their theme and so one frame: its pictures are
        // decoded once and embedded once in the whole document.
        std::shared_ptr<const PageFrame> frame;
        for (const auto &known : laid.frames)
            if (known->theme() == group.theme)
                frame = known;
        if (!frame)
            frame = std::make_shared<const PageFrame>(group.theme);
        if (!body)
            body = frame->body();
        laid.frames.append(frame);
        groups.append(group.build());
    }
    if (!body)
        return laid;
    try {
        laid.pages = flowPages(groups, *body);
    } catch (const ReportLayoutError &error) {
        const QString section = m_groups.value(error.group()).section;
        throw ReportLayoutError(error.item(), error.group(), section);
    }
    return laid;
}

void PdfDocument::paint(const Laid &laid, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("impossibile scrivere il documento PDF");
    // Layout is in points on A4; a device of another resolution gets the same pages scaled,
    // and paper of another size the whole page fitted and centred on it.
    const qreal scale = device.logicalDpiX() / 72.0;
    const QSizeF paper = device.pageLayout().paintRect(QPageLayout::Point).size();
    qreal fit = 1;
    QPointF offset;
    if (!paper.isEmpty()) {
        fit = std::min(paper.width() / ReportPage::paperWidth, paper.height() / ReportPage::paperHeight);
        // A4 itself, given in whole millimetres, must come out at exactly its own size.
        if (std::abs(fit - 1) < 0.001)
            fit = 1;
        offset = QPointF((paper.width() - ReportPage::paperWidth * fit) / 2,
            (paper.height() - ReportPage::paperHeight * fit) / 2);
    }
    const int pageCount = int(laid.pages.size());
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0 && !device.newPage())
            throw std::runtime_error("impossibile aggiungere una pagina al documento PDF");
        const LaidPage &page = laid.pages[i];
        const PageFrame &frame = *laid.frames[page.group];
        painter.save();
        painter.scale(scale, scale);
        painter.translate(offset);
        painter.scale(fit, fit);
        painter.setRenderHint(QPainter::Antialiasing);
        frame.paintWatermark(painter);
        frame.paintHeader(painter);
        for (const PlacedAtom &atom : page.atoms) {
            if (atom.paint) {
                painter.save();
                atom.paint(painter, atom.rect);
                painter.restore();
            }
        }
        frame.paintFooter(painter, i + 1, pageCount);
        painter.restore();
    }
    painter.end();
}

QByteArray PdfDocument::save() const
{
    const Laid laid = layout();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(m_info.title);
        writer.setCreator(m_info.creator);
        paint(laid, writer);
    }
    return withDocumentInfo(buffer.data(), m_info);
}

namespace {

// A PDF text string as UTF-16BE with a byte order mark, written in hex: any character,
// parentheses and backslashes included, goes through unescaped.
QByteArray pdfTextString(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// D:YYYYMMDDHHmmSS+HH'mm'
QByteArray pdfDate(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+')
        + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
}

} // namespace

QByteArray withDocumentInfo(const QByteArray &pdf, const DocumentInfo &info)
{
    // The last trailer, which names the document information object and the cross-reference
    // table the update goes on from.
    static const QRegularExpression trailerPattern(
        QStringLiteral(R"(trailer\s*<<(.*)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression infoPattern(QStringLiteral(R"(/Info\s+(\d+)\s+(\d+)\s+R)"));
    static const QRegularExpression previousPattern(QStringLiteral(R"(/Prev\s+\d+)"));
    const qsizetype tailStart = std::max<qsizetype>(0, pdf.size() - 2048);
    const QRegularExpressionMatch trailer = trailerPattern.match(QString::fromLatin1(pdf.mid(tailStart)));
    const QRegularExpressionMatch infoObject
        = trailer.hasMatch() ? infoPattern.match(trailer.captured(1)) : QRegularExpressionMatch();
    if (!infoObject.hasMatch())
        return pdf;
    QString dictionary = trailer.captured(1);
    dictionary.remove(previousPattern);

    // The information object is written anew under its own number; the new cross-reference
    // section lists only it and points back to the one before.
    const QByteArray number = infoObject.captured(1).toLatin1();
    const QByteArray generation = infoObject.captured(2).toLatin1();
    QByteArray update = "\n";
    const qsizetype objectOffset = pdf.size() + update.size();
    update += number + ' ' + generation + " obj\n<<\n";
    if (!info.title.isEmpty())
        update += "/Title " + pdfTextString(info.title) + '\n';
    if (!info.author.isEmpty())
        update += "/Author " + pdfTextString(info.author) + '\n';
    if (!info.creator.isEmpty())
        update += "/Creator " + pdfTextString(info.creator) + '\n';
    update += "/Producer " + pdfTextString(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())) + '\n';
    update += "/CreationDate (" + pdfDate(QDateTime::currentDateTime()) + ")\n>>\nendobj\n";
    const qsizetype tableOffset = pdf.size() + update.size();
    update += "xref\n" + number + " 1\n" + QByteArray::number(objectOffset).rightJustified(10, '0') + ' '
        + generation.rightJustified(5, '0') + " n \n";
    update += "trailer\n<<" + dictionary.trimmed().prepend(QLatin1Char(' ')).toLatin1() + " /Prev "
        + trailer.captured(2).toLatin1() + " >>\nstartxref\n" + QByteArray::number(tableOffset) + "\n%%EOF\n";
    return pdf + update;
}
