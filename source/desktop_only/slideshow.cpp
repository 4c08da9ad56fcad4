/*
 * Renders photos one after another onto a single reused canvas and writes each canvas repeatedly
 * to a video. writeSlideshow opens the saver, looks up the colour-profile filter once, then
 * follows the given order; for each entry drawPhoto loads, fits, filters, colour-converts and
 * pastes the photo. The progress dialog doubles as the cancel flag: events are processed between
 * frames, and its visibility is checked after them.
 */
#include "slideshow.h"

#include "dialogwindow.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/outputrender.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/tscolormanager.h"
#include "media/floatimagefile.h"
#include "media/mediainfo.h"
#include "media/tsmediasaver.h"
#include "utilities/floatimage.h"
#include "utilities/imagetransforms.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>

namespace {

// The colour-profile filter's tag.
constexpr int kColorProfileTag = 5;

bool cancelled(const DialogWindow& progress)
{
    // The dialog must already be shown when the writing starts, otherwise the run counts as
    // cancelled before its first photo.
    return !progress.isVisible();
}

// The photo through the filters onto the black canvas.
void drawPhoto(const TSString& path, const GrowArray<ImageMod*>& filters, const ImageModColorProfile* profile,
               IntImage& canvas)
{
    // Clearing comes first, so every early return below leaves a black frame, and nothing of the
    // previous photo remains in the borders.
    fill(canvas, BlendColor{0.0, 0.0, 0.0, 1.0}, false);
    FloatImage photo;
    MediaInfo info;
    const bool loaded = loadFloatImageFromFile(path.c_str(), photo, &info);
    // Freed before the checks, so that the early returns do not skip it.
    info.freeProperties();
    if (!loaded || photo.width < 1 || photo.height < 1)
        return;
    const SlideshowPlacement place = slideshowFit(photo.width, photo.height, canvas.width, canvas.height);
    // Truncation can bring a side to 0: a photo of 1 x 5000 on a 1920 x 1080 frame gets no width.
    if (place.width < 1 || place.height < 1)
        return;
    std::unique_ptr<FloatImage> fitted(
        transformImage(photo, place.width, place.height, nullptr, 0.0f, nullptr, nullptr));
    if (!fitted)
        return;
    // Filters and profile work on 16 bits per channel; the result meets the 8-bit canvas only when
    // it is pasted.
    IntImage rendered(place.width, place.height, IntImage::RGB, IntImage::Depth16);
    renderToOutputImage(*fitted, rendered, place.width, place.height, filters, false, nullptr);
    applyImageProfile(rendered, profile);
    pasteOver(canvas, rendered, place.x, place.y);
}

} // namespace

const ImageModColorProfile* imageProfileFilter(const GrowArray<ImageMod*>& filters)
{
    // The cast gives null both when no filter has the tag and when the one found is of another
    // type.
    return dynamic_cast<const ImageModColorProfile*>(findFilterByTag(filters, kColorProfileTag));
}

void applyImageProfile(IntImage& image, const ImageModColorProfile* profile)
{
    if (!profile || !profile->manager || profile->manager->imageProfile.empty())
        return;
    const std::vector<uint8_t>& bytes = profile->manager->imageProfile;
    TSColorManager manager(bytes.data(), bytes.size());
    if (manager.profileKind != 2) // a display profile is not the image's
        applyColorTransform(image, manager);
}

SlideshowPlacement slideshowFit(int imageWidth, int imageHeight, int frameWidth, int frameHeight)
{
    SlideshowPlacement place;
    if (imageWidth < 1 || imageHeight < 1 || frameWidth < 1 || frameHeight < 1)
        return place;
    const float W = static_cast<float>(frameWidth);
    const float H = static_cast<float>(frameHeight);
    float w = static_cast<float>(imageWidth);
    float h = static_cast<float>(imageHeight);
    // A 960 x 720 photo on 1920 x 1080 first doubles to 1920 x 1440, then the height step scales
    // by 0.75 to 1440 x 1080, leaving x = 240. A photo that already reaches the frame on one side
    // is not enlarged: 800 x 1080 keeps its size.
    if (imageWidth < frameWidth && imageHeight < frameHeight) {
        const float scale = W / static_cast<float>(imageWidth);
        w *= scale;
        h *= scale;
    }
    if (w > W) {
        const float scale = W / w;
        w *= scale;
        h *= scale;
    }
    if (h > H) {
        const float scale = H / h;
        w *= scale;
        h *= scale;
    }
    place.width = static_cast<int>(w);
    place.height = static_cast<int>(h);
    place.x = place.width < frameWidth ? (frameWidth - place.width) / 2 : 0;
    place.y = place.height < frameHeight ? (frameHeight - place.height) / 2 : 0;
    return place;
}

std::vector<int> slideshowOrder(int count, bool randomOrder, std::uint32_t seed)
{
    // A negative count gives an empty order instead of a huge allocation.
    std::vector<int> order(std::max(count, 0));
    std::iota(order.begin(), order.end(), 0);
    if (randomOrder) {
        std::mt19937 generator(seed);
        // The standard does not fix how shuffle draws its numbers, so one seed may give different
        // orders with different standard libraries.
        std::shuffle(order.begin(), order.end(), generator);
    }
    return order;
}

std::uint32_t slideshowSeed()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    const auto ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ticks.count());
}

int writeSlideshow(TSMediaSaver& saver, const TSString& path, const std::vector<TSString>& photos,
                   const std::vector<int>& order, const GrowArray<ImageMod*>& filters,
                   const SlideshowSettings& settings, DialogWindow& progress)
{
    // An odd side loses one pixel, 1921 becoming 1920; a side that ends below 2 fails before the
    // saver is opened.
    const int width = settings.width - settings.width % 2;
    const int height = settings.height - settings.height % 2;
    if (width < 2 || height < 2 ||
        !saver.open(path, width, height, VideoLoaderSaverTime(10000, 300000), 0, 44100, settings.quality,
                    settings.codec))
        return kSlideshowFailed;

    const ImageModColorProfile* profile = imageProfileFilter(filters);
    // The fraction is cut off: 5 seconds give 150 frames, 0.05 seconds give 1, and anything under
    // a thirtieth of a second gives none.
    const int framesPerImage = static_cast<int>(settings.secondsPerImage * 30.0f);
    const int total = framesPerImage * static_cast<int>(order.size());
    IntImage canvas(width, height, IntImage::RGB, IntImage::Depth8);
    int written = 0;
    for (int index : order) {
        QCoreApplication::processEvents();
        if (cancelled(progress))
            break;
        drawPhoto(index >= 0 && index < int(photos.size()) ? photos[index] : TSString(), filters, profile, canvas);
        for (int k = 0; k < framesPerImage; k++) {
            written++;
            progress.setText(QString("Writing frame %1 of %2").arg(written).arg(total));
            // A refused frame is final in the saver: offering it again cannot succeed.
            if (!saver.writeVideoFrame(canvas))
                return kSlideshowFailed;
            QCoreApplication::processEvents();
            // This leaves only the current photo; the check at the top of the outer loop then ends
            // the run.
            if (cancelled(progress))
                break;
        }
    }
    // Read before finish, which also runs after a cancel so that the frames written so far make a
    // complete file. Hiding the dialog during the very last frame still counts as cancelled.
    const bool wasCancelled = cancelled(progress);
    if (!saver.finish())
        return kSlideshowFailed;
    return wasCancelled ? kSlideshowCancelled : kSlideshowFinished;
}
