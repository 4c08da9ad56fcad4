/*
 * Measures a luminance histogram, derives levels and tonal shares from it, and corrects the image
 * with two curves, an optional greying and a contrast step. The analysis methods store the numbers
 * in the object and the kernel reads them, so analysis has to come before full processing on the
 * same object. The two curve filters are members whose points are rewritten when the numbers
 * change, which saves rebuilding their tables when several images are processed with the same
 * statistics. Curve points and settings are addressed by position, so the constructor's layout and
 * the kernel must agree.
 */
#include "filters/tone/imagemodautoenhance.h"

#include "filters/engine/filterrows.h"
#include "filters/engine/pixelops.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/tonerows.h"

#include <algorithm>
#include <cstdint>

namespace {

// Relies on variable 0 being the Amount in every filter passed in.
void setAmount(ImageMod& filter, float amount)
{
    filter.variableAt(0)->ensureFloat()->value = amount;
}

// The shares of the histogram's bins i..255 over the occupied range from first on.
void shareOut(ImageModAutoEnhance& f, int first)
{
    f.lowQuarterShare = f.lowerHalfShare = f.highQuarterShare = f.upperHalfShare = 0.0f;
    // Summed in 64 bits because the int bins together may exceed the range of int.
    int64_t total = 0;
    for (int count : f.histogram)
        total += count;
    // Nothing counted (no pixels, or none with a luminance in range): no shares at all.
    if (total == 0)
        return;
    // The range runs from the first used bin to 255, not to the last used bin. With first 55 the
    // limits are 105, 155 and 205.
    const double d = 255 - first;
    const int q1 = static_cast<int>(0.25 * d + first + 0.5);
    const int q2 = static_cast<int>(0.5 * d + first + 0.5);
    const int q3 = static_cast<int>(0.75 * d + first + 0.5);
    const float n = static_cast<float>(total);
    for (int i = first; i < 256; ++i) {
        const float share = static_cast<float>(f.histogram[i]) / n;
        if (i <= q1)
            f.lowQuarterShare += share;
        // The shares overlap: bins up to q1 count in both the lowest quarter and the lower half.
        if (i <= q2)
            f.lowerHalfShare += share;
        if (i > q3)
            f.highQuarterShare += share;
    }
    f.upperHalfShare = 1.0f - f.lowerHalfShare;
}

// An empty histogram falls back to black 0 and white 1, which makes the levels curve the identity
// and avoids a negative white level.
void analyzeHistogram(ImageModAutoEnhance& f)
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < 256; ++i) {
        if (f.histogram[i] > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        first = 0;
    f.blackLevel = static_cast<float>(first) * filterrows::kInv255;
    f.whiteLevel = last < 0 ? 1.0f : static_cast<float>(last) * filterrows::kInv255;
    shareOut(f, first);
}

// How far a crowded quarter moves its point: (min(share, 1) - 0.25) x 4/3 x 0.08.
inline float quarterShift(float share)
{
    // A share of 0.25 gives 0, 0.625 gives 0.04 and 1 gives the full 0.08. The clamp keeps
    // rounding in the summed shares from going past that.
    return static_cast<float>((static_cast<double>(std::min(share, 1.0f)) - 0.25) * 1.3333333333333333) * 0.08f;
}

// The three inner points of the midtone curve and the contrast strength k.
struct Midtones
{
    CurvePoint p[3] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}};
    float k = 0.0f;

    // The default points lie on the diagonal and stay there for a balanced picture. Even with both
    // shifts at their largest, the first point's x stays at about 0.086 or more and the last one's
    // at about 0.914 or less, so the points remain in order between the fixed ends.
    explicit Midtones(const ImageModAutoEnhance& f)
    {
        // +1 bends toward the light for a mostly dark picture, -1 toward the dark.
        float toward = 0.0f;
        float share = 0.0f;
        if (f.lowerHalfShare > 0.6f) {
            toward = 1.0f;
            share = f.lowerHalfShare;
        } else if (f.upperHalfShare > 0.6f) {
            toward = -1.0f;
            share = f.upperHalfShare;
        }
        if (toward != 0.0f) {
            // Maps a share of 0.6 to 1 onto 0 to 1. A lower half share of 0.8 gives s 0.5, t 0.06
            // and u 0.042, so the middle point moves to (0.44, 0.56) and k becomes 0.075.
            const float s = (share - 0.6f) * 2.5000002f;
            const float t = 0.12f * s;
            const float u = 0.7f * t;
            p[0] = bent(p[0], u, toward);
            p[1] = bent(p[1], t, toward);
            p[2] = bent(p[2], u, toward);
            k = static_cast<float>(0.15 * static_cast<double>(s));
        }
        // Independent of the bend above and of the highlight test below, so a picture crowded at
        // both ends gets both shifts.
        if (f.lowQuarterShare > 0.25f) {
            const float c = quarterShift(f.lowQuarterShare);
            p[0].x -= c;
            p[0].y += c;
        }
        if (f.highQuarterShare > 0.25f) {
            const float c = quarterShift(f.highQuarterShare);
            p[2].x += c;
            p[2].y -= c;
        }
    }

    // Moves a point by equal steps in x and y, at right angles to the diagonal: up and left to
    // lighten, down and right to darken.
    static CurvePoint bent(CurvePoint p, float by, float toward)
    {
        return toward > 0.0f ? CurvePoint{p.x - by, p.y + by} : CurvePoint{p.x + by, p.y - by};
    }
};

template <typename Image>
void autoEnhance(ImageModAutoEnhance& f, Image& image, const FilterRenderContext* ctx)
{
    const float a = f.floatAt(0);
    const int method = f.choiceAt(1);
    // B+W goes on even at Amount 0, because the greying below does not depend on Amount.
    if (a == 0.0f && method == kAutoEnhanceColor)
        return;

    // With the two levels equal, the smoothed table is 0 up to the level and 1 above.
    Curve& levels = *f.levelsCurve.variableAt(1)->curve();
    // The table is rebuilt only when a level changed; moving points without smooth would leave the
    // old table in use.
    if (levels.points[0].x != f.blackLevel || levels.points[1].x != f.whiteLevel) {
        levels.points[0].x = f.blackLevel;
        levels.points[1].x = f.whiteLevel;
        levels.smooth();
    }
    setAmount(f.levelsCurve, a);
    tone::process(f.levelsCurve, image, ctx);

    const Midtones midtones(f);
    Curve& midtone = *f.midtoneCurve.variableAt(1)->curve();
    bool moved = false;
    // The inner points are 1 to 3; points 0 and 4 stay at (0, 0) and (1, 1).
    for (int i = 0; i < 3; ++i)
        moved = moved || midtone.points[i + 1].x != midtones.p[i].x || midtone.points[i + 1].y != midtones.p[i].y;
    if (moved) {
        for (int i = 0; i < 3; ++i)
            midtone.points[i + 1] = midtones.p[i];
        midtone.smooth();
    }
    setAmount(f.midtoneCurve, a);
    tone::process(f.midtoneCurve, image, ctx);

    const bool greyed = method == kAutoEnhanceBlackWhite;
    if (greyed) {
        // Greying comes after both curves, so they still work on the coloured picture, and before
        // the contrast.
        ImageModSaturation grey(1.0f, 2);
        setAmount(grey, 0.0f);
        tone::process(grey, image, ctx);
    }

    // With k 0.075 and Amount 0.75 the contrast setting is 1.05625 in Color and, tripled, 1.16875
    // in B+W. A balanced picture has k 0 and gets a setting of exactly 1.
    float k = midtones.k * a;
    ImageModAdvancedContrast contrast;
    if (greyed) {
        contrast.variableAt(1)->ensureFloat()->value = 127.5f;
        k = 3.0f * k;
    } else {
        contrast.variableAt(1)->ensureFloat()->value = 90.0f;
        contrast.variableAt(2)->ensureChoice()->selectedIndex = kContrastLuminance;
    }
    setAmount(contrast, 1.0f + k);
    tone::process(contrast, image, ctx);
}

} // namespace

ImageModAutoEnhance::ImageModAutoEnhance()
    : ImageMod(GrowString("Auto Exposure"), GrowString("")), levelsCurve(Curve()), midtoneCurve(Curve())
{
    // The kernel writes points 0 and 1 of this curve and points 1 to 3 of the next, so the texts
    // must keep two and five points.
    levelsCurve.variableAt(1)->setCurve(Curve(GrowString("0 0 1 1")));
    midtoneCurve.variableAt(1)->setCurve(Curve(GrowString("0 0 .25 .25 .5 .5 .75 .75 1 1")));
    midtoneCurve.variableAt(2)->choiceData()->selectedIndex = kToneValue;
    ImageModVariable* amount = tone::addAmount(*this, 0.75f, 1.0f);
    amount->floatData()->tickDivisions = 4;
    // Added after Amount so that it sits at position 1, where the kernel reads the method.
    addVariable(ImageModVariable(GrowString("Method"))
                    .setChoice(GrowArray<GrowString>{GrowString("Color"), GrowString("B+W")}, kAutoEnhanceColor));
    setDescription(GrowString("Automatically detect and fix exposure issues. The Amount slider increases or decreases "
                              "the strength of the effect."));
    tone::addFloatAnimatorSeconds(*this, amount, "0.0 1.0 0.0", 3.0);
}

ImageMod* ImageModAutoEnhance::clone() const
{
    return new ImageModAutoEnhance();
}

void ImageModAutoEnhance::analyze(const FloatImage& image)
{
    luminanceHistogramFloat(image, histogram);
    // Needs the histogram just filled, with all 256 bins present, since they are read by index.
    analyzeHistogram(*this);
}

void ImageModAutoEnhance::analyze(const ByteImage& image)
{
    luminanceHistogramByte(image, histogram);
    analyzeHistogram(*this);
}

void ImageModAutoEnhance::processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // Measured before the correction changes the pixels, so the stored numbers describe the
    // uncorrected picture.
    analyze(image);
    autoEnhance(*this, image, ctx);
}

void ImageModAutoEnhance::processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx)
{
    analyze(image);
    autoEnhance(*this, image, ctx);
}

void ImageModAutoEnhance::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // Does not measure: it uses the statistics already stored in this object.
    autoEnhance(*this, image, ctx);
}

void ImageModAutoEnhance::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    autoEnhance(*this, image, ctx);
}
