#include "report/pdf_document_theme.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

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

QImage decodeImage(const QByteArray &bytes, const char *what)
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
    return image;
}

// Scaled to fit inside `box` without distortion, centred.
void drawFitted(QPainter &painter, const QImage &image, const QRectF &box)
{
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(box.center());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
    // come out of PDF readers as a single ﬁ character.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferNoShaping));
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
        m_logo = decodeImage(*m_theme->logo(), "il logo");
    m_footerImage = decodeImage(m_theme->footerImage(), "l'immagine del piè di pagina");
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
        drawFitted(painter, m_logo, box);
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
    drawFitted(painter, m_footerImage,
        QRectF(left, top, ReportPage::contentWidth, m_footerHeight + ReportPage::marginBottom));
}

PageGroup documentPage(ThemePtr theme, std::function<BlockList()> build)
{
    return PageGroup { std::move(theme), std::move(build) };
}

PdfDocument::Laid PdfDocument::layout() const
{
    Laid laid;
    QList<BlockList> groups;
    std::optional<BodyFrame> body;
    for (const PageGroup &group : m_groups) {
        auto frame = std::make_shared<const PageFrame>(group.theme);
        // Every group of one report shares its theme, so one body frame serves them all.
        if (!body)
            body = frame->body();
        laid.frames.append(frame);
        groups.append(group.build());
    }
    if (body)
        laid.pages = flowPages(groups, *body);
    return laid;
}

void PdfDocument::paint(const Laid &laid, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("impossibile scrivere il documento PDF");
    // Layout is in points; a device of another resolution gets the same pages scaled.
    const qreal scale = device.logicalDpiX() / 72.0;
    const int pageCount = int(laid.pages.size());
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0 && !device.newPage())
            throw std::runtime_error("impossibile aggiungere una pagina al documento PDF");
        const LaidPage &page = laid.pages[i];
        const PageFrame &frame = *laid.frames[page.group];
        painter.save();
        painter.scale(scale, scale);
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
        paint(laid, writer);
    }
    return buffer.data();
}
