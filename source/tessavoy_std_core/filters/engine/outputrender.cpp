#include "filters/engine/outputrender.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/processedimagestate.h"
#include "filters/engine/processingqueue.h"
#include "filters/engine/renderregion.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodaspectratio.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "filters/utility/outputgeometry.h"
#include "media/mediainfo.h"
#include "platform/failurereason.h"
#include "platform/imagecodecs.h"
#include "platform/parallel.h"
#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

bool hasTransparency(const FloatImage& image)
{
    if (image.channels != 4 || !image.buffer)
        return false;
    const std::size_t count = image.sampleCount();
    for (std::size_t i = 3; i < count; i += 4)
        if (image.buffer[i] < 255.0f)
            return true;
    return false;
}

// trunc(257 f), saturated to 16 bits (NaN gives 0).
inline uint16_t toWord(float f)
{
    return saturateToWord(static_cast<double>(f) * 257.0);
}

// Rows 0 .. count - 1 of image into output rows first .. first + count - 1: 16-bit
// outputs keep v = trunc(257 f), 8-bit outputs its high byte.
template <typename Sample>
void convertRows(const FloatImage& image, IntImage& output, Sample* data, int width, int first, int count)
{
    const int n = output.channels;
    const int last = image.channels - 1;
    parallelFor(0, count, [&](int y) {
        const float* in = image.row(y);
        Sample* out = data + static_cast<std::size_t>(first + y) * output.width * n;
        if (n == image.channels) {
            // Sample for sample: one flat loop the compiler can widen.
            const std::size_t samples = static_cast<std::size_t>(width) * n;
            for (std::size_t i = 0; i < samples; ++i) {
                const uint16_t v = toWord(in[i]);
                out[i] = static_cast<Sample>(sizeof(Sample) == 1 ? v >> 8 : v);
            }
            return;
        }
        for (int x = 0; x < width; ++x, in += image.channels, out += n)
            for (int k = 0; k < n; ++k) {
                const uint16_t v = toWord(in[std::min(k, last)]);
                out[k] = static_cast<Sample>(sizeof(Sample) == 1 ? v >> 8 : v);
            }
    });
}

void convertToOutput(const FloatImage& image, IntImage& output, int first = 0)
{
    const int width = std::min(image.width, output.width);
    const int count = std::min(image.height, output.height - first);
    if (!image.buffer || !output.data || width <= 0 || count <= 0)
        return;
    if (output.depth == IntImage::Depth16)
        convertRows(image, output, output.data16(), width, first, count);
    else
        convertRows(image, output, output.data8(), width, first, count);
}

// The colour profile the output is tagged with: that of an enabled profile filter.
ImageModColorProfile* tagOutputProfile(const GrowArray<ImageMod*>& list, MediaInfo* info)
{
    auto* profile = dynamic_cast<ImageModColorProfile*>(findFilterByTag(list, kTagColorProfile));
    if (profile && profile->enabled && profile->manager && info) {
        info->fIccProfile = profile->manager->imageProfile;
        info->fProfileKind = profile->manager->profileKind;
    }
    return profile;
}

// From the working space of the colour-profile filter (none: the display's) to sRGB.
void convertOutputToSrgb(IntImage& output, const ImageModColorProfile* profile)
{
    const TSColorManager* held = profile ? profile->manager.get() : nullptr;
    const int id = held ? held->profileKind : kColorSpaceNone;
    if (id != kColorSpaceNone && id != kColorSpaceSrgb) {
        TSColorManager working;
        if (id == kColorSpaceCustom)
            working.setProfile(kColorSpaceCustom, held->imageProfile);
        else
            working.setProfileType(id);
        if (id != kColorSpaceDisplay)
            applyColorTransform(output, working);
    }
    TSColorManager srgb;
    srgb.setProfileType(kColorSpaceSrgb);
    applyReverseColorTransform(output, srgb);
}

// No output larger than the largest picture the loaders open: a document may ask for
// any size, and its buffers would be gigabytes long before a kernel ran.
bool outputSizeFits(int width, int height)
{
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxCodecPixels)
        return true;
    setFailureReason("The output size " + std::to_string(width) + " x " + std::to_string(height) + " is too large.");
    return false;
}

bool hasTransparency(const StreamedRows&)
{
    return false; // streamed rows are opaque RGB
}

bool isEmpty(const FloatImage& source)
{
    return !source.buffer;
}

bool isEmpty(const StreamedRows& source)
{
    return !source.buffer;
}

void layGeometry(const FloatImage& source, FloatImage& geometry, const GrowArray<ImageMod*>& list, int width,
                 int height, RenderRegion* region)
{
    applyGeometryFilters(source, geometry, list, width, height, true, region);
}

void layGeometry(const StreamedRows& source, FloatImage& geometry, const GrowArray<ImageMod*>& list, int width,
                 int height, RenderRegion* region)
{
    applyGeometryFiltersToRows(source, geometry, list, width, height, true, region);
}

// The filters of a list whose whole work is Exposure, a kernel of each pixel alone,
// cloned for a render row by row; none when any other filter would do work (the
// crop, size and colour-profile filters do theirs in the geometry and the output).
std::optional<std::vector<std::unique_ptr<ImageMod>>> pixelByPixelFilters(const GrowArray<ImageMod*>& list)
{
    std::vector<std::unique_ptr<ImageMod>> clones;
    for (ImageMod* filter : list) {
        const std::type_info& kind = typeid(*filter);
        if (kind == typeid(ImageModCrop) || kind == typeid(ImageModConstrainSize) || kind == typeid(ImageModExactSize) ||
            kind == typeid(ImageModAspectRatio) || kind == typeid(ImageModColorProfile))
            continue;
        if (kind != typeid(ImageModExposure) || filter->needsAnalysisImage() || filter->passCount() != 1)
            return std::nullopt;
        if (!filter->enabled)
            continue;
        ImageMod* copy = filter->clone();
        copy->copySettingsFrom(*filter);
        clones.emplace_back(copy);
    }
    return clones;
}

// The float rows a render handed to its saver as it goes holds at once.
constexpr int kStreamedBandRows = 64;

// An output handed to its saver while it renders: the saver starts once the output is
// sized and tagged, and reads each row once the gate says it is final. The render
// holds back the last row; finish gives it (or ends the rows short) and waits for
// the saver.
class EarlyOutput
{
public:
    std::function<void(const RowsReady&)> save; // runs on the saver's thread
    bool saved = false;

    ~EarlyOutput() { finish(false); }
    bool started() const { return saver.joinable(); }
    void start()
    {
        saver = std::thread([this] {
            const RowsReady ready = [this](int wanted) { return final.wait(wanted); };
            save(ready);
        });
    }
    void publish(int rows) { final.publish(rows); }
    // Returns once the saver has ended: with whole, after it had every row.
    void finish(bool whole, int height = 0)
    {
        if (!started())
            return;
        if (whole)
            final.publish(height);
        final.end();
        saver.join();
    }

private:
    RowCount final;
    std::thread saver;
};

template <typename Source>
bool render(const Source& source, IntImage& output, int width, int height, GrowArray<ImageMod*> list,
            bool convertToSrgb, MediaInfo* info, std::unique_ptr<FloatImage>* spent = nullptr,
            EarlyOutput* early = nullptr)
{
    if (width < 1 || height < 1)
        computeOutputGeometry(&width, &height, nullptr, nullptr, source.width, source.height, list, 0, 0);
    if (!outputSizeFits(width, height))
        return false;
    auto state = std::make_unique<ProcessedImageState>(false, 256);

    auto geometry = std::make_unique<FloatImage>();
    RenderRegion region;
    // Streamed rows whose filters work pixel by pixel are filtered band by band as the
    // geometry lays them, beside the decoder; the same pixels as filtering the whole.
    int filteredRows = 0;
    bool filtered = false;
    bool converted = false;
    if constexpr (std::is_same_v<Source, StreamedRows>) {
        const std::optional<std::vector<std::unique_ptr<ImageMod>>> filters = pixelByPixelFilters(list);
        // Each row filtered is converted, and handed to the saver with its band.
        if (filters && early && !convertToSrgb) {
            tagOutputProfile(list, info);
            output.resize(width, height, IntImage::RGB);
            if (!output.data) {
                setFailureReasonFromErrno(ENOMEM);
                return false;
            }
            // Its faults are taken while the decoder gets to the first rows the render reads.
            touchPages(output.data, output.byteCount());
            if (info)
                info->fBitDepth = output.depth == IntImage::Depth16 ? 16 : 8;
            early->start();
            converted = true;
        }
        // Rows first .. end - 1, from `rows` on, filtered and converted for the saver.
        const auto filterRows = [&](float* rows, int first, int end) {
            FloatImage band;
            band.ownsBuffer = false;
            band.buffer = rows;
            band.width = geometry->width;
            band.height = end - first;
            band.channels = geometry->channels;
            band.colorChannels = geometry->colorChannels;
            band.scale = geometry->scale;
            FilterRenderContext ctx;
            ctx.region = &region;
            for (const std::unique_ptr<ImageMod>& filter : *filters)
                filter->processFloat(band, &ctx);
            if (converted)
                convertToOutput(band, output, first);
            band.buffer = nullptr;
        };
        if (filters) {
            // Each row as the worker that laid it finishes it, while it is in its cache;
            // the saver's rows need no whole picture of floats, only a band of them.
            StreamedRows rows = source;
            rows.rowFinished = [&](int y, float* row) { filterRows(row, y, y + 1); };
            rows.rowsLaid = [&](int, int end) {
                filteredRows = end;
                if (converted)
                    early->publish(std::min(end, height - 1));
            };
            if (converted)
                rows.bandRows = kStreamedBandRows;
            layGeometry(rows, *geometry, list, width, height, &region);
            // Rows laid without the bands (a picture with nothing to sample) are filtered whole.
            if (!converted && geometry->buffer && filteredRows < geometry->height)
                filterRows(geometry->row(filteredRows), filteredRows, geometry->height);
            filtered = true;
        } else {
            layGeometry(source, *geometry, list, width, height, &region);
        }
    } else {
        layGeometry(source, *geometry, list, width, height, &region);
    }
    if (!filtered)
        state->start(list, geometry.get(), nullptr, 0, &region);
    state.reset();

    if (converted) {
        if (!geometry->buffer) {
            setFailureReasonFromErrno(ENOMEM);
            return false;
        }
        if (spent)
            *spent = std::move(geometry);
        return true;
    }
    ImageModColorProfile* profile = tagOutputProfile(list, info);

    const bool opaque = !hasTransparency(source);
    output.resize(width, height, opaque ? IntImage::RGB : IntImage::RGBA);
    if (info)
        info->fBitDepth = output.depth == IntImage::Depth16 ? 16 : 8;
    // An empty source renders nothing; a source whose render found no memory fails.
    if (!output.data || (!geometry->buffer && !isEmpty(source))) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    convertToOutput(*geometry, output);
    // The caller may free the rendered picture while it saves the output.
    if (spent)
        *spent = std::move(geometry);
    geometry.reset();

    if (!convertToSrgb)
        return true;
    // A profile filter set to sRGB, enabled or not: the pixels are sRGB already.
    if (profile && profile->manager && profile->manager->profileKind == kColorSpaceSrgb)
        return true;
    convertOutputToSrgb(output, profile);
    if (info) {
        info->fIccProfile = getSrgbIccProfile();
        info->fProfileKind = kColorSpaceSrgb;
    }
    return true;
}

template <typename Source>
bool renderCatchingMemory(const Source& source, IntImage& output, int width, int height, GrowArray<ImageMod*> list,
                          bool convertToSrgb, MediaInfo* info, std::unique_ptr<FloatImage>* spent = nullptr,
                          EarlyOutput* early = nullptr)
{
    bool made = false;
    try {
        made = render(source, output, width, height, list, convertToSrgb, info, spent, early);
    } catch (const std::bad_alloc&) {
        // A buffer deep inside a filter that the memory could not hold: the job fails,
        // the program stays.
        setFailureReasonFromErrno(ENOMEM);
    }
    if (!made) {
        if (early)
            early->finish(false); // the saver stops reading before the output goes
        output.resize(0, 0);
    }
    return made;
}

} // namespace

bool renderToOutputImage(const FloatImage& source, IntImage& output, int width, int height,
                         GrowArray<ImageMod*> list, bool convertToSrgb, MediaInfo* info)
{
    return renderCatchingMemory(source, output, width, height, list, convertToSrgb, info);
}

template <typename Source>
bool ProcessingQueue::renderAndSave(const Source& source, const std::function<bool()>* complete, MediaInfo info,
                                    const GrowString& path, int width, int height, GrowArray<ImageMod*> list,
                                    int quality, bool convertToSrgb)
{
    setProgressText(path.fileName());
    IntImage output(0, 0, IntImage::RGB, info.fBitDepth == 16 ? IntImage::Depth16 : IntImage::Depth8);
    MediaInfo rendered;
    std::unique_ptr<FloatImage> spent;
    const std::string file(path.c_str());
    const auto tagged = [&] {
        info.fIccProfile = rendered.fIccProfile;
        info.fProfileKind = rendered.fProfileKind;
    };
    // Rows a decoder is still writing are saved as the render lays them, when it can.
    EarlyOutput early;
    early.save = [&](const RowsReady& ready) {
        tagged();
        early.saved = saver(file, output, static_cast<float>(quality), &info, &ready);
    };
    const bool made = renderCatchingMemory(source, output, width, height, list, convertToSrgb, &rendered, &spent,
                                           complete ? &early : nullptr);
    // Giving a large picture back to the system takes a while: done beside the save.
    const std::jthread freeing([&spent] { spent.reset(); });
    const bool whole = (!complete || (*complete)()) && made;
    if (early.started()) {
        early.finish(whole, output.height);
        return whole && early.saved;
    }
    if (!whole)
        return false;
    tagged();
    // The photo properties belong to the caller's record, which shares them: not freed here.
    return saver(file, output, static_cast<float>(quality), &info, nullptr);
}

bool ProcessingQueue::renderAndSaveImage(const FloatImage& source, MediaInfo info, const GrowString& path, int width,
                                         int height, GrowArray<ImageMod*> list, int quality, bool convertToSrgb)
{
    return renderAndSave(source, nullptr, info, path, width, height, list, quality, convertToSrgb);
}

bool ProcessingQueue::renderAndSaveRows(const StreamedRows& source, const std::function<bool()>& complete,
                                        MediaInfo info, const GrowString& path, int width, int height,
                                        GrowArray<ImageMod*> list, int quality, bool convertToSrgb)
{
    if (enabledFilterByTag(list, kTagBorder))
        return false;
    return renderAndSave(source, &complete, info, path, width, height, list, quality, convertToSrgb);
}
