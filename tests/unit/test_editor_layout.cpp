/*
 * Tests the functions that choose the editor's field widths and layout from the width available.
 * Each is a plain function of one width, so the tables hold function pointers and try values on
 * either side of a switch. A separate sweep checks that three fields and their gaps fit on one
 * line.
 */
#include "screens/editor/editor_layout.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase
{
    const char *rule;
    // Takes the width available to the fields and returns the width of one.
    qreal (*widthFor)(qreal);
    qreal available;
    qreal expected;
};

// Each rule on both sides of its threshold.
const WidthCase widthCases[] = {
    { "identity fields", EditorLayout::identityField, 799, 799 },
    { "identity fields", EditorLayout::identityField, 800, 277 },
    { "grid row parts", EditorLayout::fiveFieldsField, 799, 799 },
    { "grid row parts", EditorLayout::fiveFieldsField, 800, 260 },
    { "profile and equipment", EditorLayout::gridItem, 759, 759 },
    { "profile and equipment", EditorLayout::gridItem, 760, 375 },
    { "signatures", EditorLayout::signatureField, 699, 699 },
    { "signatures", EditorLayout::signatureField, 700, 14506.0 / 64 }, // 226.656, of 226.667
    { "section", EditorLayout::contentWidth, 1249, 1249 },
    { "section", EditorLayout::contentWidth, 1400, 1250 },
};

// Below its threshold a field takes the whole width; from there on, fields share the line. At 760
// the grid gives (760 - 10) / 2 = 375. The section works the other way: it follows the width until
// it is capped at 1250.
TEST(EditorLayoutTest, FieldWidthsSwitchAtTheirThresholds)
{
    for (const WidthCase &c : widthCases)
        EXPECT_DOUBLE_EQ(c.widthFor(c.available), c.expected) << c.rule << " at " << c.available;
}

// Three fields a line and their two gaps, added up as a flow adds them, never come to more
// than the width they share, at any width a section can have.
TEST(EditorLayoutTest, ThreeFieldsALineFitTheirWidth)
{
    // Starts where signatures begin to share a line and ends at the section's largest width.
    for (int width = 700; width <= 1250; ++width) {
        for (qreal (*rule)(qreal) : { EditorLayout::signatureField, EditorLayout::fiveFieldsField }) {
            const qreal field = rule(width);
            // One field per line, as grid row parts are below 800, so there is nothing to add up.
            if (field == width)
                continue;
            qreal offset = 0;
            qreal right = 0;
            for (int i = 0; i < 3; ++i) {
                right = offset + field;
                offset += field + 10;
            }
            EXPECT_LE(right, width) << width;
            // Rounding down may cost less than 1/64 per field. At 700 the exact share is 226.667
            // and the field is 226.656, so three fields and two gaps come to 699.969.
            EXPECT_GT(field, (width - 20) / 3.0 - 1.0 / 64) << width;
        }
    }
}

TEST(EditorLayoutTest, LayoutChoicesSwitchAtTheirThresholds)
{
    struct Case
    {
        const char *rule;
        bool (*decide)(qreal);
        qreal width;
        bool expected;
    };
    // Compact rows apply below their threshold, while the other two choices apply from theirs
    // upwards.
    const Case cases[] = {
        { "rail", EditorLayout::railFor, 899, false },
        { "rail", EditorLayout::railFor, 900, true },
        { "identity beside the photo", EditorLayout::identityWide, 799, false },
        { "identity beside the photo", EditorLayout::identityWide, 800, true },
        { "compact assessment rows", EditorLayout::compactRows, 759, true },
        { "compact assessment rows", EditorLayout::compactRows, 760, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.decide(c.width), c.expected) << c.rule << " at " << c.width;
}

} // namespace
