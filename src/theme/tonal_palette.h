#pragma once

#include <cstdint>

// Colours of one hue and chroma from black (tone 0) to white (tone 100). Tones where sRGB cannot
// reach the chroma get the most chromatic colour it can show there, so a palette stays
// recognisably one colour near black and white.
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma);

    // Tones outside 0 to 100 are clamped.
    uint32_t tone(int tone) const;

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};
