#pragma once

// The main window's hover previews and quicklooks: the preview box beside the side panel
// for a hovered file (its cached thumbnail, size and path) or filter (applied to a small
// copy of the current picture over the tray's pinned tiles), and the presets quicklook.
// The window keeps the pictures (thumbnail, geometry preview) and calls these from its
// slots.

#include "tstoolpanel.h"
#include "utilities/growarray.h"
#include "utilities/tsstring.h"

#include <QString>

class FloatImage;
class ImageMod;
class IntImage;
class ThumbnailCache;
class TrayWidget;
class TSMediaWidget;
class TSPreviewChooser;
class TSToolTipBox;

// The text after the last '/' of a path; a backslash is a name character.
QString fileCaption(const TSString& path);

// With thumbnail work pending: clears it, rescans the cache's folder on this thread and
// starts the cache's worker. Nothing otherwise.
void flushThumbnailCache(ThumbnailCache& cache, bool& workPending);

// The filters every preview starts from: the tray's render list (tool compound included,
// bypass not applied) without the crop (tag 0) and size (tag 1) filters, only the pinned
// ones unless append, in stage order. The filters stay the tray's.
GrowArray<ImageMod*> previewBaseList(TrayWidget& tray, bool append);

// The file's thumbnail in the box: its name as the title, "<width> x <height><br>" and the
// path (escaped) as the text, the box's right edge at panelX, at the top. False, the box
// untouched, when the cache can give no thumbnail. pixels and thumbnail are the window's.
bool showFileHover(TSToolTipBox& box, ThumbnailCache& cache, const TSString& path, IntImage& pixels,
                   FloatImage& thumbnail, int panelX);

// The filter's title and description in the box, with the picture of the display's image
// through its geometry, the preview base list and the filter when the filter supports it.
// A null filter hides the box (the window then hands the display its filters again).
void showFilterHover(TSToolTipBox& box, ImageMod* filter, bool append, TSMediaWidget& display, TrayWidget& tray,
                     FloatImage& geometryPreview, int panelX);

// Opens the presets quicklook over the display's picture, sized width x height.
void showPresetsQuicklook(TSPreviewChooser& chooser, const GrowArray<PresetSection>& sections, bool append,
                          TSMediaWidget& display, TrayWidget& tray, FloatImage& geometryPreview, int width,
                          int height);
