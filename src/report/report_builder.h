#pragma once

#include <QByteArray>
#include <optional>

class AthleteSheet;
class PdfDocument;
struct DocumentInfo;

// The report's title (the athlete and the sheet's date), author (the technician who wrote
// the sheet) and creator.
DocumentInfo reportInfo(const AthleteSheet &sheet);

// Builds the report of one sheet, as it is in memory, into PDF bytes.
class ReportBuilder
{
public:
    // Throws with a message for the user when an asset, a font or the logo cannot be used
    // or when some content is too tall for a page.
    QByteArray build(const AthleteSheet &sheet, const std::optional<QByteArray> &logo) const;

    // The same report assembled but not yet written, for painting onto other devices.
    PdfDocument document(const AthleteSheet &sheet, const std::optional<QByteArray> &logo) const;
};
