/*
 * Gets the input line height by rounding the font's line spacing up.
 */
#include "screens/editor/editor_layout.h"

#include "theme/theme.h"

#include <QFontMetricsF>
#include <cmath>

qreal EditorLayout::inputLineHeight() const
{
    return std::ceil(QFontMetricsF(Theme::instance().bodyLarge()).lineSpacing());
}
