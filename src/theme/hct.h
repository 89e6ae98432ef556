#pragma once

#include <cstdint>

// A colour as CAM16 hue and chroma plus L* as "tone". Tone alone decides the contrast between
// two colours, which lets a theme choose colours by tone while a palette keeps hue and chroma.
//
// CAM16 is evaluated under fixed viewing conditions: sRGB on a D65 white, adapting luminance
// 200/π · Y(L* 50) (about 11.72 cd/m²), an L* 50 background, average surround, no discounting
// of the illuminant. Colours are 0xAARRGGBB; hue, chroma and tone ignore the alpha byte.
class Hct
{
public:
    static Hct fromArgb(uint32_t argb);

    // The sRGB colour with this hue and tone and the requested chroma; when sRGB cannot show that
    // chroma, the colour of this hue and tone with the highest chroma it can show. The result
    // reports the hue, chroma and tone of the 8-bit colour actually chosen, which rounding moves
    // slightly away from the request. Tone 0 and 100 are black and white whatever the chroma.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    uint32_t toArgb() const { return m_argb; }

private:
    Hct(uint32_t argb, double hue, double chroma, double tone)
        : m_argb(argb)
        , m_hue(hue)
        , m_chroma(chroma)
        , m_tone(tone)
    { }

    uint32_t m_argb;
    double m_hue;
    double m_chroma;
    double m_tone;
};
