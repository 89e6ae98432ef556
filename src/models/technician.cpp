/*
 * A name made only of white space counts as missing.
 */
#include "models/technician.h"

#include "models/text_rules.h"

bool Technician::isComplete() const
{
    return !TextRules::trim(firstName).isEmpty() && !TextRules::trim(lastName).isEmpty();
}
