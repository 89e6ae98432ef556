#pragma once

#include "report/pdf_document_theme.h"

#include <QString>
#include <QStringList>

class AthleteSheet;

// The labels of the ticked options, in the options' order, joined with ", ". Each option
// is "key:label".
QString checked(const AthleteSheet &sheet, const QStringList &options);

// Report title and section 1: identity, sports profile, equipment, preliminary notes.
void addProfilePage(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet);
