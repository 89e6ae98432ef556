#pragma once

#include "report/pdf_document_theme.h"

class AthleteSheet;

// Section 5: priorities, SMART objectives, verification log, final notes and signatures.
void addWorkPlanPage(PdfDocument &document, ThemePtr theme, const AthleteSheet &sheet);
