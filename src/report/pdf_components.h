#pragma once

#include "report/pdf_document_theme.h"
#include "report/report_layout.h"

#include <QList>
#include <QString>
#include <utility>

// The building blocks every report page is made of.
namespace PdfComponents {

using Report::BlockList;
using Report::BlockPtr;
using LabelValue = std::pair<QString, QString>;

BlockPtr pageTitle(ThemePtr theme);
BlockPtr sectionBar(ThemePtr theme, QString title);
BlockPtr subTitle(ThemePtr theme, QString title);
BlockPtr textBox(ThemePtr theme, QString label, QString value);
// Label/value pairs two per row; an odd last pair leaves the right cell empty.
BlockPtr twoColumns(ThemePtr theme, QList<LabelValue> pairs);
// `rowNames` name each row for the coach when it cannot be placed ("l’elemento «3. …»");
// rows without a name are called by their number.
BlockPtr genericTable(
    ThemePtr theme, QStringList headers, QList<QStringList> rows, QStringList rowNames = {});
BlockPtr assessmentScaleLegend(ThemePtr theme);

// Layout primitives.
BlockPtr spacer(qreal height);
BlockPtr pageBreak();
// Members flow one after the other, each stretched to the full width and kept whole when
// it fits on a page; the group itself may continue on the next page between members.
BlockPtr verticalGroup(BlockList members);
// The block starts a page only together with the start of the block after it.
BlockPtr keepWithNext(BlockPtr inner);
BlockPtr centredText(ThemePtr theme, QString text, qreal pointSize, bool bold);

// The text of the scale legend.
QString assessmentScaleText();

} // namespace PdfComponents
