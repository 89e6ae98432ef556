#pragma once

#include <QString>

class AthleteSheet;

// `value` trimmed, each run of characters that file systems reserve (and of white space)
// turned into one "_", outer underscores removed; `fallback` when nothing is left.
QString safeFilePart(const QString &value, const QString &fallback);

// Surname_FirstName_S<season>.pdf, the name proposed for a sheet's report.
QString pdfExportFileName(const AthleteSheet &sheet);
