/*
 * Composites colours and images onto float, 8-bit and 16-bit pixels. Blending one pixel converts
 * its straight colour to premultiplied fractions, runs the operator of the chosen mode and divides
 * by the resulting alpha before storing. The mask blend, the image addition and the corner
 * painting are separate routines working on whole images. Each public function only picks the
 * sample type, and for pixels the sample maximum, and hands over to one template, so the types
 * share the same arithmetic.
 */
#include "filters/engine/blendmodes.h"

#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace {

// The premultiplied operators: each gives Rca for one channel from Sca, Sa, Dca, Da.
// Screen as Sca + Dca (1 - Sca): white gives exactly 1, where Sca + Dca - Sca Dca rounds
// to 0.9999999999999999 for many pixels and an integer store would lose a level.
double screenChannel(double sca, double sa, double dca, double da)
{
    (void)sa;
    (void)da;
    return sca + dca * (1.0 - sca);
}

// The pixel, not the colour, chooses the branch: its dark half is multiplied, its light half
// screened. The two forms agree where 2 Dca = Da, so there is no step. With both opaque, a colour
// of 0.5 leaves the pixel as it is: 0.75 gives 1 + 1.5 - 0.75 - 1 = 0.75.
double overlayChannel(double sca, double sa, double dca, double da)
{
    if (2.0 * dca > da)
        return sca * (1.0 + da) + dca * (1.0 + sa) - 2.0 * dca * sca - sa * da;
    return 2.0 * sca * dca + sca * (1.0 - da) + dca * (1.0 - sa);
}

// The factored form of Sca Dca + Sca (1 - Da) + Dca (1 - Sa); with both opaque only the product is
// left, so 0.5 on 0.5 gives 0.25.
double multiplyChannel(double sca, double sa, double dca, double da)
{
    return sca * (1.0 - da + dca) + dca * (1.0 - sa);
}

// Overlay with the roles swapped: here the colour chooses between multiplying and screening.
double hardLightChannel(double sca, double sa, double dca, double da)
{
    if (2.0 * sca > sa)
        return sca * (1.0 + da) + dca * (1.0 + sa) - sa * da - 2.0 * sca * dca;
    return 2.0 * sca * dca + sca * (1.0 - da) + dca * (1.0 - sa);
}

// Sa Dca and Sca Da are the two straight colours under the common weight Sa Da, so min picks the
// darker one whatever the alphas are. Colour 0.2 at opacity 0.5 over an opaque 0.8 gives min(0.4,
// 0.1) + 0.8 x 0.5 = 0.5.
double darkenChannel(double sca, double sa, double dca, double da)
{
    return std::min(sa * dca, sca * da) + sca * (1.0 - da) + dca * (1.0 - sa);
}

double lightenChannel(double sca, double sa, double dca, double da)
{
    return std::max(sa * dca, sca * da) + sca * (1.0 - da) + dca * (1.0 - sa);
}

using ChannelOperator = double (*)(double, double, double, double);

// The operator is a template argument so that it is inlined, not called through a
// pointer for every channel of every pixel.
template <ChannelOperator op, typename Sample>
void blendPremultiplied(Sample pixel[4], const BlendColor& color, double maximum)
{
    const double sa = color.opacity;
    const double sc[3] = {color.red, color.green, color.blue};
    const double da = static_cast<double>(pixel[3]) / maximum;
    // Sa + Da (1 - Sa), the same sum as Sa + Da - Sa Da, is exactly 1 at full opacity.
    const double ra = sa + da * (1.0 - sa);
    // With no alpha on either side there is no colour to recover, and the division by ra below
    // would be 0 / 0.
    if (!(ra > 0.0))
        return;
    for (int k = 0; k < 3; ++k) {
        const double dca = static_cast<double>(pixel[k]) / maximum * da;
        // Dividing by ra turns the premultiplied result back into a straight colour. Multiply with
        // 0.5 at opacity 0.5 on an opaque 8-bit 200 gives (0.25 x 0.784 + 0.784 x 0.5) x 255 =
        // 150.
        pixel[k] = storeBlendSample<Sample>(op(sa * sc[k], sa, dca, da) * maximum / ra);
    }
    pixel[3] = storeBlendSample<Sample>(ra * maximum);
}

// Alpha and premultiplied colour are added and each sum stops at 1. On an opaque 8-bit 200, a
// colour of 0.4 at opacity 0.5 adds 51 and gives 251; 0.5 at the same opacity would pass 255 and
// stops there. The division by ra relies on blendPixel having already returned for opacity 0,
// since a transparent pixel would otherwise make ra 0.
template <typename Sample>
void blendAdd(Sample pixel[4], const BlendColor& color, double maximum)
{
    const double sa = color.opacity;
    const double sc[3] = {color.red, color.green, color.blue};
    const double da = static_cast<double>(pixel[3]) / maximum;
    const float ra = clampFloat(static_cast<float>(sa) + static_cast<float>(da), 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        const double dca = static_cast<double>(pixel[k]) / maximum * da;
        const float sum = clampFloat(static_cast<float>(sa * sc[k]) + static_cast<float>(dca), 0.0f, 1.0f);
        pixel[k] = storeBlendSample<Sample>(static_cast<double>(sum) * maximum / static_cast<double>(ra));
    }
    pixel[3] = storeBlendSample<Sample>(static_cast<double>(ra) * maximum);
}

// Blends the pixel twice on copies, once multiplied and once screened, and mixes the two by the
// pixel's own original sample, so dark samples lean to multiply and light ones to screen. At full
// opacity a colour of 0.6 on 0.4 gives 0.6 x 0.24 + 0.4 x 0.76 = 0.448. Both copies end with the
// same alpha, so mixing the fourth sample keeps it.
template <typename Sample>
void blendSoftLight(Sample pixel[4], const BlendColor& color, double maximum)
{
    Sample m[4];
    Sample s[4];
    std::copy(pixel, pixel + 4, m);
    std::copy(pixel, pixel + 4, s);
    blendPremultiplied<multiplyChannel>(m, color, maximum);
    blendPremultiplied<screenChannel>(s, color, maximum);
    for (int k = 0; k < 4; ++k) {
        const double h = static_cast<double>(pixel[k]) / maximum;
        pixel[k] = storeBlendSample<Sample>((1.0 - h) * static_cast<double>(m[k]) + h * static_cast<double>(s[k]));
    }
}

template <typename Sample>
void blendPixel(Sample pixel[4], const BlendColor& color, int mode, double maximum)
{
    const double sa = color.opacity;
    // Handled ahead of the opacity 0 return, because here opacity 0 has to clear the alpha rather
    // than keep the pixel. The weight is the luma of the colour, and the colour samples stay
    // untouched: pure red at opacity 0.5 takes an alpha of 200 to 0.299 x 200 x 0.5 = 29.9 before
    // storing.
    if (mode == kBlendOpacityMask) {
        const double weight = 0.587 * color.green + 0.299 * color.red + 0.114 * color.blue;
        pixel[3] = sa == 0.0 ? Sample(0) : storeBlendSample<Sample>(weight * static_cast<double>(pixel[3]) * sa);
        return;
    }
    // Every other mode leaves the pixel at opacity 0. Darken and Lighten would give it
    // back only through Dca / Da, which misses some levels by one.
    if (sa == 0.0)
        return;
    switch (mode) {
    case kBlendScreen:
        blendPremultiplied<screenChannel>(pixel, color, maximum);
        break;
    case kBlendOverlay:
        blendPremultiplied<overlayChannel>(pixel, color, maximum);
        break;
    case kBlendAdd:
        blendAdd(pixel, color, maximum);
        break;
    case kBlendMultiply:
        blendPremultiplied<multiplyChannel>(pixel, color, maximum);
        break;
    case kBlendSoftLight:
        blendSoftLight(pixel, color, maximum);
        break;
    case kBlendHardLight:
        blendPremultiplied<hardLightChannel>(pixel, color, maximum);
        break;
    case kBlendDarken:
        blendPremultiplied<darkenChannel>(pixel, color, maximum);
        break;
    case kBlendLighten:
        blendPremultiplied<lightenChannel>(pixel, color, maximum);
        break;
    case kBlendErase:
        // Only the alpha shrinks and the blend colour plays no part: opacity 0.25 takes an alpha
        // of 200 to 150.
        pixel[3] = storeBlendSample<Sample>((1.0 - sa) * static_cast<double>(pixel[3]));
        break;
    default:
        blendStandardPixel(pixel, color, maximum);
        break;
    }
}

// Works row by row, fetching a whole row of weights and then mixing in place. The mask is given
// the unprocessed image, so the weights do not depend on what has already been written to
// processed. Weight 0 brings back the input and weight 1 keeps the processed sample; 100 and 200
// at weight 0.25 give 125.
template <typename Image>
bool maskBlend(const ImageModSelector& mask, const Image& unprocessed, Image& processed, const RenderRegion* region)
{
    using Sample = std::remove_reference_t<decltype(*processed.buffer)>;
    // Both images are walked with one set of dimensions and one channel step, so a mismatch would
    // read or write outside a row.
    if (unprocessed.width != processed.width || unprocessed.height != processed.height ||
        unprocessed.channels != processed.channels)
        return false;
    const int channels = processed.channels;
    std::vector<float> weights(processed.width > 0 ? static_cast<std::size_t>(processed.width) : 0);
    for (int y = 0; y < processed.height; ++y) {
        const Sample* in = unprocessed.row(y);
        Sample* out = processed.row(y);
        if constexpr (std::is_same_v<Sample, float>)
            mask.maskWeightsFloat(unprocessed, y, region, weights.data());
        else
            mask.maskWeightsByte(unprocessed, y, region, weights.data());
        for (int x = 0; x < processed.width; ++x, in += channels, out += channels) {
            const float w = weights[x];
            for (int k = 0; k < channels; ++k) {
                const float v = static_cast<float>(in[k]) * (1.0f - w) + static_cast<float>(out[k]) * w;
                out[k] = convertSample<Sample>(v);
            }
        }
    }
    return true;
}

// The 8-bit sum is formed as an int, so 200 + 100 is 300 and stops at 255 instead of wrapping to
// 44.
template <typename Sample>
Sample addSamples(Sample a, uint8_t b)
{
    if constexpr (std::is_same_v<Sample, float>)
        return a + static_cast<float>(b);
    else
        return static_cast<uint8_t>(std::min(255, a + b));
}

template <typename Image>
void addImage(Image& destination, const ByteImage& source, int dx, int dy)
{
    if (!destination.buffer || !source.buffer)
        return;
    const int n = std::min(source.channels, destination.channels);
    // The overlap is kept in source coordinates. A source 10 wide at dx = -3 on a destination 5
    // wide uses source columns 3 to 7, which land on destination columns 0 to 4.
    const int firstColumn = std::max(0, -dx);
    const int endColumn = std::min(source.width, destination.width - dx);
    const int firstRow = std::max(0, -dy);
    const int endRow = std::min(source.height, destination.height - dy);
    // A source lying wholly to the left or right has no columns in common; leaving here avoids
    // forming row pointers outside the images.
    if (endColumn <= firstColumn)
        return;
    // Each source row writes to a destination row of its own, so the parallel rows never touch the
    // same samples.
    parallelFor(firstRow, endRow, [&](int y) {
        const uint8_t* in = source.row(y) + static_cast<std::size_t>(firstColumn) * source.channels;
        auto* out = destination.row(y + dy) + static_cast<std::size_t>(firstColumn + dx) * destination.channels;
        for (int x = firstColumn; x < endColumn; ++x, in += source.channels, out += destination.channels)
            for (int k = 0; k < n; ++k)
                out[k] = addSamples(out[k], in[k]);
    });
}

// Finds the pixels in the radius-sized squares at the four inner corners of the frame and blends
// the colour over those near or beyond the quarter circle. The distance to the arc's centre pixel
// decides how much colour a pixel takes.
template <typename Image>
void roundCorners(Image& image, int left, int right, int top, int bottom, int radius, const float color[4],
                  const RenderRegion* region)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    if (radius <= 0 || !image.buffer)
        return;
    const int w = image.width;
    const int h = image.height;
    // Moves the frame widths from the full image to this buffer; a width may turn negative when
    // its edge lies outside. In a full width of 1000 with a right frame of 50, a buffer 400 wide
    // at offset 0 gets right = 50 + 400 - 1000 = -550, so w - right is still 950.
    if (region) {
        left -= region->offsetX;
        top -= region->offsetY;
        right += region->offsetX + w - region->fullWidth;
        bottom += region->offsetY + h - region->fullHeight;
    }
    const int channels = image.channels;
    // Which corner column (or row) a coordinate belongs to: the right (bottom) band wins.
    auto centreOf = [radius](int v, int size, int before, int after, int& centre) {
        // The centre is the innermost pixel of the band, so opposite corners mirror each other.
        // With size 100, widths of 10 and radius 20, the left band is 10 to 29 with centre 29 and
        // the right one 70 to 89 with centre 70.
        if (v >= size - after - radius && v < size - after) {
            centre = size - after - radius;
            return true;
        }
        if (v >= before && v < before + radius) {
            centre = before + radius - 1;
            return true;
        }
        return false;
    };
    // Only the four bands can hold corner pixels.
    auto visitRows = [&](int firstRow, int endRow) {
        for (int y = std::max(0, firstRow); y < std::min(h, endRow); ++y) {
            int cy;
            if (!centreOf(y, h, top, bottom, cy))
                continue;
            auto visitColumns = [&](int firstColumn, int endColumn) {
                for (int x = std::max(0, firstColumn); x < std::min(w, endColumn); ++x) {
                    int cx;
                    if (!centreOf(x, w, left, right, cx))
                        continue;
                    const double dxc = x - cx;
                    const double dyc = y - cy;
                    const double c = std::sqrt(dxc * dxc + dyc * dyc);
                    // Closer than radius - 2 the cover is 0 anyway, so the power is skipped. The
                    // test for 0 matters at radius 1, where the single pixel is its own centre and
                    // would otherwise get a cover of 0.125.
                    if (c == 0.0 || c < radius - 2)
                        continue;
                    const double e = std::clamp(radius - c, 0.0, 2.0);
                    // From the radius outwards e is 0 and the colour covers fully; half a pixel
                    // inside gives 0.75^3, about 0.42, and one pixel inside 0.125. The threshold
                    // below drops anything more than about 1.07 pixels inside.
                    const double cover = std::pow((2.0 - e) / 2.0, 3.0);
                    if (!(cover > 0.1))
                        continue;
                    Sample* p = image.row(y) + static_cast<std::size_t>(x) * channels;
                    for (int k = 0; k < channels; ++k) {
                        // The colour is mixed in unscaled, so it must be in the same range as the
                        // samples. Channels past the fourth take the red value.
                        const double target = color[k < 4 ? k : 0];
                        p[k] = storeBlendSample<Sample>((1.0 - cover) * static_cast<double>(p[k]) + cover * target);
                    }
                }
            };
            // The left band first, then the right band unless it overlaps the left one.
            visitColumns(left, left + radius);
            // Starting no earlier than the end of the left band keeps a column from being blended
            // twice, which would thicken the soft edge: a cover of 0.125 applied twice acts like
            // 0.23.
            visitColumns(std::max(left + radius, w - right - radius), w - right);
        }
    };
    visitRows(top, top + radius);
    // The same guard for rows, when the top and bottom bands overlap.
    visitRows(std::max(top + radius, h - bottom - radius), h - bottom);
}

} // namespace

// The position in this list is the BlendMode value that blendPixel switches on, so a new name has
// to go in at the index of its enumerator.
GrowArray<GrowString> blendModeNames()
{
    GrowArray<GrowString> names;
    for (const char* name : {"Standard", "Screen", "Overlay", "Add", "Multiply", "Soft Light", "Hard Light", "Darken",
                             "Lighten", "Erase", "Opacity Mask"})
        names.append(GrowString(name));
    return names;
}

void blendPixelFloat(float pixel[4], const BlendColor& color, int mode)
{
    blendPixel(pixel, color, mode, 255.0);
}

void blendPixelByte(uint8_t pixel[4], const BlendColor& color, int mode)
{
    blendPixel(pixel, color, mode, 255.0);
}

// The maximum has to match the sample range, since it turns alpha into a fraction: 65535 must read
// as exactly 1 for an opaque pixel.
void blendPixel16(uint16_t pixel[4], const BlendColor& color, int mode)
{
    blendPixel(pixel, color, mode, 65535.0);
}

bool maskBlendFloat(const ImageModSelector& mask, const FloatImage& unprocessed, FloatImage& processed,
                    const RenderRegion* region)
{
    return maskBlend(mask, unprocessed, processed, region);
}

bool maskBlendByte(const ImageModSelector& mask, const ByteImage& unprocessed, ByteImage& processed,
                   const RenderRegion* region)
{
    return maskBlend(mask, unprocessed, processed, region);
}

void addImageAt(FloatImage& destination, const ByteImage& source, int dx, int dy)
{
    addImage(destination, source, dx, dy);
}

void addImageAt(ByteImage& destination, const ByteImage& source, int dx, int dy)
{
    addImage(destination, source, dx, dy);
}

void roundInnerCorners(FloatImage& image, int left, int right, int top, int bottom, int radius,
                       const float color[4], const RenderRegion* region)
{
    roundCorners(image, left, right, top, bottom, radius, color, region);
}

void roundInnerCorners(ByteImage& image, int left, int right, int top, int bottom, int radius,
                       const float color[4], const RenderRegion* region)
{
    roundCorners(image, left, right, top, bottom, radius, color, region);
}
