#pragma once

#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "report/pdf_document_theme.h"

#include <span>

class AthleteSheet;

// The objective indicators of area 3.
Report::BlockPtr metricsTable(ThemePtr theme, const AthleteSheet &sheet);

// One assessment area: item table, radar and the blocks that follow it.
void add(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet,
    const SheetVocabulary::SectionDefinition &section, std::span<const AssessmentDefinition> items,
    Report::BlockList extras);

// Areas 2, 3 and 4, each from the page where the one before ended when its opening fits
// there, from a fresh page otherwise.
void addAssessmentPages(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet);
