/*
 * Derives a full set of colour roles from one seed colour, and lists those roles by name for code
 * that walks them. tonalSpot() keeps only the seed's hue, builds palettes of fixed chroma from it
 * and picks a tone from one of them for each role, according to the light or dark mode. The role
 * table pairs each name with a member pointer, so a reader can fetch the value from whichever
 * scheme it holds.
 */
#include "theme/color_scheme.h"

#include "theme/hct.h"
#include "theme/tonal_palette.h"

#include <array>
#include <cmath>

namespace {

// The name comes from the member itself, so an entry cannot expose a role under another name.
// clang-format off
#define VELMORA_COLOR_ROLE(member) ColorRole { #member, &ColorScheme::member }
// clang-format on

constexpr std::array kColorRoles = {
    VELMORA_COLOR_ROLE(primary),
    VELMORA_COLOR_ROLE(onPrimary),
    VELMORA_COLOR_ROLE(primaryContainer),
    VELMORA_COLOR_ROLE(onPrimaryContainer),
    VELMORA_COLOR_ROLE(secondary),
    VELMORA_COLOR_ROLE(onSecondary),
    VELMORA_COLOR_ROLE(secondaryContainer),
    VELMORA_COLOR_ROLE(onSecondaryContainer),
    VELMORA_COLOR_ROLE(tertiary),
    VELMORA_COLOR_ROLE(onTertiary),
    VELMORA_COLOR_ROLE(tertiaryContainer),
    VELMORA_COLOR_ROLE(onTertiaryContainer),
    VELMORA_COLOR_ROLE(error),
    VELMORA_COLOR_ROLE(onError),
    VELMORA_COLOR_ROLE(errorContainer),
    VELMORA_COLOR_ROLE(onErrorContainer),
    VELMORA_COLOR_ROLE(background),
    VELMORA_COLOR_ROLE(onBackground),
    VELMORA_COLOR_ROLE(surface),
    VELMORA_COLOR_ROLE(onSurface),
    VELMORA_COLOR_ROLE(surfaceVariant),
    VELMORA_COLOR_ROLE(onSurfaceVariant),
    VELMORA_COLOR_ROLE(surfaceDim),
    VELMORA_COLOR_ROLE(surfaceBright),
    VELMORA_COLOR_ROLE(surfaceContainerLowest),
    VELMORA_COLOR_ROLE(surfaceContainerLow),
    VELMORA_COLOR_ROLE(surfaceContainer),
    VELMORA_COLOR_ROLE(surfaceContainerHigh),
    VELMORA_COLOR_ROLE(surfaceContainerHighest),
    VELMORA_COLOR_ROLE(inverseSurface),
    VELMORA_COLOR_ROLE(onInverseSurface),
    VELMORA_COLOR_ROLE(inversePrimary),
    VELMORA_COLOR_ROLE(outline),
    VELMORA_COLOR_ROLE(outlineVariant),
    VELMORA_COLOR_ROLE(shadow),
    VELMORA_COLOR_ROLE(scrim),
    VELMORA_COLOR_ROLE(surfaceTint),
};

#undef VELMORA_COLOR_ROLE

// A member added to ColorScheme but not listed above would never reach QML.
static_assert(kColorRoles.size() * sizeof(uint32_t) == sizeof(ColorScheme));

} // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const ColorRole> colorRoles()
{
    return kColorRoles;
}

// Seeds that differ only in chroma or tone give the same scheme.
ColorScheme ColorScheme::tonalSpot(uint32_t seedArgb, bool dark)
{
    const double hue = Hct::fromArgb(seedArgb).hue();
    const TonalPalette p(hue, 36.0);
    const TonalPalette s(hue, 16.0);
    // The remainder keeps the turned hue on the circle: 330 + 60 = 390 becomes 30.
    const TonalPalette t(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette n(hue, 6.0);
    const TonalPalette nv(hue, 8.0);
    // Error stays red whatever the seed, so that it never blends with the brand colours.
    const TonalPalette e(25.0, 84.0);

    // Each role as its light tone, then its dark tone.
    const auto tone = [dark](const TonalPalette &palette, int light, int darkTone) {
        return palette.tone(dark ? darkTone : light);
    };

    // A new role needs an assignment below as well as a table entry; the size check above covers
    // the table alone.
    ColorScheme c;
    // In the four accent groups, a colour and its "on" partner stay at least 60 tones apart: 40
    // against 100 in light, 80 against 20 in dark. Changing one tone means checking its partner in
    // both modes.
    c.primary = tone(p, 40, 80);
    c.onPrimary = tone(p, 100, 20);
    c.primaryContainer = tone(p, 90, 30);
    c.onPrimaryContainer = tone(p, 10, 90);
    c.secondary = tone(s, 40, 80);
    c.onSecondary = tone(s, 100, 20);
    c.secondaryContainer = tone(s, 90, 30);
    c.onSecondaryContainer = tone(s, 10, 90);
    c.tertiary = tone(t, 40, 80);
    c.onTertiary = tone(t, 100, 20);
    c.tertiaryContainer = tone(t, 90, 30);
    c.onTertiaryContainer = tone(t, 10, 90);
    c.error = tone(e, 40, 80);
    c.onError = tone(e, 100, 20);
    c.errorContainer = tone(e, 90, 30);
    c.onErrorContainer = tone(e, 10, 90);
    c.background = tone(n, 98, 6);
    c.onBackground = tone(n, 10, 90);
    c.surface = tone(n, 98, 6);
    c.onSurface = tone(n, 10, 90);
    c.surfaceVariant = tone(nv, 90, 30);
    c.onSurfaceVariant = tone(nv, 30, 80);
    c.surfaceDim = tone(n, 87, 6);
    c.surfaceBright = tone(n, 98, 24);
    // From lowest to highest the containers darken in light mode, 100 down to 90, and lighten in
    // dark mode, 4 up to 22, so the steps must keep their order in both columns.
    c.surfaceContainerLowest = tone(n, 100, 4);
    c.surfaceContainerLow = tone(n, 96, 10);
    c.surfaceContainer = tone(n, 94, 12);
    c.surfaceContainerHigh = tone(n, 92, 17);
    c.surfaceContainerHighest = tone(n, 90, 22);
    c.inverseSurface = tone(n, 20, 90);
    c.onInverseSurface = tone(n, 95, 20);
    // Primary's own two tones, swapped, to suit the inverted surface.
    c.inversePrimary = tone(p, 80, 40);
    c.outline = tone(nv, 50, 60);
    c.outlineVariant = tone(nv, 80, 30);
    // Tone 0 is black in either mode, so the light and dark choice is bypassed.
    c.shadow = n.tone(0);
    c.scrim = n.tone(0);
    // Copies a finished role, so it must stay after the assignment of primary.
    c.surfaceTint = c.primary;
    return c;
}
