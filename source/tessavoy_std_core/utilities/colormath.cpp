/*
 * Converts colours between 0..255 RGB and hue in degrees with 0..1 saturation and value, shapes
 * 0..1 parameters with power curves, and sets up lattice value noise. Both RGB-to-HSV entry points
 * share one hue computation followed by one wrap, and differ only in how they treat a hue that is
 * not finite. The noise code shares a cosine table, and a row object keeps the work that depends
 * on y alone.
 */
#include "utilities/colormath.h"

#include "utilities/sampleconvert.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kInv255 = 0.003921569f;

// Shared by both conversions; returns the hue before the range correction.
float hueSaturationValue(const float* rgb, float& saturation, float& value)
{
    const float r = rgb[0] * kInv255;
    const float g = rgb[1] * kInv255;
    const float b = rgb[2] * kInv255;
    float max = r;
    if (g > max)
        max = g;
    if (b > max)
        max = b;
    float min = r;
    if (g < min)
        min = g;
    if (b < min)
        min = b;
    value = max;
    const float delta = max - min;
    // Greys, black included, leave here with hue 0, so the divisions by delta below never see
    // zero.
    if (delta == 0.0f || std::isnan(delta)) {
        saturation = 0.0f;
        return 0.0f;
    }
    saturation = delta / max;
    // The sector by selects, not branches: which channel is largest follows the pixel's
    // colour, which a branch would guess wrong half the time.
    const bool redMax = r == max;
    const bool greenMax = g == max;
    // The difference of the two other channels over delta gives -60..60 degrees around the largest
    // channel's base of 0, 120 or 240. For (255, 0, 128) it is about -30, which wrapHue turns into
    // 330.
    const float difference = selectFloat(redMax, g - b, selectFloat(greenMax, b - r, r - g));
    const float turn = 60.0f * difference / delta;
    return selectFloat(redMax, turn, selectFloat(greenMax, 120.0f, 240.0f) + turn);
}

// One correction each way, in this order: a tiny negative hue that the addition
// rounds up to exactly 360 ends at 0.
float wrapHue(float hue)
{
    if (!(hue >= 0.0f))
        hue += 360.0f;
    if (hue >= 360.0f)
        hue -= 360.0f;
    return hue;
}

// cos(pi * i / 1000) for the noise interpolation; built once, read-only afterwards.
struct NoiseCosineTable
{
    float entries[1000];
    NoiseCosineTable()
    {
        for (int i = 0; i < 1000; ++i) {
            const float fraction = static_cast<float>(i) * 0.001f;
            entries[i] = static_cast<float>(std::cos(static_cast<double>(3.1415927f) * static_cast<double>(fraction)));
        }
    }
};

} // namespace

float rgbToHsv(const float* rgb, float& hue, float& saturation, float& value)
{
    float h = hueSaturationValue(rgb, saturation, value);
    // A NaN green beside a larger red passes the delta test yet makes the hue NaN; hue and
    // saturation then become 0 while value stays.
    if (!std::isfinite(h)) {
        h = 0.0f;
        saturation = 0.0f;
    }
    hue = wrapHue(h);
    return hue;
}

// Skips the finite test, so a NaN hue reaches the caller.
void rgbToHsvUnchecked(const float* rgb, float& hue, float& saturation, float& value)
{
    hue = wrapHue(hueSaturationValue(rgb, saturation, value));
}

void hsvToRgb(float* rgb, float hue, float saturation, float value)
{
    // Whole turns are removed in float, so no integer conversion can overflow.
    if (hue < 0.0f)
        hue += 360.0f + 360.0f * std::trunc(hue * (-1.0f / 360.0f));
    // Hue 750 loses two turns and becomes 30. This must follow the negative case, whose addition
    // can round up to exactly 360.
    if (hue >= 360.0f)
        hue -= 360.0f * std::trunc(hue * (1.0f / 360.0f));

    float r, g, b;
    if (saturation == 0.0f || std::isnan(saturation)) {
        r = g = b = value;
    } else {
        const float h = hue * 0.016666668f;
        // Hue 90 at full saturation and value gives h 1.5, sector 1 and f 0.5, so the result is
        // about (127.5, 255, 0).
        const float sector = std::floor(h);
        const float f = h - sector;
        const float p = value * (1.0f - saturation);
        const float q = value * (1.0f - f * saturation);
        const float t = value * (1.0f - (1.0f - f) * saturation);
        if (sector == 0.0f) {
            r = value, g = t, b = p;
        } else if (sector == 1.0f) {
            r = q, g = value, b = p;
        } else if (sector == 2.0f) {
            r = p, g = value, b = t;
        } else if (sector == 3.0f) {
            r = p, g = q, b = value;
        } else if (sector == 4.0f) {
            r = t, g = p, b = value;
        } else {
            r = value, g = p, b = q;
        }
    }
    rgb[0] = r * 255.0f;
    rgb[1] = g * 255.0f;
    rgb[2] = b * 255.0f;
}

// Two mirrored halves meet at 0.5: with p = 2, 0.25 gives 0.125 and 0.75 gives 0.875. NaN gives 0.
float powerEaseInOut(float a, float p)
{
    if (!(a > 0.0f))
        return 0.0f;
    if (a < 0.5f)
        return std::pow(2.0f * a, p) / 2.0f;
    if (a >= 1.0f)
        return 1.0f;
    return 1.0f - std::pow(2.0f - 2.0f * a, p) / 2.0f;
}

float pivotPowerCurve(float a, float b, float p, float q)
{
    if (!(a > 0.0f))
        return 0.0f;
    if (a >= 1.0f)
        return 1.0f;
    // Both branches give b at a = b. The range tests above keep a inside (0, 1), so a pivot of 0
    // or 1 never becomes a zero divisor.
    if (a >= b)
        return 1.0f - std::pow((1.0f - a) / (1.0f - b), q) * (1.0f - b);
    return std::pow(a / b, p) * b;
}

const float* noise_detail::noiseCosines()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race.
    static const NoiseCosineTable table;
    return table.entries;
}

// Sets up a row for a single point; for many x at one y, keep one ValueNoiseRow instead.
float valueNoise2D(float x, float y)
{
    return ValueNoiseRow(y).at(x);
}

ValueNoiseRow::ValueNoiseRow(float y) : cosines(noise_detail::noiseCosines())
{
    const int row = noise_detail::latticeIndex(y);
    y0 = static_cast<std::uint32_t>(row);
    wy = noise_detail::latticeWeight(cosines, y - static_cast<float>(row));
}

void ValueNoiseRow::load(int x0)
{
    // Unsigned arithmetic lets the neighbour index wrap at the largest int instead of overflowing.
    const std::uint32_t x0u = static_cast<std::uint32_t>(x0);
    v00 = noise_detail::latticeValue(x0u, y0);
    v10 = noise_detail::latticeValue(x0u + 1u, y0);
    v01 = noise_detail::latticeValue(x0u, y0 + 1u);
    v11 = noise_detail::latticeValue(x0u + 1u, y0 + 1u);
    // Records which column the four corners belong to.
    cell = x0;
    loaded = true;
}
