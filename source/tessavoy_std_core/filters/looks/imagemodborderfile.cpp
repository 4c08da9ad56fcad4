/*
 * Lays a picture file with a see-through opening over the photo as its border. The opening is kept
 * as four fractions of the picture's size, either measured from its alpha or handed in, and these
 * set how far the output grows and how wide the frame is. When the photo and the picture differ in
 * orientation the picture is turned a quarter clockwise, and the sizes, the insets and the drawing
 * must all follow the same turnsFor answer. Drawing decodes and scales the picture into a cache
 * that clones share, then blends it over the image by alpha.
 */
#include "filters/looks/imagemodborderfile.h"

#include "filters/engine/filterrendercontext.h"
#include "platform/parallel.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <type_traits>

namespace {

constexpr int kSeeThroughAlpha = 252; // a user picture's pixels below this alpha show the photo

// Each alpha's weight a = alpha / 255, worked out in double and kept in single precision.
struct AlphaWeights
{
    // Filled once for all 256 alphas, so blending looks a weight up instead of dividing for each
    // pixel.
    AlphaWeights()
    {
        for (int v = 0; v < 256; ++v)
            of[v] = static_cast<float>(static_cast<double>(v) / 255.0);
    }
    float of[256];
};

const AlphaWeights& alphaWeights()
{
    // A function-local static is built on the first call, and C++ makes that safe when several
    // threads arrive together.
    static const AlphaWeights weights;
    return weights;
}

// picture x a + pixel x (1 - a): floats in single precision, bytes in double and truncated.
inline void blendSample(float& pixel, float picture, float a)
{
    pixel = picture * a + pixel * (1.0f - a);
}

inline void blendSample(uint8_t& pixel, float picture, float a)
{
    const double w = a;
    // For a picture sample of 200 at alpha 128 over a pixel of 100 the sum is about 150.2, stored
    // as 150.
    pixel = saturateToByte(static_cast<double>(picture) * w + static_cast<double>(pixel) * (1.0 - w));
}

// The picture, scaled to a picture-oriented pw x ph, as an output-oriented W x H image:
// output (x, y) is the picture's column y, row W - 1 - x.
std::unique_ptr<ByteImage> turnedClockwise(const ByteImage& picture)
{
    // The sides swap: a picture 3 wide and 2 high becomes 2 wide and 3 high, and its bottom left
    // pixel lands at the top left.
    const int W = picture.height;
    const int H = picture.width;
    auto turned = std::make_unique<ByteImage>(W, H, 4);
    if (!turned->buffer)
        return nullptr;
    parallelFor(0, H, [&](int y) {
        uint8_t* out = turned->row(y);
        for (int x = 0; x < W; ++x, out += 4) {
            const uint8_t* in = picture.row(W - 1 - x) + static_cast<std::size_t>(y) * 4;
            out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = in[3];
        }
    });
    return turned;
}

} // namespace

BorderImageRef::BorderImageRef(GrowString picturePath, int w, int h)
    : path(picturePath)
    , width(w)
    , height(h)
{ }

ImageModBorderFile::ImageModBorderFile(GrowString name, GrowString title)
    : ImageModBorder(name, title)
    , cache(std::make_shared<BorderPictureCache>())
{ }

ImageModBorderFile::ImageModBorderFile(const GrowString& path, bool* success)
    : ImageModBorder(GrowString(""), GrowString(""))
    , cache(std::make_shared<BorderPictureCache>())
{
    bool loaded = false;
    ByteImage picture(path.c_str(), &loaded, 4);
    // The result is reported before the early return, so a caller sees a failed load; the opening,
    // the picture references and the aspect are then left unset by this constructor.
    if (success)
        *success = loaded;
    if (!loaded)
        return;
    const int w = picture.width;
    const int h = picture.height;
    // The bounds start crossed, so a picture with no see-through pixel fails the tests below and
    // gets no insets from them.
    int minX = w - 1;
    int maxX = 0;
    int minY = h - 1;
    int maxY = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // The bounds enclose all pixels below the limit, wherever they lie, so a see-through
            // spot near the outer edge widens the opening too.
            if (p[3] >= kSeeThroughAlpha)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    std::printf("border LRTB pixels %i %i %i %i\n", minX, maxX, minY, maxY);
    std::fflush(stdout);
    const float perColumn = 1.0f / static_cast<float>(w);
    const float perRow = 1.0f / static_cast<float>(h);
    // Stored as fractions so that they hold at any output size: an opening starting at column 100
    // of 1000 gives a left of 0.1. An opening just one column wide counts as none.
    if (minX < maxX) {
        left = static_cast<float>(minX) * perColumn;
        right = static_cast<float>(w - maxX) * perColumn;
    }
    if (minY < maxY) {
        top = static_cast<float>(minY) * perRow;
        bottom = static_cast<float>(h - maxY) * perRow;
    }
    // Both references name the same file, so drawing uses that file at any size.
    full = thumbnail = BorderImageRef(path, w, h);
    aspect = static_cast<float>(w) / static_cast<float>(h);
}

ImageModBorderFile::ImageModBorderFile(const ImageModBorderFile& other)
    : ImageModBorder(other.name, other.displayTitle)
{
    // Brings over the opening and the picture references, and also the cache pointer, which the
    // initialiser list does not set.
    copySettingsFrom(other);
}

void ImageModBorderFile::setImages(const BorderImageRef& fullPicture, const BorderImageRef& thumbnailPicture,
                                   const float* insets)
{
    full = fullPicture;
    thumbnail = thumbnailPicture;
    // The insets come in the order left, right, top, bottom; null means no frame.
    left = insets ? insets[0] : 0.0f;
    right = insets ? insets[1] : 0.0f;
    top = insets ? insets[2] : 0.0f;
    bottom = insets ? insets[3] : 0.0f;
    aspect = full.width > 0 && full.height > 0 ? static_cast<float>(full.width) / static_cast<float>(full.height)
                                               : -1.0f;
    // A new cache rather than an emptied one, because clones may still be drawing from the old
    // one.
    cache = std::make_shared<BorderPictureCache>();
}

void ImageModBorderFile::takePictures(const ImageModBorderFile& other)
{
    left = other.left;
    right = other.right;
    top = other.top;
    bottom = other.bottom;
    aspect = other.aspect;
    full = other.full;
    thumbnail = other.thumbnail;
    // Shares the cache rather than copying it, so a clone reuses a picture that is already decoded
    // and scaled.
    cache = other.cache;
}

void ImageModBorderFile::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // A source of another kind passes on only its general settings and leaves the pictures as they
    // are.
    if (const auto* other = dynamic_cast<const ImageModBorderFile*>(&source); other && other != this)
        takePictures(*other);
}

ImageMod* ImageModBorderFile::clone() const
{
    return new ImageModBorderFile(*this);
}

bool ImageModBorderFile::turnsFor(float x) const
{
    // A photo of aspect 1.5 turns a picture of aspect 0.67. If either is exactly square, nothing
    // turns.
    return (x > 1.0f && aspect < 1.0f) || (x < 1.0f && aspect > 1.0f);
}

float ImageModBorderFile::outputAspect(float x) const
{
    return turnsFor(x) ? 1.0f / aspect : aspect;
}

float ImageModBorderFile::openingAspect(float x) const
{
    // With aspect 1.5, side insets adding up to 0.2 and top and bottom adding up to 0.1, b is 1.2
    // and c is 0.9, so the opening's aspect is 1.33, or 0.75 when turned.
    const float b = (1.0f - (left + right)) * aspect;
    const float c = 1.0f - (top + bottom);
    return turnsFor(x) ? c / b : b / c;
}

void ImageModBorderFile::outputSize(float sw, float sh, const float* crop, float degrees, float& width,
                                    float& height) const
{
    float w;
    float h;
    borderVisibleSize(sw, sh, crop, degrees, true, w, h);
    const bool turned = turnsFor(w / h);
    // The visible photo should fill the opening, so each side grows by one over the share the
    // opening leaves: insets adding up to 0.2 turn 1600 into 2000. When turned, the top and bottom
    // insets lie along the output's width, so the factors swap.
    const float gw = 1.0f / (1.0f - (left + right));
    const float gh = 1.0f / (1.0f - (top + bottom));
    const float nw = turned ? gh * w : gw * w;
    const float nh = turned ? gw * h : gh * h;
    const float e = turned ? 1.0f / aspect : aspect;
    // Takes the largest size of the border's aspect inside the grown one: 2000 x 1500 at aspect
    // 1.5 becomes 2000 x 1333.
    if (e > nw / nh) {
        width = nw;
        height = static_cast<float>(borderPixels(nw / e + 0.5f));
    } else {
        width = static_cast<float>(borderPixels(e * nh + 0.5f));
        height = nh;
    }
    const float largestWidth = static_cast<float>(turned ? full.height : full.width);
    const float largestHeight = static_cast<float>(turned ? full.width : full.height);
    // The output never exceeds the full picture's own pixels; if either side would, both take the
    // picture's size.
    if (width > largestWidth || height > largestHeight) {
        width = largestWidth;
        height = largestHeight;
    }
}

ImageInsets ImageModBorderFile::frameWidths(float w, float h, float) const
{
    if (turnsFor(w / h))
        return ImageInsets{borderPixels(bottom * w), borderPixels(top * w), borderPixels(h * left),
                           borderPixels(h * right)};
    return ImageInsets{borderPixels(w * left), borderPixels(w * right), borderPixels(top * h), borderPixels(h * bottom)};
}

template <typename Image>
void ImageModBorderFile::layPicture(Image& image, const FilterRenderContext* ctx)
{
    // Held until the last row is blended, because the loop reads the scaled picture straight out
    // of the shared cache.
    std::lock_guard<std::mutex> hold(borderPictureLock);
    if (!image.buffer || !cache)
        return;
    const BorderOutputPlace place(image.width, image.height, contextRegion(ctx));
    const int W = place.width;
    const int H = place.height;
    if (W <= 0 || H <= 0)
        return;
    const bool turned = turnsFor(static_cast<float>(W) / static_cast<float>(H));
    // The thumbnail serves while the output is no wider than it; with a thumbnail 400 wide, an
    // output of 500 takes the full picture. Only widths are compared, using the thumbnail's height
    // when it will be turned.
    const BorderImageRef& chosen = W > (turned ? thumbnail.height : thumbnail.width) ? full : thumbnail;

    BorderPictureCache& c = *cache;
    // The scaled copy is made for the full output's size, so parts of one output reuse it; a new
    // size or path drops it.
    if (c.scaled && (c.scaled->width != W || c.scaled->height != H || !(c.scaledPath == chosen.path)))
        c.scaled.reset();
    if (!c.scaled) {
        if (!c.decoded || !(c.decodedPath == chosen.path)) {
            // Released before the load, so two decoded pictures are not held at once. If the load
            // fails the image stays unchanged and the next call tries again.
            c.decoded.reset();
            bool loaded = false;
            auto picture = std::make_unique<ByteImage>(chosen.path.c_str(), &loaded, 4);
            if (!loaded)
                return;
            c.decoded = std::move(picture);
            c.decodedPath = chosen.path;
        }
        // Scaled in the picture's own orientation, then turned once into the output's.
        std::unique_ptr<ByteImage> scaled(
            transformByteImage(*c.decoded, turned ? H : W, turned ? W : H, nullptr, 0.0f, nullptr, nullptr));
        if (scaled && turned)
            scaled = turnedClockwise(*scaled);
        if (!scaled || !scaled->buffer)
            return;
        c.scaled = std::move(scaled);
        c.scaledPath = chosen.path;
    }

    const ByteImage& picture = *c.scaled;
    const float* weight = alphaWeights().of;
    const int channels = image.channels;
    const int colours = std::min(channels, 3);
    // From four channels up, the fourth is drawn towards 255: a byte alpha of 100 under a picture
    // alpha of 128 becomes 177.
    const bool withAlpha = channels >= 4;
    parallelFor(0, image.height, [&](int y) {
        if (!place.rowInside(y))
            return;
        auto* p = image.row(y) + static_cast<std::size_t>(place.firstColumn) * channels;
        // The scaled picture covers the whole output, so the part's offsets are added to find its
        // pixel. The row test and the column range keep this inside the picture.
        const uint8_t* q = picture.row(place.offsetY + y) + static_cast<std::size_t>(place.offsetX + place.firstColumn) * 4;
        for (int x = place.firstColumn; x < place.endColumn; ++x, p += channels, q += 4) {
            if (q[3] == 0)
                continue; // weight 0: the pixel stays exactly as it is
            const float a = weight[q[3]];
            for (int k = 0; k < colours; ++k)
                blendSample(p[k], static_cast<float>(q[k]), a);
            // The picture covers the photo by its alpha: the result is at least as opaque.
            if (withAlpha)
                blendSample(p[3], 255.0f, a);
        }
    });
}

void ImageModBorderFile::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    layPicture(image, ctx);
}

void ImageModBorderFile::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    layPicture(image, ctx);
}
