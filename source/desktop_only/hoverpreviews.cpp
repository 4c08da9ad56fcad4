/*
 * Fills the preview box and the presets chooser with pictures of what a file or filter would look
 * like. The filter and preset paths share a pattern: render the display's picture at device
 * resolution into the window's geometry preview, take the base list from the tray, then hand both
 * over along with the tray's colour profile. Those pictures are passed by pointer and refilled on
 * later calls, so they must outlive the widget's use of them.
 */
#include "hoverpreviews.h"

#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "screendevicepixelratio.h"
#include "thumbnailcache.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspreviewchooser.h"
#include "tstooltipbox.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

namespace {

bool hasTag(const ImageMod* filter, int tag)
{
    return filter->tags.indexOf(tag) >= 0;
}

GrowString toGrowString(const QString& text)
{
    return GrowString(text.toUtf8().constData());
}

// Raised and shown with its right edge against the panel, at the top.
void placeBox(TSToolTipBox& box, int panelX)
{
    // The layout comes first because the move depends on the final width: with panelX 700 and a
    // box 300 wide, the left edge lands at 400.
    box.layoutContents();
    box.raise();
    box.move(panelX - box.width(), 0);
    box.show();
}

} // namespace

QString fileCaption(const TSString& path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a slash is returned whole, and one that ends in a slash gives an empty
    // caption.
    return QString::fromStdString(slash == std::string::npos ? std::string(path) : path.substr(slash + 1));
}

void flushThumbnailCache(ThumbnailCache& cache, bool& workPending)
{
    if (!workPending)
        return;
    workPending = false;
    cache.rescanFolder();
    cache.startWorker();
}

GrowArray<ImageMod*> previewBaseList(TrayWidget& tray, bool append)
{
    GrowArray<ImageMod*> base;
    for (ImageMod* filter : tray.filtersForRendering(false, true))
        if (!hasTag(filter, kTagCrop) && !hasTag(filter, kTagOutputSize) && (append || filter->pinned))
            base.append(filter);
    return sortFiltersByStage(base);
}

bool showFileHover(TSToolTipBox& box, ThumbnailCache& cache, const TSString& path, IntImage& pixels,
                   FloatImage& thumbnail, int panelX)
{
    ThumbnailInfo info;
    // The width test also guards the division below. On false the box is untouched, but pixels and
    // thumbnail may already have been overwritten.
    if (!cache.getThumbnail(path, pixels, &info) || pixels.width < 1 || !thumbnail.fromIntImage(pixels))
        return false;
    // Filters that work in full-size units see the source's size.
    thumbnail.scale = static_cast<float>(info.width) / static_cast<float>(pixels.width);
    box.sourceImage = &thumbnail;
    // The same FloatImage is refilled from one hover to the next, so results cached from the
    // earlier picture must be dropped.
    box.renderState->clearCache();
    // A filter hover may have left the tray's profile here.
    box.displayProfile = nullptr;
    const QString text = QString::number(info.width) + " x " + QString::number(info.height) + "<br>" +
                         QString::fromStdString(path).toHtmlEscaped();
    // An empty list, not none: the box shows the thumbnail itself.
    const GrowArray<ImageMod*> nothing;
    box.showInfo(toGrowString(fileCaption(path)), toGrowString(text), &nothing, nullptr);
    placeBox(box, panelX);
    return true;
}

void showFilterHover(TSToolTipBox& box, ImageMod* filter, bool append, TSMediaWidget& display, TrayWidget& tray,
                     FloatImage& geometryPreview, int panelX)
{
    if (!filter) {
        box.lower();
        box.hide();
        return;
    }
    if (filter->supportsHoverPreview()) {
        // Box sizes are in logical pixels: a preview 300 wide at a ratio of 2 is rendered 600
        // wide.
        const float ratio = screenDevicePixelRatio;
        display.renderGeometryPreview(&geometryPreview, saturateToInt(static_cast<float>(box.previewWidth()) * ratio),
                                      saturateToInt(static_cast<float>(box.previewHeight()) * ratio));
        GrowArray<ImageMod*> list = previewBaseList(tray, append);
        list.append(filter);
        // Sorted again so that the hovered filter runs at its own stage instead of last. It is not
        // tested for the crop and size tags, so hovering such a filter still previews it.
        list = sortFiltersByStage(list);
        box.displayProfile = dynamic_cast<ImageModColorProfile*>(tray.colorProfileFilter());
        // Without a picture, control falls through to the text-only box below, as for a filter
        // that has no preview.
        if (geometryPreview.width > 0 && geometryPreview.height > 0) {
            box.sourceImage = &geometryPreview;
            box.renderState->clearCache();
            box.showInfo(filter->title(), filter->description, &list, filter->hasAnimators() ? filter : nullptr);
            placeBox(box, panelX);
            return;
        }
    }
    box.showInfo(filter->title(), filter->description, nullptr, nullptr);
    placeBox(box, panelX);
}

void showPresetsQuicklook(TSPreviewChooser& chooser, const GrowArray<PresetSection>& sections, bool append,
                          TSMediaWidget& display, TrayWidget& tray, FloatImage& geometryPreview, int width,
                          int height)
{
    const float ratio = screenDevicePixelRatio;
    display.renderGeometryPreview(&geometryPreview, saturateToInt(static_cast<float>(width) * ratio),
                                  saturateToInt(static_cast<float>(height) * ratio));
    const GrowArray<ImageMod*> base = previewBaseList(tray, append);
    // The cast gives null when the tray has no profile filter or one of another type.
    chooser.colorProfileFilter = dynamic_cast<ImageModColorProfile*>(tray.colorProfileFilter());
    chooser.showPreviews(&geometryPreview, sections, base, append);
    chooser.show();
    chooser.setFocus();
    chooser.raise();
}
