/*
 * Rebuilds the presets tab from what is on disk. The collapsed headers are read first, then the
 * tab is cleared and given its buttons and fixed headers. TabFiller adds the folder's own presets
 * and remembers sub-folders, which become sections afterwards. Stars and collapsed states come
 * last, because they need the finished rows and headers.
 */
#include "presetlists.h"

#include "filters/engine/imagemod.h"
#include "filters/utility/filterfiles.h"
#include "platform/filesystem.h"
#include "tspanelitemlistbutton.h"
#include "tstoolpanel.h"
#include "widgetglue.h"

#include <vector>

namespace {

// Collects, while rows are being added, what the later steps need: the sub-folders to visit and
// the rows that can be starred.
struct TabFiller
{
    TSToolPanel& panel;
    const GrowArray<ImageMod*>& prototypes;
    GrowArray<TSPanelItemListButton*> documents; // the rows of .tlf presets, which may be starred
    std::vector<GrowString> sections;

    // Adds a row for a preset file, or keeps a folder for later when asked to.
    void addEntry(const GrowString& path, bool keepFolders)
    {
        if (path.fileName().c_str()[0] == '.')
            return;
        if (pathIsDirectory(path.c_str())) {
            // Folders are kept only on the first pass, so sections go one level deep.
            if (keepFolders)
                sections.push_back(path);
            return;
        }
        ImageMod* preset = makePresetFilter(path, prototypes);
        // No filter could be made from the file, so it gets no row.
        if (!preset)
            return;
        TSPanelItemListButton* row = panel.addImageModButton(true, kPresetsTab, preset, true, true);
        if (row && isFilterDocumentPath(path))
            documents.append(row);
    }
};

// Lists a folder without its dot names, so a folder holding nothing else counts as empty.
std::vector<GrowString> listed(const GrowString& folder)
{
    std::vector<GrowString> paths;
    if (folder.length() == 0)
        return paths; // no settings folder: never the working folder
    for (const TSString& path : qtListDirectory(TSString(folder.c_str())))
        if (GrowString(path.c_str()).fileName().c_str()[0] != '.')
            paths.push_back(GrowString(path.c_str()));
    return paths;
}

} // namespace

void fillPresetsTab(TSToolPanel& panel, const GrowString& presetsFolder, const GrowArray<GrowString>& starred,
    const GrowArray<ImageMod*>& prototypes)
{
    // Has to be read before clearTab, which empties the tab these states belong to.
    const GrowArray<GrowString> collapsed = panel.collapsedHeaders(kPresetsTab);
    const std::vector<GrowString> entries = listed(presetsFolder);
    panel.clearTab(kPresetsTab);

    panel.addCommandButton(kPresetsTab, kQuicklookCommand, "Quicklook", true, false);
    panel.addCommandButton(kPresetsTab, kSavePresetCommand, "Save Preset...", false, true);
    panel.addCommandButton(kPresetsTab, kAddSessionPresetCommand, "Add Session Preset", false, true);
    for (const char* header : {"Starred", "Session Presets", "My Presets"})
        panel.addHeader(kPresetsTab, header, GrowString());

    TabFiller filler{panel, prototypes, {}, {}};
    // Sub-folders are only noted here, so that the folder's own presets all come before the first
    // section header.
    for (const GrowString& path : entries)
        filler.addEntry(path, true);
    for (const GrowString& section : filler.sections) {
        const std::vector<GrowString> inside = listed(section);
        // Tests for entries, not presets: a folder with only unrelated files still gets its
        // header.
        if (inside.empty())
            continue;
        panel.addHeader(kPresetsTab, section.fileName(), GrowString());
        for (const GrowString& path : inside)
            filler.addEntry(path, false);
    }

    // The outer loop follows the starred list, so rows are starred in that list's order, whatever
    // their order in the tab. Rows already marked are passed over, and a path without a row has no
    // effect.
    for (const GrowString& source : starred)
        for (TSPanelItemListButton* row : filler.documents)
            if (!row->starred && row->filter->sourcePath() == source)
                panel.addStarred(row);
    for (const GrowString& header : collapsed)
        panel.setHeaderCollapsed(kPresetsTab, header, true);
    panel.setCurrentTab(kPresetsTab);
}
