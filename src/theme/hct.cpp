#include "theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 operator*(const Mat3 &m, const Vec3 &v)
{
    return { m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
        m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2], m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2] };
}

Mat3 inverse(const Mat3 &m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return { {
        { (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det },
        { (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det },
        { (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det },
    } };
}

// Linear sRGB (0 to 1) to XYZ with Y of the white = 100. Its second row is the luminance of
// each primary, so tone is exact for any 8-bit colour.
constexpr Mat3 kXyzFromLinearRgb = { {
    { 41.233895, 35.762064, 18.051042 },
    { 21.26, 71.52, 7.22 },
    { 1.932141, 11.916382, 95.034478 },
} };

// CAM16's cone space.
constexpr Mat3 kConeFromXyz = { {
    { 0.401288, 0.650173, -0.051461 },
    { -0.250268, 1.204414, 0.045854 },
    { -0.002079, 0.048952, 0.953127 },
} };

constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

// Relative luminance (0 to 1) to L*.
double lstarFromY(double y)
{
    return y > kLabEpsilon ? 116.0 * std::cbrt(y) - 16.0 : kLabKappa * y;
}

// L* to relative luminance (0 to 1).
double yFromLstar(double lstar)
{
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return ft3 > kLabEpsilon ? ft3 : lstar / kLabKappa;
}

double linearized(uint32_t channel)
{
    const double v = channel / 255.0;
    return v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint32_t delinearized(double linear)
{
    const double l = std::clamp(linear, 0.0, 1.0);
    const double v = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return static_cast<uint32_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

uint32_t argbFromLinearRgb(const Vec3 &rgb)
{
    return 0xFF000000u | delinearized(rgb[0]) << 16 | delinearized(rgb[1]) << 8 | delinearized(rgb[2]);
}

Vec3 linearRgbFromArgb(uint32_t argb)
{
    return { linearized(argb >> 16 & 0xFF), linearized(argb >> 8 & 0xFF), linearized(argb & 0xFF) };
}

double sanitizedDegrees(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

struct ViewingConditions
{
    Mat3 linearRgbFromXyz;
    Mat3 xyzFromCone;
    Vec3 rgbD; // degree of adaptation folded into one gain per cone
    double fl;
    double n;
    double nbb;
    double ncb;
    double c;
    double nc;
    double z;
    double aw;
    double chromaFactor; // (1.64 - 0.29^n)^0.73, the factor of C set by the background alone
};

// Post-adaptation compression of one adapted cone signal. The usual +0.1 offset is left out of
// every response, and the matching 0.305 out of the achromatic signal, which changes nothing.
double compressed(double cone, double fl)
{
    const double f = std::pow(fl * std::abs(cone) / 100.0, 0.42);
    return std::copysign(400.0 * f / (f + 27.13), cone);
}

// Inverse of compressed(); responses at or past the ±400 asymptote have no cone signal.
std::optional<double> decompressed(double response, double fl)
{
    const double r = std::abs(response);
    if (!(r < 400.0))
        return std::nullopt;
    return std::copysign(100.0 / fl * std::pow(27.13 * r / (400.0 - r), 1.0 / 0.42), response);
}

ViewingConditions makeViewingConditions()
{
    ViewingConditions vc {};
    vc.linearRgbFromXyz = inverse(kXyzFromLinearRgb);
    vc.xyzFromCone = inverse(kConeFromXyz);

    // Lighting of a typical room relative to the screen's white: a mid-grey (L* 50) surround at
    // 200/π · Y(50) cd/m², which is how the Material colour system calibrates tone to contrast.
    const Vec3 white = kXyzFromLinearRgb * Vec3 { 1.0, 1.0, 1.0 };
    const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0);
    const double backgroundY = 100.0 * yFromLstar(50.0);
    // Average surround.
    const double f = 1.0;
    vc.c = 0.69;
    vc.nc = f;

    const Vec3 whiteCone = kConeFromXyz * white;
    const double d
        = std::clamp(f * (1.0 - 1.0 / 3.6 * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / whiteCone[i]) + 1.0 - d;

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    vc.fl = k4 * adaptingLuminance + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * adaptingLuminance);
    vc.n = backgroundY / white[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;

    Vec3 whiteResponse;
    for (int i = 0; i < 3; ++i)
        whiteResponse[i] = compressed(whiteCone[i] * vc.rgbD[i], vc.fl);
    vc.aw = (2.0 * whiteResponse[0] + whiteResponse[1] + 0.05 * whiteResponse[2]) * vc.nbb;
    vc.chromaFactor = std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return vc;
}

const ViewingConditions &viewingConditions()
{
    static const ViewingConditions conditions = makeViewingConditions();
    return conditions;
}

// The factor of CAM16's "t" set by hue and surround alone.
double eccentricityScale(double hueRadians, const ViewingConditions &vc)
{
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    return 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
}

struct Cam
{
    double hue;
    double chroma;
    double j;
};

Cam camFromLinearRgb(const Vec3 &rgb)
{
    const ViewingConditions &vc = viewingConditions();
    const Vec3 cone = kConeFromXyz * (kXyzFromLinearRgb * rgb);
    Vec3 response;
    for (int i = 0; i < 3; ++i)
        response[i] = compressed(cone[i] * vc.rgbD[i], vc.fl);
    const auto [r, g, b] = response;

    const double a = (11.0 * r - 12.0 * g + b) / 11.0;
    const double bb = (r + g - 2.0 * b) / 9.0;
    const double u = (20.0 * r + 20.0 * g + 21.0 * b) / 20.0;
    const double achromatic = (40.0 * r + 20.0 * g + b) / 20.0 * vc.nbb;

    const double hueRadians = std::atan2(bb, a);
    const double j = 100.0 * std::pow(std::max(achromatic, 0.0) / vc.aw, vc.c * vc.z);
    const double t = eccentricityScale(hueRadians, vc) * std::hypot(a, bb) / (u + 0.305);
    const double chroma = std::pow(t, 0.9) * vc.chromaFactor * std::sqrt(j / 100.0);
    return { sanitizedDegrees(hueRadians * 180.0 / std::numbers::pi), chroma, j };
}

// The inverse CAM16 model along one hue, with the terms that depend on hue alone worked out once:
// the solver below evaluates it for many lightness and chroma values of the same hue.
class HueSlice
{
public:
    explicit HueSlice(double hueDegrees)
        : m_vc(viewingConditions())
        , m_cos(std::cos(hueDegrees * std::numbers::pi / 180.0))
        , m_sin(std::sin(hueDegrees * std::numbers::pi / 180.0))
        , m_p1(eccentricityScale(hueDegrees * std::numbers::pi / 180.0, m_vc))
    { }

    // XYZ (white Y = 100) of the colour of CAM16 lightness j and chroma c; none where the model
    // breaks down, which happens only far outside sRGB.
    std::optional<Vec3> xyz(double j, double c) const
    {
        if (!(j > 0.0))
            return Vec3 { 0.0, 0.0, 0.0 };
        const double alpha = c / std::sqrt(j / 100.0);
        const double t = std::pow(alpha / m_vc.chromaFactor, 1.0 / 0.9);
        const double p2 = std::pow(j / 100.0, 1.0 / (m_vc.c * m_vc.z)) * m_vc.aw / m_vc.nbb;
        const double denominator = 23.0 * m_p1 + 11.0 * t * m_cos + 108.0 * t * m_sin;
        if (!(denominator > 0.0))
            return std::nullopt;
        const double gamma = 23.0 * (p2 + 0.305) * t / denominator;
        const double a = gamma * m_cos;
        const double b = gamma * m_sin;
        const Vec3 response = { (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
            (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0, (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0 };
        Vec3 cone;
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> adapted = decompressed(response[i], m_vc.fl);
            if (!adapted)
                return std::nullopt;
            cone[i] = *adapted / m_vc.rgbD[i];
        }
        return m_vc.xyzFromCone * cone;
    }

    // CAM16 lightness of the grey with luminance y (white = 100); near the lightness of any
    // colour of that luminance, so a good place to start looking for it.
    double greyLightness(double y) const { return camFromLinearRgb({ y / 100.0, y / 100.0, y / 100.0 }).j; }

    const ViewingConditions &conditions() const { return m_vc; }

private:
    const ViewingConditions &m_vc;
    double m_cos;
    double m_sin;
    double m_p1;
};

// Linear sRGB of the colour of this hue and chroma whose luminance is y (white = 100), or none if
// no such colour exists; the result may lie outside sRGB.
std::optional<Vec3> colourAtLuminance(const HueSlice &slice, double chroma, double y)
{
    // Luminance grows roughly as J², so Newton's method on log Y over log J converges in a few
    // steps from the grey of the same luminance; the slope is measured by the previous step.
    double j0 = slice.greyLightness(y);
    std::optional<Vec3> xyz0 = slice.xyz(j0, chroma);
    if (!xyz0 || !((*xyz0)[1] > 0.0))
        return std::nullopt;
    double slope = 2.0;
    for (int step = 0; step < 40; ++step) {
        const double logY0 = std::log((*xyz0)[1]);
        const double j1 = j0 * std::exp((std::log(y) - logY0) / slope);
        const std::optional<Vec3> xyz1 = slice.xyz(j1, chroma);
        if (!xyz1 || !((*xyz1)[1] > 0.0) || !std::isfinite(j1))
            return std::nullopt;
        const double error = std::abs((*xyz1)[1] - y);
        const bool stalled = std::abs(j1 - j0) <= 1e-14 * j0;
        if (error <= 1e-11 * y || (stalled && error <= 1e-8 * y))
            return slice.conditions().linearRgbFromXyz * *xyz1;
        if (stalled)
            return std::nullopt;
        const double measured = (std::log((*xyz1)[1]) - logY0) / (std::log(j1) - std::log(j0));
        if (measured > 0.0 && std::isfinite(measured))
            slope = measured;
        j0 = j1;
        xyz0 = xyz1;
    }
    return std::nullopt;
}

// Slack for the rounding error of the model, far below what changes an 8-bit channel.
bool inGamut(const Vec3 &rgb)
{
    constexpr double slack = 1e-9;
    return std::ranges::all_of(rgb, [](double v) { return v >= -slack && v <= 1.0 + slack; });
}

// Signed difference of two angles in degrees, in (-180, 180].
double angleDifference(double to, double from)
{
    const double d = sanitizedDegrees(to - from);
    return d > 180.0 ? d - 360.0 : d;
}

// The corners of the slice of the sRGB cube at luminance y (0 to 1): where the plane of that
// luminance crosses the cube's edges.
std::vector<Vec3> sliceCorners(double y)
{
    constexpr Vec3 weight = { 0.2126, 0.7152, 0.0722 };
    std::vector<Vec3> corners;
    for (int free = 0; free < 3; ++free) {
        const int a = (free + 1) % 3;
        const int b = (free + 2) % 3;
        for (const double va : { 0.0, 1.0 }) {
            for (const double vb : { 0.0, 1.0 }) {
                const double t = (y - weight[a] * va - weight[b] * vb) / weight[free];
                if (t < 0.0 || t > 1.0)
                    continue;
                Vec3 corner;
                corner[free] = t;
                corner[a] = va;
                corner[b] = vb;
                corners.push_back(corner);
            }
        }
    }
    return corners;
}

bool onSameFace(const Vec3 &p, const Vec3 &q)
{
    for (int i = 0; i < 3; ++i) {
        if ((p[i] == 0.0 && q[i] == 0.0) || (p[i] == 1.0 && q[i] == 1.0))
            return true;
    }
    return false;
}

// Where the colours of this hue meet the border of the slice at luminance y; each result is on a
// face of the cube, with the luminance exact and the hue exact to rounding.
std::vector<Vec3> borderCrossings(const std::vector<Vec3> &corners, double hue)
{
    std::vector<Vec3> crossings;
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t k = i + 1; k < corners.size(); ++k) {
            const Vec3 &p = corners[i];
            const Vec3 &q = corners[k];
            if (!onSameFace(p, q))
                continue;
            const double fromP = angleDifference(camFromLinearRgb(p).hue, hue);
            const double sweep = angleDifference(camFromLinearRgb(q).hue, camFromLinearRgb(p).hue);
            // A border segment spans less than half a turn of hue, so the hue is crossed only if
            // zero lies between the differences at its two ends.
            const double fromQ = fromP + sweep;
            if (fromP * fromQ > 0.0)
                continue;
            // Keeps the q end strictly on the far side of the hue, so that a hue met exactly at p
            // (a corner) converges to p.
            double sp = 0.0;
            double sq = 1.0;
            for (int step = 0; step < 60; ++step) {
                const double middle = (sp + sq) / 2.0;
                const Vec3 m = { p[0] + (q[0] - p[0]) * middle, p[1] + (q[1] - p[1]) * middle,
                    p[2] + (q[2] - p[2]) * middle };
                const double fromM = angleDifference(camFromLinearRgb(m).hue, hue);
                if (fromM * fromQ > 0.0)
                    sq = middle;
                else
                    sp = middle;
            }
            const double s = (sp + sq) / 2.0;
            crossings.push_back(
                { p[0] + (q[0] - p[0]) * s, p[1] + (q[1] - p[1]) * s, p[2] + (q[2] - p[2]) * s });
        }
    }
    return crossings;
}

uint32_t solve(double hue, double chroma, double tone)
{
    if (!(tone > 0.0))
        return 0xFF000000u;
    if (tone >= 100.0)
        return 0xFFFFFFFFu;
    const double y = yFromLstar(tone);
    if (!(chroma > 1e-4))
        return argbFromLinearRgb({ y, y, y });

    hue = sanitizedDegrees(hue);
    const HueSlice slice(hue);
    if (const std::optional<Vec3> rgb = colourAtLuminance(slice, chroma, y * 100.0); rgb && inGamut(*rgb))
        return argbFromLinearRgb(*rgb);

    // Out of gamut. Below L* 98.8 CAM16's neutral lies inside sRGB and the colours of one hue run
    // from it to a single crossing of the border, the most chromatic one. Above, the neutral is
    // outside sRGB (it is slightly warmer than D65 white), and a hue meets the border twice or
    // not at all; the crossing closest to the asked chroma is then the better answer, and where
    // the hue is missing, the plain grey of that tone is less surprising than any tint.
    const std::vector<Vec3> crossings = borderCrossings(sliceCorners(y), hue);
    if (crossings.empty())
        return argbFromLinearRgb({ y, y, y });
    const auto nearest = std::ranges::min_element(
        crossings, {}, [chroma](const Vec3 &rgb) { return std::abs(camFromLinearRgb(rgb).chroma - chroma); });
    return argbFromLinearRgb(*nearest);
}

} // namespace

Hct Hct::fromArgb(uint32_t argb)
{
    const Vec3 rgb = linearRgbFromArgb(argb);
    const Cam cam = camFromLinearRgb(rgb);
    const double y = (kXyzFromLinearRgb * rgb)[1] / 100.0;
    return Hct(argb, cam.hue, cam.chroma, lstarFromY(y));
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return fromArgb(solve(hue, chroma, tone));
}
