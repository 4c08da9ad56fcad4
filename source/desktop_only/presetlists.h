#pragma once

// The presets tab, built from the presets folder: three command buttons, the "Starred",
// "Session Presets" and "My Presets" headers, the folder's own presets under "My
// Presets", then one section per sub-folder that holds anything, titled with its name.
// Presets are .tlf documents and .cube LUTs; folders inside sections and other files
// are left out, and so are names beginning with "." (no preset file is named so).

#include "utilities/growarray.h"
#include "utilities/growstring.h"

class ImageMod;
class TSToolPanel;

// Command ids of the tab's buttons, run by the main window.
constexpr int kQuicklookCommand = 2;
constexpr int kSavePresetCommand = 11;
constexpr int kAddSessionPresetCommand = 12;

// Empties the presets tab and fills it again from the folder (ending in "/"). The
// presets whose source path is in starred are starred; headers that were collapsed
// stay collapsed. The tab becomes the current one.
void fillPresetsTab(TSToolPanel& panel, const GrowString& presetsFolder, const GrowArray<GrowString>& starred,
    const GrowArray<ImageMod*>& prototypes);
