#pragma once

// ImageModStyle: the base of the film looks ("cameras"), filters that imitate a camera
// or a film stock with a fixed recipe of basic filters. Every look has two settings,
// read by position:
//   0 "Amount"     0 .. 1, shown 0 .. 100; exactly 0 (or NaN) leaves the image as it was;
//   1 "Variation"  not clamped (the slider spans 0 .. 100, Remix gives 4672 .. 5000),
//                  labelled "Remix"; it moves the recipe's settings along cosines.
// A look keeps no state between calls: each call reads the two settings and the version
// and runs that version's recipe on the image in place. Documents store the version; a
// look's last recipe serves every version it does not name. Film looks are kind 2,
// stage 1; clones are built with the look's version, the engine copies the settings.
//
// A look is one header and source pair deriving from ImageModStyle:
//
//     class ImageModWedding : public ImageModStyle
//     {
//     public:
//         ImageModWedding(); // or (int version) for a look with several recipes
//         ImageMod* clone() const override;
//         void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
//         void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
//     private:
//         template <typename Image>
//         void recipe(Image& image, const FilterRenderContext* ctx) const; // both call it
//     };
//
//     ImageModWedding::ImageModWedding()
//         : ImageModStyle("Wedding", "The perfect SLR look for the perfect day.", 1) { }
//
//     template <typename Image>
//     void ImageModWedding::recipe(Image& image, const FilterRenderContext* ctx) const
//     {
//         const float a = amount();
//         if (lookrecipe::leavesImage(a))
//             return;
//         // d = float(v x 3.3 + 14): product and sum in double, then single.
//         const float d = static_cast<float>(static_cast<double>(variation()) * 3.3 + 14);
//         // GammaLegacy(float(cos(d x k) x 0.15000000223517418 + 0.05000000074505806) x a + 1)
//         const float gamma = static_cast<float>(
//             lookrecipe::cosAt(d, 0.029405306921233818) * 0.15000000223517418 + 0.05000000074505806);
//         lookrecipe::apply(ImageModGammaLegacy(lookrecipe::plusOne(gamma * a)), image, ctx);
//         ...
//     }
//
// The recipes are written in the notation of the looks' descriptions, literally, their
// constants and curve texts copied digit for digit:
// - A constant with a trailing f is single precision and is written so (0.576f); every
//   other constant is double (0.25, 1, 255) and makes its operation double: float x + 1
//   is plusOne(x), 1 - x is `1 - static_cast<double>(x)`; float(...) is
//   static_cast<float>(...). A setting is rounded to single precision where it is passed:
//   the building blocks' constructors take floats.
// - cos is std::cos of a double argument: cosAt(d, k, phase) is cos(d x k + phase) with
//   the float seed d widened, as the descriptions write it.
// - Each step makes its building block as a temporary through its settings constructor
//   and applies it in place with apply(block, image, ctx): processFloat on a FloatImage,
//   processByte on a ByteImage, always with the look's own context, so a mask given to
//   the look limits the blocks that honour masks. Blocks keep their own early exits.
//   A block whose version the description sets is made as a local, given setVersion,
//   then applied with apply(std::move(block), image, ctx). Another look used as a step
//   (ImageModColorcross(amount, variation)) is applied the same way.
// - Curves come from their texts through curve() (parsed, hue offset 180, smoothed);
//   after moving control points (curve.points[i]) call Curve::smooth before passing the
//   curve on.
// - Colours from HSV through hsvColor(start, hue, saturation, value): the start colour's
//   alpha stays, its red, green and blue are replaced (start with (0, 0, 0, 255) where
//   the description gives none).
// - A look whose recipe blurs answers pixelMargin through blurMargin for the version
//   that blurs, and 0 for every other version.
// - The tests list every look in tests/.../filters/looks/lookcases.h (made at any
//   version) and check each recipe step by step in lookrecipes_test.cpp.

#include "filters/engine/imagemod.h"
#include "utilities/byteimage.h"
#include "utilities/colormath.h"
#include "utilities/curve.h"
#include "utilities/floatimage.h"

#include <cmath>
#include <type_traits>

class ImageModStyle : public ImageMod
{
public:
    int kind() const override { return kKindFilmLook; }

protected:
    // The id as the filter's name, "<id> Camera" as its title, then variables 0 "Amount"
    // (1) and 1 "Variation" (0), the description and the version.
    ImageModStyle(const char* id, const char* description, int version);

    float amount() const { return floatAt(0); }    // a: 0 when not a Float
    float variation() const { return floatAt(1); } // v: 0 when not a Float
};

namespace lookrecipe {

// A recipe returns at once, leaving the image exactly as it was, when a is neither
// below nor above 0 (0 or NaN).
inline bool leavesImage(float a)
{
    return !(a < 0.0f || a > 0.0f);
}

// cos(d x k + phase), the product and the sum in double precision.
inline double cosAt(float d, double k, double phase = 0.0)
{
    return std::cos(static_cast<double>(d) * k + phase);
}

// x + 1 with the double 1: the sum in double precision, rounded where it is passed.
inline double plusOne(double x)
{
    return x + 1.0;
}

// Runs one building block on the look's image in place.
template <typename Image>
void apply(ImageMod&& block, Image& image, const FilterRenderContext* ctx)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        block.processFloat(image, ctx);
    else
        block.processByte(image, ctx);
}

// A curve from its text of x y pairs, hue offset 180, its table built.
Curve curve(const char* points);

// The start colour with its red, green and blue from hue (degrees), saturation and
// value (0 .. 1) on the 0 .. 255 scale; its alpha stays.
ColorRGBA hsvColor(ColorRGBA start, float hue, float saturation, float value);

// A blurring look's margin: ceil(max(width, height) x r^2 x factor), formed in single
// precision, as whole pixels (NaN gives 0, beyond int the largest int).
int blurMargin(int width, int height, float r, float factor);

} // namespace lookrecipe
