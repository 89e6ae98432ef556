/*
 * Normalises hue and chroma once, so a tone lookup is one Hct conversion; hue -30 becomes 330.
 */
#include "theme/tonal_palette.h"

#include "theme/hct.h"

#include <algorithm>
#include <cmath>

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0))
    , m_chroma(std::max(chroma, 0.0))
{ }

uint32_t TonalPalette::tone(int tone) const
{
    return Hct::from(m_hue, m_chroma, tone).toArgb();
}
