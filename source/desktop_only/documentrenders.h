#pragma once

// What the preview video, bake and screenshot commands do to the current document,
// apart from their messages: the preview's range and size, baking the tray into the
// photo as one undoable step, and a grabbed desktop as the document's new still.

#include "media/videoloadersavertime.h"
#include "utilities/growstring.h"

class QImage;
class TrayWidget;
class TSMediaWidget;

// The preview's stretch for the "PreviewVideoLength" index (1, 3, 5, 10 seconds or the
// document's in to out points; 3 seconds outside 0..4) from the current frame, ended
// at the clip's duration. A stretch under 0.5 s starts 0.5 s earlier; false when that
// would start before 0 (nothing to preview).
bool previewVideoRange(int lengthIndex, VideoLoaderSaverTime current, VideoLoaderSaverTime inPoint,
                       VideoLoaderSaverTime outPoint, VideoLoaderSaverTime duration, VideoLoaderSaverTime& start,
                       VideoLoaderSaverTime& end);

// The preview's size for the "PreviewVideoSize" index: 0 the shown size (device pixels),
// 1 a quarter and 2 half of the output size, anything else the output size.
void previewVideoSize(int sizeIndex, int outputWidth, int outputHeight, int shownWidth, int shownHeight, int& width,
                      int& height);

// The preview file's folder must be absolute: a relative one would put the file
// wherever the program was started.
bool previewFolderIsUsable(const GrowString& folder);

// Renders the photo through the tray (tool filters and colour profile, no bypass) and
// makes the result the source, then empties the tray (pinned tiles too); one undo entry
// brings back both the pixels and the tiles. False, with photo, tray and undo stack as
// they were, when there is no photo or the render gave no picture.
bool bakeTrayIntoPhoto(TSMediaWidget& display, TrayWidget& tray);

// The grabbed desktop as the display's new unsaved still; the tray's tool filters are
// dropped, its tiles stay. False, the document unchanged, for an empty grab.
bool showScreenshot(TSMediaWidget& display, TrayWidget& tray, const QImage& grab);
