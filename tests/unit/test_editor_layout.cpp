#include "screens/editor/editor_layout.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase
{
    const char *rule;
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
    { "signatures", EditorLayout::signatureField, 700, 680.0 / 3 },
    { "section", EditorLayout::contentWidth, 1249, 1249 },
    { "section", EditorLayout::contentWidth, 1400, 1250 },
};

TEST(EditorLayoutTest, FieldWidthsSwitchAtTheirThresholds)
{
    for (const WidthCase &c : widthCases)
        EXPECT_DOUBLE_EQ(c.widthFor(c.available), c.expected) << c.rule << " at " << c.available;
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
