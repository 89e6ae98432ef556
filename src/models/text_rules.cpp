#include "models/text_rules.h"

namespace TextRules {

QString trim(const QString &text)
{
    // QChar::isSpace covers the Unicode White_Space set, U+00A0 and U+0085 included.
    return text.trimmed();
}

QString normalize(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace TextRules
