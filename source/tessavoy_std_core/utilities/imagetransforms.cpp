/*
 * Crops, scales and turns a picture into a destination image, and paints a soft red spot into an
 * 8-bit one. The public transform functions share one template, which settles the output size,
 * takes shortcuts for empty and unchanged pictures, and otherwise maps each destination pixel back
 * to a source position through a single matrix. The source can be a finished image or rows that a
 * decoder is still delivering; then the work goes in bands, each started once the source rows it
 * reads have arrived. A destination that holds just one band is overwritten by the next, so its
 * rows must be consumed in the callbacks.
 */
#include "utilities/imagetransforms.h"

#include "platform/parallel.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

// Gives the zoom at which a picture turned about its centre still covers its own frame, by the law
// of sines on the half diagonal. The result is sin(theta + alpha) / sin(alpha), with alpha the
// angle between the diagonal and the long side. A 100 x 100 picture at 45 degrees needs about
// 1.414, and a 200 x 100 picture at 90 degrees needs 2.
float rotationFillScale(float width, float height, float degrees)
{
    const float small = std::min(width, height);
    const float large = std::max(width, height);
    // No frame to cover, or no usable angle: nothing to zoom.
    if (degrees == 0.0f || !std::isfinite(degrees) || !(small > 0.0f))
        return 1.0f;
    float a = std::fabs(degrees);
    // The angle is folded into 0 to 90 degrees, as the cover is the same for mirrored and
    // half-turned frames. 270.5 becomes 90.5 and then 89.5.
    const float whole = std::trunc(a);
    a = std::fmod(whole, 180.0f) + (a - whole);
    if (a > 90.0f)
        a = 180.0f - a;
    const double pi = 3.14159265358979323846;
    const double alpha = std::atan(small * 0.5 / (large * 0.5));
    const double theta = a * 0.0027777778 * pi * 2.0;
    const double d = std::sqrt((static_cast<double>(large) * large + static_cast<double>(small) * small) * 0.25);
    return static_cast<float>(d / ((std::sin(alpha) / std::sin(pi - (theta + alpha))) * d));
}

namespace {

// An 8-bit row as the floats it converts to (v becomes v.0).
void rowAsFloats(const std::uint8_t* from, float* out, std::size_t samples)
{
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<float>(from[i]);
}

template <typename Image>
void clearToOpaqueBlack(Image& image)
{
    // Images with fewer than 3 channels have no alpha to set, and zero bytes also read as 0.0f.
    if (image.channels < 3) {
        if (image.buffer)
            std::memset(image.buffer, 0, image.sampleCount() * sizeof(*image.buffer));
    } else if constexpr (std::is_same_v<Image, FloatImage>) {
        image.clearOpaque();
    } else {
        image.fill(0.0f);
    }
}

// trunc(position) + offset limited to the columns (rows) 0 .. size - 1; NaN and
// out-of-range crop fractions cannot overflow the conversion.
int cropEdge(float position, long long offset, int size)
{
    const long long edge = static_cast<long long>(clampFloat(position, -1e9f, 1e9f)) + offset;
    // The size must be at least 1, or the clamp's limits would cross; the caller checks that
    // first.
    return static_cast<int>(std::clamp<long long>(edge, 0, size - 1));
}

// Returns the destination, or a new image that the caller owns when none was passed. Null comes
// back only when that new image could not be allocated. The crop fractions are in the order left,
// right, top, bottom, each measured inwards from its own edge.
template <typename Image, typename Source>
Image* transform(const Source& source, int width, int height, const float* cropFractions, float degrees,
                 const ImageInsets* insets, Image* destination, bool forceNearest)
{
    using Sample = std::remove_pointer_t<decltype(destination->buffer)>;
    constexpr bool streamed = std::is_same_v<Source, StreamedRows>;
    // A source without a buffer counts as 0 x 0, so the later size checks treat it as empty.
    const int W = source.buffer ? source.width : 0;
    const int H = source.buffer ? source.height : 0;
    const float l = cropFractions ? cropFractions[0] : 0.0f;
    const float r = cropFractions ? cropFractions[1] : 0.0f;
    const float t = cropFractions ? cropFractions[2] : 0.0f;
    const float b = cropFractions ? cropFractions[3] : 0.0f;
    const ImageInsets in = insets ? *insets : ImageInsets{};
    const float fw = static_cast<float>(W);
    const float fh = static_cast<float>(H);

    const bool sizeFromCrop = width <= 0 || height <= 0;
    if (sizeFromCrop) {
        width = 0;
        height = 0;
        if (W > 0 && H > 0) {
            // Both edges are pixel indices, and the insets push them outwards as far as the source
            // allows. With W = 1000, l = 0.1, r = 0.2 and no insets, left is 100, right is 799 and
            // the width is 699.
            const int left = cropEdge(fw * l, -static_cast<long long>(in.left), W);
            const int right = cropEdge((fw - 1.0f) - fw * r, in.right, W);
            const int top = cropEdge(fh * t, -static_cast<long long>(in.top), H);
            const int bottom = cropEdge((fh - 1.0f) - fh * b, in.bottom, H);
            width = std::max(right - left, 0);
            height = std::max(bottom - top, 0);
        }
    }

    // Banding needs both callbacks: one to wait for source rows, the other to hand over each band
    // before its buffer is reused.
    int bandRows = 0; // above 0: the destination is one band (see StreamedRows)
    if constexpr (streamed)
        if (source.bandRows > 0 && source.waitForRows && source.rowsLaid)
            bandRows = std::min(source.bandRows, height);
    Image* made = nullptr;
    if (destination) {
        destination->resize(width, bandRows > 0 ? bandRows : height, source.channels);
    } else {
        made = new Image(width, bandRows > 0 ? bandRows : height, source.channels);
        destination = made;
    }
    // The local width and height still hold the requested size, while a failed image has reset its
    // own. A caller's destination is returned empty rather than deleted.
    if (width > 0 && height > 0 && !destination->buffer) {
        // The buffer could not be allocated.
        delete made;
        return made ? nullptr : destination;
    }
    // A float picture with colour is cleared a row at a time, just before the row is
    // sampled (while a decoder still writes the source, and while the row is in the
    // cache); any other at once. Every end without sampling clears it whole.
    const bool clearRows = std::is_same_v<Image, FloatImage> && destination->channels >= 3;
    if (!clearRows)
        clearToOpaqueBlack(*destination);
    // This value stands for the ends without scaling; a sampled picture gets its own scale at the
    // end.
    destination->scale = source.scale;

    // A band destination with nothing to sample is laid black, band by band.
    const auto layBlack = [&] {
        if constexpr (streamed) {
            if (bandRows > 0 && destination->buffer) {
                // With height 100 and bandRows 40 the rounds cover rows 0 to 39, 40 to 79 and 80
                // to 99. The callback gets the row's number in the picture, while the buffer is
                // indexed from the start of the band.
                for (int y = 0; y < height; y += bandRows) {
                    const int end = std::min(height, y + bandRows);
                    clearToOpaqueBlack(*destination);
                    if (source.rowFinished)
                        for (int row = y; row < end; ++row)
                            source.rowFinished(row, destination->row(row - y));
                    source.rowsLaid(y, end);
                }
                return;
            }
        }
        if (clearRows)
            clearToOpaqueBlack(*destination);
    };
    // The inner area left for the picture once the insets are taken off. It is computed in 64
    // bits, so extreme insets cannot overflow, and an area of zero or less leaves only black.
    const long long m = static_cast<long long>(width) - in.left - in.right;
    const long long n = static_cast<long long>(height) - in.top - in.bottom;
    if (!destination->buffer || W <= 0 || H <= 0 || m <= 0 || n <= 0) {
        layBlack();
        return destination;
    }

    const bool copied = width == W && height == H && degrees == 0.0f && l == 0.0f && r == 0.0f && t == 0.0f &&
                        b == 0.0f && m == width && n == height;
    // An unchanged picture needs no matrix. With a band destination it goes on to the band loop
    // below, which copies its rows there.
    if (copied && bandRows == 0) {
        if constexpr (streamed) {
            // All source rows must be present before the copy, since the rows are not taken in any
            // promised order.
            if (source.waitForRows)
                source.waitForRows(H);
            const std::size_t samples = static_cast<std::size_t>(W) * source.channels;
            parallelFor(0, H, [&](int y) {
                float* out = destination->row(y);
                rowAsFloats(source.row(y), out, samples);
                if (source.rowFinished)
                    source.rowFinished(y, out);
            });
            if (source.rowsLaid)
                source.rowsLaid(0, H);
        } else {
            destination->sampleNearest(source);
        }
        return destination;
    }

    // The crop rectangle, fitted to the inner aspect about its centre.
    float x0 = fw * l;
    float x1 = fw - fw * r;
    float y0 = fh * t;
    const float ch = fh - fh * b - y0;
    const float cw = x1 - x0;
    // Written as a negation so that NaN fractions also end here.
    if (!(cw > 0.0f && ch > 0.0f)) {
        layBlack();
        return destination; // the fractions leave nothing of the source
    }
    const float aspect = static_cast<float>(m) / static_cast<float>(n);
    // The longer direction of the crop is trimmed equally on both sides. A 4000 x 3000 source into
    // 1000 x 1000 gives aspect 1 against 1.333, so x0 becomes 500, x1 becomes 3500 and S is 3. The
    // trimmed bottom edge is not kept, because S serves both axes.
    if (aspect >= cw / ch) {
        y0 += (ch - cw / aspect) * 0.5f;
    } else {
        x0 += (cw - ch * aspect) * 0.5f;
        x1 = x0 + ch * aspect;
    }
    float S = (x1 - x0) / static_cast<float>(m);
    // A crop within one pixel of the target width is taken pixel for pixel instead of being
    // resampled: 800.4 source columns into 800 would otherwise give a scale of 1.0005.
    if (std::fabs((x1 - x0) - static_cast<float>(m)) < 1.0f || sizeFromCrop)
        S = 1.0f;
    const float F = rotationFillScale(fw, fh, degrees);

    // Each matrix multiplied in acts before the ones already there, so the steps go in
    // from the last to the first.
    Matrix4f M;
    Matrix4f rotation;
    rotationMatrix4f(rotation, 0.0f, 0.0f, 1.0f, degrees);
    // The finished matrix leads from destination to source: take off the insets, scale by S, move
    // to the crop corner, then turn and shrink about the source's centre. Dividing by F reads a
    // smaller part of the source, which enlarges the picture enough to hide the turned corners.
    multiplyMatrix4f(M, Matrix4f::translation(fw * 0.5f, fh * 0.5f));
    multiplyMatrix4f(M, Matrix4f::scaling(1.0f / F, 1.0f / F));
    multiplyMatrix4f(M, rotation);
    multiplyMatrix4f(M, Matrix4f::translation(-(fw * 0.5f), -(fh * 0.5f)));
    multiplyMatrix4f(M, Matrix4f::translation(x0, y0));
    multiplyMatrix4f(M, Matrix4f::scaling(S, S));
    multiplyMatrix4f(M, Matrix4f::translation(-static_cast<float>(in.left), -static_cast<float>(in.top)));

    // Source pixels per destination pixel after the zoom. A value above 2 is widened, so 3 becomes
    // 3.54; exactly 1 without a turn needs no averaging.
    float footprint = S / F;
    if (footprint > 2.0f)
        footprint *= 1.18f;
    const bool nearest = forceNearest || (footprint == 1.0f && degrees == 0.0f);

    // The limit also keeps the writes within the scratch array used for one sample.
    const int written = std::min({destination->channels, source.channels, kMaxSampleChannels});
    const std::size_t dc = static_cast<std::size_t>(destination->channels);
    const std::size_t sc = static_cast<std::size_t>(source.channels);
    const auto store = [](Sample* out, const auto* in, int count) {
        for (int k = 0; k < count; ++k) {
            if constexpr (std::is_same_v<Sample, float>)
                out[k] = clampFloat(static_cast<float>(in[k]), 0.0f, 255.0f);
            else
                out[k] = in[k];
        }
    };
    int bandFirst = 0; // the destination row of row 0 of the buffer
    constexpr int kAheadEvery = 8;
    // M[0] and M[1] are the source steps in x and y for one destination pixel along a row, so this
    // is the distance covered by 24 pixels.
    const float aheadX = 24.0f * M[0];
    const float aheadY = 24.0f * M[1];
    const bool wholePixels = written == static_cast<int>(dc);
    const auto rowBody = [&](int y) {
        const float fy = static_cast<float>(y);
        Sample* out = destination->row(y - bandFirst);
        const auto clear = [&](Sample* p) { // as clearOpaque: black, alpha 255
            p[0] = p[1] = p[2] = Sample(0);
            if (dc == 4)
                p[3] = Sample(255);
        };
        // A sample that writes every channel leaves only the pixels it misses to clear.
        if (clearRows && !wholePixels)
            for (int x = 0; x < width; ++x)
                clear(out + static_cast<std::size_t>(x) * dc);
        Sample sample[kMaxSampleChannels];
        for (int x = 0; x < width; ++x, out += dc) {
            const float fx = static_cast<float>(x);
            // Each position is computed afresh from x and y, so rounding errors do not build up
            // along the row and rows can run independently.
            const float sx = fx * M[0] + fy * M[4] + M[12];
            const float sy = fx * M[1] + fy * M[5] + M[13];
            if (x % kAheadEvery == 0) {
                // A turned row crosses the source's rows, which the hardware does not
                // foresee: the two rows a pixel further on reads are asked for now.
                const int ahead = clampToIndex(sy + aheadY, H);
                const auto* p = source.row(ahead) + static_cast<std::size_t>(clampToIndex(sx + aheadX, W)) * sc;
                __builtin_prefetch(p);
                __builtin_prefetch(p + (ahead + 1 < H ? static_cast<std::size_t>(W) * sc : 0));
            }
            if (nearest) {
                // Positions outside the source repeat its border pixels here, whereas a failed
                // area sample below leaves black.
                const auto* p = source.row(clampToIndex(sy + 0.5f, H)) +
                                  static_cast<std::size_t>(clampToIndex(sx + 0.5f, W)) * sc;
                store(out, p, written);
            } else if (source.sampleArea(sx, sy, footprint, sample)) {
                store(out, sample, written);
            } else if (clearRows && wholePixels) {
                // This pixel was not cleared beforehand and would keep whatever the buffer held.
                // In the other cases it is already black.
                clear(out);
            }
        }
    };
    bool waits = false;
    if constexpr (streamed)
        waits = static_cast<bool>(source.waitForRows);
    // Without a wait callback bandRows is 0, so the destination has its full height and all rows
    // can run at once.
    if (!waits) {
        parallelFor(0, height, rowBody);
    } else if constexpr (streamed) {
        // needed[y]: the source rows that destination rows 0 .. y read, with a margin
        // for the sample's footprint and rounding; rows go in bands as the rows arrive.
        // A picture copied as it is into a band: row y reads source row y alone.
        const std::size_t samples = static_cast<std::size_t>(W) * source.channels;
        const auto copyRow = [&](int y) { rowAsFloats(source.row(y), destination->row(y - bandFirst), samples); };
        std::vector<int> needed(static_cast<std::size_t>(height));
        int most = 0;
        for (int y = 0; y < height; ++y) {
            const float fy = static_cast<float>(y);
            const float last = static_cast<float>(width - 1);
            // The source y is linear in x, so its largest value along a row lies at one of the two
            // ends.
            const float top = std::max(fy * M[5] + M[13], last * M[1] + fy * M[5] + M[13]);
            const float reach = top + footprint * 0.5f + 3.0f;
            // With S = 3, no turn and y0 = 0, row 10 has top 30 and footprint 3.54, so reach is
            // 34.77 and 34 rows are needed. A reach at or past H, or NaN, asks for the whole
            // source.
            const int rows = reach < static_cast<float>(H) ? static_cast<int>(std::max(reach, 1.0f)) : H;
            // The running maximum never falls, so the last row of a band states the need of the
            // whole band. A picture turned upside down therefore waits for nearly the whole source
            // at its first row.
            most = std::max(most, copied ? y + 1 : rows);
            needed[static_cast<std::size_t>(y)] = most;
        }
        constexpr int kBand = 32;
        const int longest = bandRows > 0 ? bandRows : height;
        int available = 0;
        for (int y = 0; y < height;) {
            const int want = needed[static_cast<std::size_t>(std::min({y + kBand, y + longest, height}) - 1)];
            if (available < want)
                available = source.waitForRows(want);
            int end = y;
            // The band takes in every further row that is already covered, so it grows past kBand
            // when the decoder is ahead, but never past the destination buffer.
            while (end < height && end < y + longest && needed[static_cast<std::size_t>(end)] <= available)
                ++end;
            if (end == y) // the decode ended early: what it left is all there is
                end = std::min(height, y + longest);
            // The row functions read this by reference, so it may change only between two parallel
            // runs.
            if (bandRows > 0)
                bandFirst = y;
            parallelFor(y, end, [&](int row) {
                copied ? copyRow(row) : rowBody(row);
                if (source.rowFinished)
                    source.rowFinished(row, destination->row(row - bandFirst));
            });
            // Called after the parallel run, so the ranges arrive in rising order and without
            // gaps, unlike the calls for single rows.
            if (source.rowsLaid)
                source.rowsLaid(y, end);
            y = end;
        }
    }
    // Scales multiply: S = 3 on a source of scale 2 gives 6. The zoom F that covers a turn is not
    // included.
    destination->scale = S * source.scale;
    return destination;
}

} // namespace

// The last argument is ignored: nearest sampling is used here only when the scale and angle call
// for it.
FloatImage* transformImage(const FloatImage& source, int width, int height, const float* cropFractions,
                           float degrees, const ImageInsets* insets, FloatImage* destination, bool)
{
    return transform(source, width, height, cropFractions, degrees, insets, destination, false);
}

FloatImage* transformImageFromRows(const StreamedRows& source, int width, int height, const float* cropFractions,
                                   float degrees, const ImageInsets* insets, FloatImage* destination)
{
    return transform(source, width, height, cropFractions, degrees, insets, destination, false);
}

ByteImage* transformByteImage(const ByteImage& source, int width, int height, const float* cropFractions,
                              float degrees, const ImageInsets* insets, ByteImage* destination, bool nearest)
{
    return transform(source, width, height, cropFractions, degrees, insets, destination, nearest);
}

// Paints red 190 within the inner radius, fading to 0 at the outer one, and leaves pixels outside
// and alpha as they were. Distances are compared as squares, which saves a root per pixel. The
// unnamed argument has no effect.
void ByteImage::paintEllipticalSpot(int innerRadius, int outerRadius, float, float yScale, float degrees)
{
    if (!buffer)
        return;
    const float ri = static_cast<float>(innerRadius);
    const float ro = static_cast<float>(outerRadius);
    const double inner2 = std::trunc(ri * ri);
    const double outer2 = std::trunc(ro * ro);
    const int cx = width / 2;
    const int cy = height / 2;

    // The angle matters only for a stretched spot, since a circle looks the same at any turn.
    const bool stretched = yScale != 1.0f;
    Matrix4 M;
    if (stretched) {
        Matrix4 rotation;
        rotationMatrix4(rotation, 0.0f, 0.0f, 1.0f, degrees);
        multiplyMatrix4(M, Matrix4::translation(cx, cy));
        multiplyMatrix4(M, rotation);
        multiplyMatrix4(M, Matrix4::scaling(1.0, yScale));
        multiplyMatrix4(M, Matrix4::translation(-cx, -cy));
        // The matrix built so far stretches and turns a circle into the spot. Its inverse takes
        // each pixel back to where the spot is a plain circle, so one distance test serves both
        // shapes.
        invertMatrix4(M);
    }

    const int written = std::min(channels, 3);
    const std::size_t c = static_cast<std::size_t>(channels);
    parallelFor(0, height, [&](int y) {
        uint8_t* p = row(y);
        for (int x = 0; x < width; ++x, p += c) {
            double px = x;
            double py = y;
            if (stretched) {
                const double w = x * M[3] + y * M[7] + M[15];
                px = (x * M[0] + y * M[4] + M[12]) / w;
                py = (x * M[1] + y * M[5] + M[13]) / w;
            }
            const double q = std::trunc((px - cx) * (px - cx) + (py - cy) * (py - cy));
            if (!(q <= inner2) && !(q <= outer2))
                continue; // outside the spot (or no position at all)
            uint8_t red = 190;
            if (q > inner2) {
                // The fade is linear in the squared distance. With radii 10 and 20, q = 250 lies
                // halfway between 100 and 400, so fall is 0.5 and red is 95. Reaching this line
                // means inner2 < q <= outer2, so the divisor is above 0.
                const float fall = 1.0f - static_cast<float>(q - inner2) / static_cast<float>(outer2 - inner2);
                red = static_cast<uint8_t>(std::max(fall, 0.0f) * 190.0f);
            }
            const uint8_t pixel[3] = {red, 0, 0};
            for (int k = 0; k < written; ++k)
                p[k] = pixel[k];
        }
    });
}
