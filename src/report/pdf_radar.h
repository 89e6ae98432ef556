#pragma once

#include "report/pdf_document_theme.h"
#include "report/report_layout.h"

#include <QList>
#include <QSizeF>

class QPainter;

// The radar profile of one assessment area: one axis per item, scores 0 to 5.
namespace PdfRadar {
inline constexpr qreal side = 190;
inline constexpr qreal radiusFactor = 0.34;
inline constexpr qreal labelOffset = 15;
} // namespace PdfRadar

// Rings, spokes and the score outline over a canvas of `size`, origin at its top-left corner.
void paintRadar(QPainter &painter, QSizeF size, const QList<int> &scores);

// A square block with the vector drawing, the axis numbers and the ring values; centred
// when its parent stretches it.
Report::BlockPtr pdfRadar(ThemePtr theme, QList<int> scores);
