#pragma once

#include <QString>

// Text rules shared by display names, athlete keys and backup merge keys.
namespace TextRules {

// Removes Unicode white space (no-break space included) at both ends.
QString trim(const QString &text);

// Trims, then applies full Unicode lower-casing.
QString normalize(const QString &text);

} // namespace TextRules
