/*
 * Builds a PDF file name from a sheet's surname, first name and season, cleaning each part
 * separately so that an empty one gets its own placeholder and the name keeps its shape.
 */
#include "report/pdf_file_name.h"

#include "models/athlete_sheet.h"

#include <QRegularExpression>

QString safeFilePart(const QString &value, const QString &fallback)
{
    static const QRegularExpression reserved(
        QStringLiteral(R"([\\/:*?"<>|\s]+)"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression outerUnderscores(QStringLiteral("^_+|_+$"));
    QString part = value.trimmed();
    part.replace(reserved, QStringLiteral("_"));
    part.remove(outerUnderscores);
    return part.isEmpty() ? fallback : part;
}

QString pdfExportFileName(const AthleteSheet &sheet)
{
    // The name adds its own "_S", so "S 2025" must lose its prefix or it would come out as
    // "_SS_2025".
    static const QRegularExpression seasonPrefix(
        QStringLiteral(R"(^[sS]\s*)"), QRegularExpression::UseUnicodePropertiesOption);
    QString season = sheet.text(u"stagione");
    const QRegularExpressionMatch prefix = seasonPrefix.match(season);
    if (prefix.hasMatch())
        season.remove(prefix.capturedStart(), prefix.capturedLength());
    return safeFilePart(sheet.text(u"cognome"), QStringLiteral("Cognome")) + QLatin1Char('_')
        + safeFilePart(sheet.text(u"nome"), QStringLiteral("Nome")) + QStringLiteral("_S")
        + safeFilePart(season, QStringLiteral("xxxx")) + QStringLiteral(".pdf");
}
