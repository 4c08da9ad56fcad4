/*
 * Works out the stretch and size of a preview video, and replaces the document's picture by a
 * baked render or a screenshot. The two replacing functions do everything that can fail first and
 * touch the document only afterwards, so a false result leaves it as it was. The bake changes the
 * display's image while holding its lock, then tells the display and hands the undo steps to the
 * tray.
 */
#include "documentrenders.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "undocommandchangeimage.h"

#include "filters/engine/outputrender.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/qtimageconverters.h"

#include <QImage>

#include <cmath>
#include <memory>

bool previewVideoRange(int lengthIndex, VideoLoaderSaverTime current, VideoLoaderSaverTime inPoint,
                       VideoLoaderSaverTime outPoint, VideoLoaderSaverTime duration, VideoLoaderSaverTime& start,
                       VideoLoaderSaverTime& end)
{
    static const int kLengths[] = {1, 3, 5, 10, -1};
    const int seconds = lengthIndex >= 0 && lengthIndex <= 4 ? kLengths[lengthIndex] : 3;
    start = current;
    // At timescale 600, value 1200 (2 s) and 5 seconds give 1200 + 3000 = 4200, which is 7 s. For
    // the -1 entry this end is meaningless and is replaced just below.
    end = VideoLoaderSaverTime(
        static_cast<std::int64_t>(static_cast<float>(start.value) + static_cast<float>(start.timescale) * seconds),
        start.timescale);
    if (seconds < 0) {
        start = inPoint;
        end = outPoint;
    }
    if (end.seconds() > duration.seconds())
        end = duration;
    if (std::fabs(end.seconds() - start.seconds()) < 0.5) {
        // Only the start moves. In a 10 s clip at timescale 600, a current value of 5880 (9.8 s)
        // becomes 5580 (9.3 s). When the result is false, start already holds the negative value,
        // so the outputs count only on true.
        start.value = static_cast<std::int64_t>(start.value - 0.5 * start.timescale);
        if (start.value < 0)
            return false;
    }
    return true;
}

void previewVideoSize(int sizeIndex, int outputWidth, int outputHeight, int shownWidth, int shownHeight, int& width,
                      int& height)
{
    width = outputWidth;
    height = outputHeight;
    if (sizeIndex == 0) {
        width = shownWidth;
        height = shownHeight;
    } else if (sizeIndex == 1 || sizeIndex == 2) {
        // The cast drops the fraction: a height of 1081 at a quarter gives 270.
        const double scale = sizeIndex == 1 ? 0.25 : 0.5;
        width = static_cast<int>(outputWidth * scale);
        height = static_cast<int>(outputHeight * scale);
    }
}

bool previewFolderIsUsable(const GrowString& folder)
{
    return folder.length() > 0 && folder.c_str()[0] == '/';
}

bool bakeTrayIntoPhoto(TSMediaWidget& display, TrayWidget& tray)
{
    if (display.lockVideoLoader()) {
        display.unlockVideoLoader();
        return false;
    }
    display.unlockVideoLoader();
    FloatImage* source = display.lockImage();
    if (!source)
        return false;
    // The undo step is taken before anything changes, and kept only if the bake holds.
    auto sequence = std::make_unique<UndoCommandFilterSequence>(&tray);
    // Copies the pixels while they are still the old ones. Until the push below, the unique_ptrs
    // own both steps, so a failed render discards them on return.
    auto change = std::make_unique<UndoCommandChangeImage>(source, new FloatImage(*source), &display, -1, -1);
    IntImage rendered(0, 0, IntImage::RGB, IntImage::Depth8);
    renderToOutputImage(*source, rendered, -1, -1, tray.filtersForRendering(false, true), false, nullptr);
    FloatImage baked;
    const bool made = rendered.data && rendered.width > 0 && rendered.height > 0 && baked.fromIntImage(rendered);
    // Swapping the contents keeps the FloatImage object itself, which the display and the undo
    // step both point to.
    if (made)
        source->swapPixels(baked);
    display.unlockImage();
    if (!made)
        return false;
    display.imageContentChanged();
    // One group makes a single undo entry; release() gives up ownership of both steps here.
    tray.pushUndoGroup({sequence.release(), change.release()});
    tray.clearToolCompound();
    tray.clearFilters(false);
    return true;
}

bool showScreenshot(TSMediaWidget& display, TrayWidget& tray, const QImage& grab)
{
    if (grab.isNull() || grab.width() < 1 || grab.height() < 1)
        return false;
    IntImage pixels;
    setFromQImage(pixels, grab.convertToFormat(QImage::Format_RGBA8888));
    auto* still = new FloatImage(pixels.width, pixels.height, 3);
    if (!pixels.data || !still->fromIntImage(pixels)) {
        delete still;
        return false;
    }
    // The old media is closed only now, once the new still is complete.
    display.closeMedia();
    display.setImage(still, nullptr);
    tray.clearToolCompound();
    return true;
}
