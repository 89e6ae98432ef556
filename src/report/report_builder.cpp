/*
 * Turns a sheet into a report: it loads the footer image and fonts from the embedded resources,
 * builds one theme from them and the sheet's texts, and lets each section add its pages. Saving to
 * bytes starts from the same assembled document that other callers can lay out and paint
 * themselves.
 */
#include "report/report_builder.h"

#include "models/athlete_sheet.h"
#include "report/pdf_assessment_page.h"
#include "report/pdf_document_theme.h"
#include "report/pdf_profile_page.h"
#include "report/pdf_work_plan_page.h"

#include <QFile>

namespace {

QByteArray resourceBytes(const QString &path, const char *what)
{
    QFile file(path);
    // `what` opens the message shown to the user, so it must be an Italian noun phrase with its
    // article: "il font Noto Sans" gives "il font Noto Sans non è disponibile".
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string(what) + " non è disponibile");
    return file.readAll();
}

} // namespace

DocumentInfo reportInfo(const AthleteSheet &sheet)
{
    // The date as the editor shows it; a text that is not a date is kept as it is.
    const QString stored = sheet.text(u"dataScheda");
    const std::optional<LocalDateTime> date = LocalDateTime::parse(stored);
    const QString dateText = date ? date->date().toString(QStringLiteral("dd/MM/yyyy")) : stored.trimmed();
    // A blank date leaves the athlete's name alone, without a dangling dash. For 5 March 2024 the
    // title ends in " – 05/03/2024".
    return DocumentInfo { dateText.isEmpty() ? sheet.displayName()
                                             : sheet.displayName() + QStringLiteral(" – ") + dateText,
        sheet.authorName(), QStringLiteral("Velmora") };
}

PdfDocument ReportBuilder::document(const AthleteSheet &sheet, const std::optional<QByteArray> &logo) const
{
    QByteArray footerImage = resourceBytes(
        QStringLiteral(":/qt/qml/Velmora/assets/icons/image.png"), "l'immagine del piè di pagina");
    const QByteArray regular
        = resourceBytes(QStringLiteral(":/fonts/NotoSans-Regular.ttf"), "il font Noto Sans");
    const QByteArray bold
        = resourceBytes(QStringLiteral(":/fonts/NotoSans-Bold.ttf"), "il font Noto Sans Bold");
    // All resources are loaded by now, so a missing one throws before any page is added.
    auto theme = std::make_shared<const PdfDocumentTheme>(regular, bold, std::move(footerImage), logo,
        sheet.text(u"stagione"), sheet.text(u"dataScheda"), sheet.text(u"footerNote"));

    PdfDocument document;
    document.setInfo(reportInfo(sheet));
    // The calls set the order of the sections in the report.
    addProfilePage(document, theme, sheet);
    addAssessmentPages(document, theme, sheet);
    addWorkPlanPage(document, theme, sheet);
    return document;
}

QByteArray ReportBuilder::build(const AthleteSheet &sheet, const std::optional<QByteArray> &logo) const
{
    return document(sheet, logo).save();
}
