#pragma once

#include <cstdint>
#include <span>

// The colour roles of one Material 3 theme, each a 0xAARRGGBB colour.
struct ColorScheme
{
    uint32_t primary = 0;
    uint32_t onPrimary = 0;
    uint32_t primaryContainer = 0;
    uint32_t onPrimaryContainer = 0;
    uint32_t secondary = 0;
    uint32_t onSecondary = 0;
    uint32_t secondaryContainer = 0;
    uint32_t onSecondaryContainer = 0;
    uint32_t tertiary = 0;
    uint32_t onTertiary = 0;
    uint32_t tertiaryContainer = 0;
    uint32_t onTertiaryContainer = 0;
    uint32_t error = 0;
    uint32_t onError = 0;
    uint32_t errorContainer = 0;
    uint32_t onErrorContainer = 0;
    uint32_t background = 0;
    uint32_t onBackground = 0;
    uint32_t surface = 0;
    uint32_t onSurface = 0;
    uint32_t surfaceVariant = 0;
    uint32_t onSurfaceVariant = 0;
    uint32_t surfaceDim = 0;
    uint32_t surfaceBright = 0;
    uint32_t surfaceContainerLowest = 0;
    uint32_t surfaceContainerLow = 0;
    uint32_t surfaceContainer = 0;
    uint32_t surfaceContainerHigh = 0;
    uint32_t surfaceContainerHighest = 0;
    uint32_t inverseSurface = 0;
    uint32_t onInverseSurface = 0;
    uint32_t inversePrimary = 0;
    uint32_t outline = 0;
    uint32_t outlineVariant = 0;
    uint32_t shadow = 0;
    uint32_t scrim = 0;
    uint32_t surfaceTint = 0;

    // Material's "tonal spot" scheme: muted palettes around the hue of the seed, whatever its
    // chroma, so that any brand colour gives a calm theme with the usual contrast between roles.
    static ColorScheme tonalSpot(uint32_t seedArgb, bool dark);

    bool operator==(const ColorScheme &) const = default;
};

struct ColorRole
{
    const char *name; // the member's name, e.g. "onPrimaryContainer"
    uint32_t ColorScheme::*member;
};

// Every member of ColorScheme, in declaration order.
std::span<const ColorRole> colorRoles();
