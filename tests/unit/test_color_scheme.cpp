/*
 * Checks the colour code from the bottom up: conversion between sRGB and hue, chroma and tone,
 * then palettes that fix hue and chroma and vary the tone, then the scheme that gives each role a
 * palette tone. Expected values come from reference tables, from formulas written out again here,
 * or from properties such as a colour surviving the round trip. The scheme test builds its
 * expectations with TonalPalette, so a fault in the palettes should be looked for in their own
 * tests first. Colours are 32-bit ARGB with full alpha throughout.
 */
#include "theme/color_scheme.h"
#include "theme/hct.h"
#include "theme/tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Text form used in comparisons and messages, so that a failure shows #FF6750A4 and not a decimal
// number. It needs nine characters and the terminator, which fit in the twelve.
std::string hex(uint32_t argb)
{
    char text[12];
    std::snprintf(text, sizeof text, "#%08X", argb);
    return text;
}

// Shift 16 is red, 8 green and 0 blue. The shift binds tighter than the mask, so the wanted byte
// is moved down first and then cut out.
uint32_t channel(uint32_t argb, int shift)
{
    return argb >> shift & 0xFFu;
}

// L* of an 8-bit sRGB colour straight from the sRGB and CIELAB formulas, independent of Hct.
double lstarOf(uint32_t argb)
{
    // Undoes the sRGB transfer curve: a straight line for the darkest levels, a power curve above.
    const auto linear = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // Relative luminance. The three weights add up to 1, so white gives 1 and, below, 116 - 16 =
    // 100.
    const double y = 0.2126 * linear(channel(argb, 16)) + 0.7152 * linear(channel(argb, 8))
        + 0.0722 * linear(channel(argb, 0));
    // The cube root and the straight line meet at y = 216/24389, where both give 8: 116 * 6/29 -
    // 16 and 216/27.
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

double hueDistance(double a, double b)
{
    // Shortest way round the circle: 350 and 10 differ by 340, whose remainder is -20, so the
    // distance is 20. The result lies between 0 and 180.
    return std::abs(std::remainder(a - b, 360.0));
}

// True when a channel is at its lowest or highest level, which puts the colour on the surface of
// the RGB cube. The most chromatic colour of a hue and tone has to lie there, as an inner one
// could still gain chroma.
bool onCubeFace(uint32_t argb)
{
    for (const int shift : { 16, 8, 0 }) {
        if (channel(argb, shift) == 0 || channel(argb, shift) == 255)
            return true;
    }
    return false;
}

// Every 15th level of each channel (0 and 255 included), plus every grey.
std::vector<uint32_t> srgbSample()
{
    // 18 levels per channel make 5832 colours; the 256 greys bring the list to 6088. The 18 greys
    // that are in both parts appear twice, which does no harm.
    std::vector<uint32_t> colours;
    for (uint32_t r = 0; r <= 255; r += 15)
        for (uint32_t g = 0; g <= 255; g += 15)
            for (uint32_t b = 0; b <= 255; b += 15)
                colours.push_back(0xFF000000u | r << 16 | g << 8 | b);
    for (uint32_t v = 0; v <= 255; ++v)
        colours.push_back(0xFF000000u | v << 16 | v << 8 | v);
    return colours;
}

TEST(Hct, MatchesPublishedCam16Values)
{
    struct Case
    {
        uint32_t argb;
        double hue;
        double chroma;
        double tone;
    };
    // White has a chroma of 2.869 here, not 0: CAM16's own neutral is not quite the sRGB grey
    // axis. The zero-chroma cases further down depend on this difference.
    const Case cases[] = {
        { 0xFFFF0000u, 27.408, 113.357, 53.233 },
        { 0xFF00FF00u, 142.139, 108.410, 87.737 },
        { 0xFF0000FFu, 282.788, 87.230, 32.302 },
        { kWhite, 209.492, 2.869, 100.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.argb));
        const Hct hct = Hct::fromArgb(c.argb);
        EXPECT_NEAR(hct.hue(), c.hue, 2e-3);
        EXPECT_NEAR(hct.chroma(), c.chroma, 2e-3);
        EXPECT_NEAR(hct.tone(), c.tone, 2e-3);
    }
    // The hue of black is left out, because it means nothing at chroma 0.
    const Hct black = Hct::fromArgb(kBlack);
    EXPECT_DOUBLE_EQ(black.chroma(), 0.0);
    EXPECT_DOUBLE_EQ(black.tone(), 0.0);
}

// The comparison is exact: solver and rounding together must land on the very same 8-bit levels,
// for greys and for colours on the cube's surface as well.
TEST(Hct, SolvingAColoursOwnHueChromaAndToneGivesItBack)
{
    std::vector<std::string> mismatches;
    for (const uint32_t argb : srgbSample()) {
        const Hct hct = Hct::fromArgb(argb);
        const uint32_t back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
        if (back != argb)
            mismatches.push_back(hex(argb) + " -> " + hex(back));
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list. Collecting first gives one failure with a count instead of thousands.
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " colours changed, first " << mismatches.front();
}

TEST(Hct, ToneIsLstarOfTheColour)
{
    // The narrow tolerance means that tone() has to be the unrounded L* of the colour. ASSERT ends
    // the test at the first mismatch.
    for (const uint32_t argb : srgbSample())
        ASSERT_NEAR(Hct::fromArgb(argb).tone(), lstarOf(argb), 1e-9) << hex(argb);
}

TEST(Hct, ExtremeTonesAndZeroChroma)
{
    struct Case
    {
        double hue;
        double chroma;
        double tone;
        uint32_t expected;
    };
    // A tone of 0 or less is black and one of 100 or more is white, whatever hue and chroma ask
    // for. In the last row tone 50 falls between two greys; 0x77 is the nearest, with an L* of
    // about 50.03.
    const Case cases[] = {
        { 0.0, 0.0, 0.0, kBlack },
        { 283.0, 150.0, 0.0, kBlack },
        { 30.0, 80.0, -5.0, kBlack },
        { 30.0, 80.0, 100.0, kWhite },
        { 210.0, 0.0, 100.0, kWhite },
        { 120.0, 40.0, 130.0, kWhite },
        { 123.0, 0.0, 50.0, 0xFF777777u },
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(Hct::from(c.hue, c.chroma, c.tone).toArgb()), hex(c.expected))
            << "hue " << c.hue << " chroma " << c.chroma << " tone " << c.tone;

    // Chroma 0 means the sRGB grey, not CAM16's neutral (which is slightly warm).
    for (double tone = 1.0; tone < 100.0; tone += 7.0) {
        // The hue of 200 must leave no trace when the chroma is 0.
        const uint32_t grey = Hct::from(200.0, 0.0, tone).toArgb();
        EXPECT_TRUE(channel(grey, 16) == channel(grey, 8) && channel(grey, 8) == channel(grey, 0))
            << hex(grey);
        // The 8-bit greys do not hit a given tone exactly, hence half a unit of tolerance.
        EXPECT_NEAR(lstarOf(grey), tone, 0.5) << hex(grey);
    }
}

// A chroma of 200 is more than sRGB can show, so the solver must give up chroma while keeping hue
// and tone. The first part knows the exact answers; the second checks properties over a grid of
// hues and tones.
TEST(Hct, UnreachableChromaGivesTheMostChromaticColourOfThatHueAndTone)
{
    // Along the cube's edges from each primary to its neighbouring secondaries every colour is the
    // most chromatic of its hue and tone, the corners included.
    const std::pair<int, int> fullAndEmpty[]
        = { { 16, 0 }, { 16, 8 }, { 8, 16 }, { 8, 0 }, { 0, 16 }, { 0, 8 } };
    for (const auto &[full, empty] : fullAndEmpty) {
        // The three shifts add up to 24, so this is the one left over: for full 16 and empty 0 it
        // is 8, green, and the edge runs from red to yellow.
        const int varying = 24 - full - empty;
        for (uint32_t level = 0; level <= 255; level += 15) {
            // The empty channel is simply not set and stays 0. With red full, green varying and
            // level 15 this gives 0xFFFF0F00; level 0 is the primary and level 255 the secondary.
            const uint32_t edge = 0xFF000000u | 255u << full | level << varying;
            const Hct hct = Hct::fromArgb(edge);
            EXPECT_EQ(hex(Hct::from(hct.hue(), 200.0, hct.tone()).toArgb()), hex(edge));
        }
    }

    for (int hue = 0; hue < 360; hue += 15) {
        for (int tone = 20; tone <= 80; tone += 10) {
            const Hct hct = Hct::from(hue, 200.0, tone);
            SCOPED_TRACE(
                "hue " + std::to_string(hue) + " tone " + std::to_string(tone) + " " + hex(hct.toArgb()));
            EXPECT_TRUE(onCubeFace(hct.toArgb()));
            // chroma() has to report what the returned colour really has, not the 200 that was
            // asked for.
            EXPECT_LT(hct.chroma(), 200.0);
            EXPECT_NEAR(hct.tone(), tone, 0.5);
            // Rounding to 8 bits shifts the hue a little, so it is compared with a tolerance and
            // across the 0/360 seam.
            EXPECT_LT(hueDistance(hct.hue(), hue), 2.0);
        }
    }
}

// Above L* 98.8 CAM16's neutral is itself outside sRGB: there a hue meets sRGB in a short run of
// chroma, or not at all.
TEST(Hct, NearWhiteTakesTheReachableChromaClosestToTheRequest)
{
    // Same hue and tone, with one request near the grey and one far beyond reach, so the two must
    // end at different chromas.
    const Hct faint = Hct::from(200.0, 1.0, 99.0);
    const Hct strong = Hct::from(200.0, 30.0, 99.0);
    EXPECT_LT(faint.chroma(), 2.0) << hex(faint.toArgb());
    EXPECT_GT(strong.chroma(), 8.0) << hex(strong.toArgb());
    // The hue is checked for the strong colour alone; with as little chroma as the faint one has,
    // a single 8-bit step can turn the hue a long way.
    EXPECT_LT(hueDistance(strong.hue(), 200.0), 2.0) << hex(strong.toArgb());
    EXPECT_NEAR(faint.tone(), 99.0, 0.5);
    EXPECT_NEAR(strong.tone(), 99.0, 0.5);

    // No reddish colour is that light: the grey of that tone rather than some other tint.
    EXPECT_EQ(hex(Hct::from(25.0, 84.0, 99.0).toArgb()), hex(Hct::from(25.0, 0.0, 99.0).toArgb()));
}

// A palette with its expected colours as pairs of tone and ARGB value; a case lists just the tones
// for which it has a reference.
struct PaletteCase
{
    const char *name;
    TonalPalette palette;
    std::vector<std::pair<int, uint32_t>> tones;
};

// Values from Material Color Utilities' own tests and Material 3's baseline error colours. Most
// of them lie beyond what sRGB can show at the palette's chroma, so they check the clamping too.
TEST(TonalPalette, MatchesMaterialReferenceTones)
{
    const Hct blue = Hct::fromArgb(0xFF0000FFu);
    // Only the hue is taken from this colour. The chromas are set per palette below, and 48 at
    // tone 40 leads back to #6750A4 itself.
    const double baseline = Hct::fromArgb(0xFF6750A4u).hue();
    const PaletteCase cases[] = {
        { "blue", TonalPalette(blue.hue(), blue.chroma()),
            { { 100, 0xFFFFFFFF }, { 95, 0xFFF1EFFF }, { 90, 0xFFE0E0FF }, { 80, 0xFFBEC2FF },
                { 70, 0xFF9DA3FF }, { 60, 0xFF7C84FF }, { 50, 0xFF5A64FF }, { 40, 0xFF343DFF },
                { 30, 0xFF0000EF }, { 20, 0xFF0001AC }, { 10, 0xFF00006E }, { 0, 0xFF000000 } } },
        { "error", TonalPalette(25.0, 84.0),
            { { 10, 0xFF410002 }, { 20, 0xFF690005 }, { 30, 0xFF93000A }, { 40, 0xFFBA1A1A },
                { 80, 0xFFFFB4AB }, { 90, 0xFFFFDAD6 }, { 100, 0xFFFFFFFF } } },
        { "baseline primary", TonalPalette(baseline, 48.0), { { 40, 0xFF6750A4 }, { 80, 0xFFCFBCFF } } },
        { "baseline secondary", TonalPalette(baseline, 16.0), { { 40, 0xFF625B71 }, { 80, 0xFFCBC2DB } } },
        { "baseline tertiary", TonalPalette(baseline + 60.0, 24.0),
            { { 40, 0xFF7E5260 }, { 80, 0xFFEFB8C8 } } },
        { "baseline neutral", TonalPalette(baseline, 4.0), { { 10, 0xFF1C1B1E }, { 90, 0xFFE6E1E6 } } },
    };
    for (const PaletteCase &c : cases) {
        for (const auto &[tone, expected] : c.tones)
            EXPECT_EQ(hex(c.palette.tone(tone)), hex(expected)) << c.name << " tone " << tone;
    }
}

// The published Material 3 baseline palette, #6750A4 at chroma 48. It was produced by an earlier,
// approximate solver: tones 10, 30, 80 and 90 are one 8-bit step from the exact colour (the
// current library gives #CFBCFF for tone 80, as above), so each channel may differ by one.
TEST(TonalPalette, MatchesPublishedBaselineToWithinOneStep)
{
    const TonalPalette primary(Hct::fromArgb(0xFF6750A4u).hue(), 48.0);
    const std::pair<int, uint32_t> published[] = {
        { 10, 0xFF21005D },
        { 20, 0xFF381E72 },
        { 30, 0xFF4F378B },
        { 40, 0xFF6750A4 },
        { 80, 0xFFD0BCFF },
        { 90, 0xFFEADDFF },
        { 100, 0xFFFFFFFF },
    };
    for (const auto &[tone, expected] : published) {
        const uint32_t actual = primary.tone(tone);
        for (const int shift : { 16, 8, 0 }) {
            // channel() returns an unsigned value, so both are converted before subtracting: 0xCF
            // - 0xD0 must give -1 and not wrap to a huge number.
            const int difference = int(channel(actual, shift)) - int(channel(expected, shift));
            EXPECT_LE(std::abs(difference), 1)
                << "tone " << tone << ": " << hex(actual) << " vs " << hex(expected);
        }
    }
    // The loop would accept a step of difference here too, but the published values for tones 20
    // and 40 are exact and have to be met.
    EXPECT_EQ(hex(primary.tone(20)), hex(0xFF381E72));
    EXPECT_EQ(hex(primary.tone(40)), hex(0xFF6750A4));
}

// Hues are brought into one turn, so -60 and 660 both mean 300. Tones outside 0 to 100 end at
// black or white, and a negative chroma gives the grey of chroma 0.
TEST(TonalPalette, NormalisesHueChromaAndTone)
{
    const TonalPalette palette(-60.0, 30.0);
    EXPECT_DOUBLE_EQ(palette.hue(), 300.0);
    EXPECT_DOUBLE_EQ(palette.chroma(), 30.0);
    EXPECT_EQ(palette.tone(50), TonalPalette(300.0, 30.0).tone(50));
    EXPECT_EQ(palette.tone(50), TonalPalette(660.0, 30.0).tone(50));
    EXPECT_EQ(hex(palette.tone(-10)), hex(kBlack));
    EXPECT_EQ(hex(palette.tone(140)), hex(kWhite));
    EXPECT_EQ(hex(TonalPalette(10.0, -3.0).tone(50)), hex(0xFF777777u));
}

// The palettes a role can draw from. The last test turns each into a hue and a chroma, so a new
// entry needs a case there.
enum class Source { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// Expected palette and tones of one role. The name is the link to the role list of the scheme and
// must be spelled the same.
struct RoleTones
{
    const char *name;
    Source source;
    int light;
    int dark;
};

// Rows are found by name, so their order is free. The two tones of a role often swap dark for
// light: primary is 40 in light and 80 in dark, and inversePrimary the reverse.
constexpr RoleTones kTonalSpotRoles[] = {
    { "primary", Source::Primary, 40, 80 },
    { "onPrimary", Source::Primary, 100, 20 },
    { "primaryContainer", Source::Primary, 90, 30 },
    { "onPrimaryContainer", Source::Primary, 10, 90 },
    { "secondary", Source::Secondary, 40, 80 },
    { "onSecondary", Source::Secondary, 100, 20 },
    { "secondaryContainer", Source::Secondary, 90, 30 },
    { "onSecondaryContainer", Source::Secondary, 10, 90 },
    { "tertiary", Source::Tertiary, 40, 80 },
    { "onTertiary", Source::Tertiary, 100, 20 },
    { "tertiaryContainer", Source::Tertiary, 90, 30 },
    { "onTertiaryContainer", Source::Tertiary, 10, 90 },
    { "error", Source::Error, 40, 80 },
    { "onError", Source::Error, 100, 20 },
    { "errorContainer", Source::Error, 90, 30 },
    { "onErrorContainer", Source::Error, 10, 90 },
    { "background", Source::Neutral, 98, 6 },
    { "onBackground", Source::Neutral, 10, 90 },
    { "surface", Source::Neutral, 98, 6 },
    { "onSurface", Source::Neutral, 10, 90 },
    { "surfaceVariant", Source::NeutralVariant, 90, 30 },
    { "onSurfaceVariant", Source::NeutralVariant, 30, 80 },
    { "surfaceDim", Source::Neutral, 87, 6 },
    { "surfaceBright", Source::Neutral, 98, 24 },
    { "surfaceContainerLowest", Source::Neutral, 100, 4 },
    { "surfaceContainerLow", Source::Neutral, 96, 10 },
    { "surfaceContainer", Source::Neutral, 94, 12 },
    { "surfaceContainerHigh", Source::Neutral, 92, 17 },
    { "surfaceContainerHighest", Source::Neutral, 90, 22 },
    { "inverseSurface", Source::Neutral, 20, 90 },
    { "onInverseSurface", Source::Neutral, 95, 20 },
    { "inversePrimary", Source::Primary, 80, 40 },
    { "outline", Source::NeutralVariant, 50, 60 },
    { "outlineVariant", Source::NeutralVariant, 80, 30 },
    { "shadow", Source::Neutral, 0, 0 },
    { "scrim", Source::Neutral, 0, 0 },
    { "surfaceTint", Source::Primary, 40, 80 },
};

// Compares the role list with the table first, then builds light and dark schemes for three seeds
// and checks each role's colour against a palette made here from the seed's hue.
TEST(ColorScheme, TonalSpotGivesEveryRoleItsPaletteTone)
{
    std::set<std::string> listed;
    // insert() reports false in second when the name is already in the set.
    for (const ColorRole &role : colorRoles())
        EXPECT_TRUE(listed.insert(role.name).second) << role.name << " is listed twice";
    // With no name listed twice, equal counts and the lookup by name below, the two lists must
    // cover the same roles: neither can have one that the other lacks.
    ASSERT_EQ(listed.size(), std::size(kTonalSpotRoles));

    // A dark navy, a saturated red and a yellow whose light tones sRGB cannot reach at full chroma.
    for (const uint32_t seed : { 0xFF17365Du, 0xFFB3261Eu, 0xFFFFD600u }) {
        // Of the seed just the hue enters the expectation; its own chroma and tone have no
        // influence, since every chroma below is a fixed number.
        const double hue = Hct::fromArgb(seed).hue();
        const auto palette = [hue](Source source) {
            switch (source) {
            case Source::Primary:
                return TonalPalette(hue, 36.0);
            case Source::Secondary:
                return TonalPalette(hue, 16.0);
            // The sum may pass 360; TonalPalette brings it back into one turn.
            case Source::Tertiary:
                return TonalPalette(hue + 60.0, 24.0);
            case Source::Neutral:
                return TonalPalette(hue, 6.0);
            case Source::NeutralVariant:
                return TonalPalette(hue, 8.0);
            case Source::Error:
                // Leaves the switch for the return after it, which also gives the function a
                // result on every path. The error palette is the same for all seeds.
                break;
            }
            return TonalPalette(25.0, 84.0);
        };
        for (const bool dark : { false, true }) {
            const ColorScheme scheme = ColorScheme::tonalSpot(seed, dark);
            for (const ColorRole &role : colorRoles()) {
                SCOPED_TRACE(hex(seed) + (dark ? " dark " : " light ") + role.name);
                const auto row = std::ranges::find_if(kTonalSpotRoles,
                    [&role](const RoleTones &r) { return std::string(r.name) == role.name; });
                // Stops before row is dereferenced when a role has no entry in the table.
                ASSERT_NE(row, std::end(kTonalSpotRoles));
                const int tone = dark ? row->dark : row->light;
                // role.member is a pointer to a member of ColorScheme, so one loop can read all
                // the colours without naming them.
                const uint32_t colour = scheme.*role.member;
                EXPECT_EQ(hex(colour), hex(palette(row->source).tone(tone)));
                // Checks the tone once more from the colour itself, without the palette. The half
                // unit covers rounding to 8 bits.
                EXPECT_NEAR(Hct::fromArgb(colour).tone(), tone, 0.5);
            }
        }
    }
}

} // namespace
