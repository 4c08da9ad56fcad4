/*
 * Bends lightness and two colour axes through table curves by way of XYZ and Lab. labCurves reads
 * the three curves at indexes 0 to 2 and Amount at 3, turns identity curves into null and passes
 * each pixel to LabCurves::apply, which works on three floats and so serves both sample types. The
 * forward and backward formulas must stay exact partners, because a pixel makes the whole round
 * trip even when no curve applies to it.
 */
#include "filters/tone/imagemodlabcurves.h"

#include "filters/engine/filterrows.h"
#include "filters/tone/tonerows.h"
#include "utilities/sampleconvert.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

constexpr double kSixteenOver116 = 16.0 / 116.0;

inline float labF(float t)
{
    // The cube root and the straight line meet near 0.2069 at this threshold. The line also keeps
    // dark values finite in slope: t = 0 gives 16/116, which becomes lightness 0.
    if (t > 0.008856)
        return std::pow(t, 0.33333334f);
    return static_cast<float>(7.787 * static_cast<double>(t) + kSixteenOver116);
}

inline float labFInverse(float f)
{
    const float cube = f * f * f;
    // Testing the cube puts the switch at the same point as in labF. The factor below is 1/7.787,
    // which undoes the slope of the straight part.
    if (cube > 0.008856)
        return cube;
    return static_cast<float>((static_cast<double>(f) - kSixteenOver116) * 0.1284191601386927);
}

// The a or b curve: its table spans -64..64, a = 0 at position 1023.5.
inline float chromaCurve(const Curve& curve, float c)
{
    const float* t = curve.table.items;
    const float q = c / 128.0f;
    // Values at or beyond -64 and 64 take the end entries, so the interpolation below sees only
    // positions inside the table.
    if (q >= 0.5f)
        return (t[kCurveTableSize - 1] - 0.5f) * 128.0f;
    if (q <= -0.5f)
        return (t[0] - 0.5f) * 128.0f;
    // Maps -64 to position 0 and 64 to 2047, so the constants are tied to the table size. For c =
    // 10 the position is about 1183.42, and the result mixes 58% of entry 1183 with 42% of entry
    // 1184.
    const float k = c * 15.9921875f + 1023.5f;
    // No number lands on entry 0 and stays no number.
    const int i = clampToIndex(k, kCurveTableSize - 1);
    const float r = t[i] * (static_cast<float>(i + 1) - k) + t[i + 1] * (k - static_cast<float>(i));
    // Height 0.5 stands for 0, so a height of 0.75 gives 32.
    return (r - 0.5f) * 128.0f;
}

struct LabCurves
{
    const Curve* l; // null: that component is left as it is
    const Curve* a;
    const Curve* b;

    // r, g, b fractions of 1 to three samples on 0..255, clamped (no number to 0).
    void apply(const float* in, float* out) const
    {
        const double r = in[0], g = in[1], bl = in[2];
        // The three weights sum to 0.950456 and the last factor is its reciprocal, so white gives
        // x = 1. z is scaled the same way by 1/1.088754, and both factors are multiplied back in
        // after the curves.
        const float x = static_cast<float>((0.412453 * r + 0.35758 * g + 0.180423 * bl) * 1.0521265581994328);
        const float y = static_cast<float>(0.212671 * r + 0.71516 * g + 0.072169 * bl);
        const float z = static_cast<float>((0.019334 * r + 0.119193 * g + 0.950227 * bl) * 0.9184811261313391);
        const float fx = labF(x), fy = labF(y), fz = labF(z);
        float lightness = 116.0f * fy - 16.0f;
        float ca = 500.0f * (fx - fy);
        float cb = 200.0f * (fy - fz);
        // The curve works on 0..1, so lightness is scaled down for the lookup and back up after
        // it.
        if (l)
            lightness = l->lookup(lightness * 0.01f) * 100.0f;
        if (a)
            ca = chromaCurve(*a, ca);
        if (b)
            cb = chromaCurve(*b, cb);
        // Undoes the Lab formulas above: 1/116 and 16/116 here, then 1/500 for a and 1/200 for b.
        const float gy = lightness * 0.00862069f + 0.13793103f;
        const float gx = ca * 0.002f + gy;
        const float gz = gy - cb * 0.005f;
        const double x2 = labFInverse(gx) * 0.950456f;
        const double y2 = labFInverse(gy);
        const double z2 = labFInverse(gz) * 1.088754f;
        const float rgb[3] = {
            static_cast<float>(3.240479 * x2 - 1.53715 * y2 - 0.498535 * z2),
            static_cast<float>(-0.969256 * x2 + 1.875992 * y2 + 0.041556 * z2),
            static_cast<float>(0.055648 * x2 - 0.204043 * y2 + 1.057311 * z2),
        };
        // Bent Lab values can land outside the RGB range, so they are cut here; float samples
        // above 255 are lost as well, even with no curve active.
        for (int k = 0; k < 3; ++k)
            out[k] = clampFloat(rgb[k] * 255.0f, 0.0f, 255.0f);
    }
};

template <typename Image>
void labCurves(const ImageMod& filter, Image& image)
{
    const ImageModVariable* amount = filter.variableAt(3);
    if (!amount || !amount->floatData() || amount->floatValue() == 0.0f)
        return;
    const auto curve = [&](int i) {
        const Curve* c = filter.curveAt(i);
        return tone::isIdentityCurve(c) ? nullptr : c;
    };
    const LabCurves curves{curve(0), curve(1), curve(2)};
    const int channels = image.channels;
    filterrows::forEachPixel(image, [&](auto* p) {
        using Sample = std::remove_reference_t<decltype(*p)>;
        Sample s[3];
        filterrows::loadRgb(p, channels, s);
        // A byte's fraction is its exact quotient, which its product by 1/255 in double
        // rounds to as well.
        const float in[3] = {filterrows::fraction(s[0]), filterrows::fraction(s[1]), filterrows::fraction(s[2])};
        float out[3];
        curves.apply(in, out);
        // The a and b curves can tint a grey pixel, which a single channel can't hold, so its
        // luminance is stored. Channels after the colours aren't written in either case.
        if (channels < 3) {
            filterrows::store(p[0], pixelLuminance(out, 3));
            return;
        }
        for (int k = 0; k < 3; ++k)
            filterrows::store(p[k], out[k]);
    });
}

} // namespace

ImageModLabCurves::ImageModLabCurves(Curve l, Curve a, Curve b)
    : ImageMod(GrowString("Lab Curves"), GrowString("L,a,b Curves"))
{
    addVariable(ImageModVariable(GrowString("L")).setCurve(l));
    addVariable(ImageModVariable(GrowString("a")).setCurve(a));
    addVariable(ImageModVariable(GrowString("b")).setCurve(b));
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    setDescription(GrowString("Adjust curves in the Lab color space."));
}

ImageMod* ImageModLabCurves::clone() const
{
    return new ImageModLabCurves(Curve(), Curve(), Curve());
}

void ImageModLabCurves::processFloat(FloatImage& image, const FilterRenderContext*)
{
    labCurves(*this, image);
}

void ImageModLabCurves::processByte(ByteImage& image, const FilterRenderContext*)
{
    labCurves(*this, image);
}
