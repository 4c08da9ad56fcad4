#pragma once

// The media information dialog: what is known about the document's photo or clip, one
// read-only line per fact, and for a photo with a place a "Show Location" button that
// opens a web map search for it. Every text is shown as plain text: paths and camera
// names come from outside.

#include "media/mediainfo.h"
#include "media/videoloadersavertime.h"
#include "utilities/growstring.h"

#include <QString>

#include <string>
#include <vector>

class QDialog;
class QWidget;

// The facts the dialog shows, read by the caller from the document and its display
// (frame rate and duration under the display's video-loader lock).
struct MediaInfoFacts
{
    GrowString path;
    int width = 0;
    int height = 0;
    bool isVideo = false;
    float frameRate = 0.0f;
    VideoLoaderSaverTime duration;
    int bitDepth = 0;
    MediaInfo info;
};

// One line: a label and its text, or (button) the "Show Location" button.
struct MediaInfoLine
{
    std::string label;
    std::string text;
    bool button = false;
};

// The lines in their order; each appears only when its fact is known. A duration with
// a timescale of 0 or less, or a negative one, and a frame rate that is not a finite
// number leave their lines out.
std::vector<MediaInfoLine> mediaInfoLines(const MediaInfoFacts& facts);

// The map search's base (kMapSearchWebAddress) followed by the location with every
// blank made "+", the rest percent-encoded.
QString mapSearchAddress(const std::string& location);

// After 0.5 s, on the GUI thread, opens the map search for the location with the
// desktop's handler. The wait is a timer owned by the application, so nothing is left
// running when the program ends; the caller's copy of the information is all it keeps.
void openLocationSearch(MediaInfo info);

// The dialog (a child of the parent, not yet shown) with the lines, the window's sheet
// followed by the grey buttons' sheet, and a "Done" button that accepts it.
QDialog* makeMediaInfoDialog(QWidget* parent, const std::vector<MediaInfoLine>& lines, const MediaInfo& info,
                             const GrowString& windowStyleSheet);
