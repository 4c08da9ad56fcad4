/*
 * Fills the presets tab from a folder of filter files and compares the resulting rows, titles and
 * section order with what is expected. PresetsPanel owns the temporary folder, the registry and a
 * tool panel inside a window. A test first puts files into the folder, then calls fill(), and
 * reads the tab back as plain strings through tabItems(), so a whole layout is compared in one
 * step.
 */
#include "presetlists.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemod.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/filterfiles.h"
#include "tspanelitembigbutton.h"
#include "tspanelitemheader.h"
#include "tspanelitemlistbutton.h"
#include "tstoolpanel.h"
#include "utilities/filterarchive.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each item of the presets tab as "button <text>", "header <name>" (with "+" when
// collapsed) or the row's title (with "*" when starred).
std::vector<std::string> tabItems(const TSToolPanel& panel)
{
    std::vector<std::string> out;
    for (const TabRecord& tab : panel.tabs) {
        if (tab.id != kPresetsTab)
            continue;
        // Panel items share one base type, so the casts tell them apart; an item of another kind
        // adds no string.
        for (TSPanelItem* item : tab.items) {
            if (auto* button = dynamic_cast<TSPanelItemBigButton*>(item))
                out.push_back(std::string("button ") + button->text.c_str());
            else if (auto* header = dynamic_cast<TSPanelItemHeader*>(item))
                out.push_back(std::string("header ") + header->name.c_str() + (header->collapsed ? "+" : ""));
            else if (auto* row = dynamic_cast<TSPanelItemListButton*>(item))
                out.push_back(std::string(row->linkedImageMod()->title().c_str()) + (row->starred ? "*" : ""));
        }
    }
    return out;
}

struct PresetsPanel
{
    PresetsPanel()
    {
        fillFilterRegistry(registry);
        window.resize(400, 700);
        // The window is the panel's Qt parent and deletes it, so the plain pointer needs no
        // cleanup.
        panel = new TSToolPanel(&window);
        panel->resize(300, 700);
        panel->addTab(0, "Adjustments");
        panel->addTab(kPresetsTab, "Presets");
        panel->addTab(kFileBrowserTab, "File Browser");
        // The trailing slash matters: file names are appended directly, as in folder +
        // "Looks/x.tlf".
        folder = temp.file("Presets/");
    }
    void fill(const GrowArray<GrowString>& starred = {})
    {
        fillPresetsTab(*panel, GrowString(folder.c_str()), starred, registry.prototypes());
    }
    void writePreset(const std::string& name)
    {
        // Makes the section's folder for a name such as "Looks/x.tlf", and the presets folder
        // itself for a plain name.
        fs::create_directories(fs::path(folder + name).parent_path());
        ImageModExposure exposure(1.25f);
        // The array only points at the local exposure, which lives until the stack has been
        // written.
        GrowArray<ImageMod*> stack;
        stack.append(&exposure);
        // A failure here leaves this function but not the test that called it, which then goes on
        // without the file.
        ASSERT_TRUE(writeFilterStack(stack, GrowString((folder + name).c_str()), name.find(".cube") != std::string::npos));
    }

    testsupport::TempFolder temp;
    std::string folder;
    FilterRegistry registry;
    QWidget window;
    TSToolPanel* panel;
};

TEST(PresetLists, SectionsFromTheFolderTree)
{
    PresetsPanel p;
    for (const char* name : {"b.tlf", "A.cube", ".hidden.tlf", "Looks/x.tlf", "Looks/y.CUBE",
             "Looks/Nested/z.tlf"})
        p.writePreset(name);
    testsupport::writeFile(p.folder + "notes.txt", "x");
    fs::create_directories(p.folder + "Empty");
    fs::create_directories(p.folder + "Only Other");
    testsupport::writeFile(p.folder + "Only Other/readme.txt", "x");
    fs::create_directories(p.folder + ".Hidden Section");
    p.writePreset(".Hidden Section/h.tlf");

    GrowArray<GrowString> starred;
    // b.tlf is named twice on purpose; the Starred section must still show it once.
    for (const char* name : {"b.tlf", "A.cube", "Looks/x.tlf", "b.tlf"})
        starred.append(GrowString((p.folder + name).c_str()));
    p.fill(starred);
    // Left out are the dot file, the dot folder, the text files, the empty folder and the preset
    // nested two levels down. A folder holding only a text file still gets its header. A.cube was
    // named as starred, yet it is neither listed under Starred nor marked.
    const std::vector<std::string> items = {"button Quicklook", "button Save Preset...", "button Add Session Preset",
        "header Starred", "x*", "b*", "header Session Presets", "header My Presets", "A", "b*", "header Looks", "x*",
        "y", "header Only Other"};
    EXPECT_EQ(tabItems(*p.panel), items);
    EXPECT_EQ(p.panel->currentTab, kPresetsTab);

    // A collapsed section stays collapsed when the tab is built again.
    p.panel->setHeaderCollapsed(kPresetsTab, "Looks", true);
    p.fill(starred);
    // Only the header's text changes: the rows x and y stay among the tab's items while their
    // section is collapsed.
    std::vector<std::string> collapsed = items;
    std::replace(collapsed.begin(), collapsed.end(), std::string("header Looks"), std::string("header Looks+"));
    EXPECT_EQ(tabItems(*p.panel), collapsed);
}

TEST(PresetLists, PresetsApplyWhatTheirFilesHold)
{
    PresetsPanel p;
    p.writePreset("Bright.tlf");
    p.writePreset("Bright Lut.cube");
    p.fill();
    const GrowArray<ImageMod*> presets = p.panel->presetImageMods();
    ASSERT_EQ(presets.count, 2);
    // In name order: the blank sorts before the dot.
    EXPECT_STREQ(presets[0]->title().c_str(), "Bright Lut");
    // A preset read from a .cube has no source path, while the .tlf one below names its file.
    EXPECT_STREQ(presets[0]->sourcePath().c_str(), "");
    EXPECT_STREQ(presets[1]->title().c_str(), "Bright");
    EXPECT_STREQ(presets[1]->sourcePath().c_str(), (p.folder + "Bright.tlf").c_str());
}

TEST(PresetLists, InstalledDefaultsFillTheTab)
{
    PresetsPanel p;
    ASSERT_TRUE(installFilterBundle(kDefaultPresetsResource, GrowString(p.folder.c_str())));
    p.fill();
    const std::vector<std::string> items = tabItems(*p.panel);
    // Guards the eight items read below, items[7] included.
    ASSERT_GE(items.size(), 8u);
    // The first default section's name is left open: any header in the eighth place matches
    // itself, and anything else is compared with "a section" and fails.
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 8),
        (std::vector<std::string>{"button Quicklook", "button Save Preset...", "button Add Session Preset",
            "header Starred", "header Session Presets", "header My Presets", "Custom Example",
            items[7].rfind("header ", 0) == 0 ? items[7] : "a section"}));
    // The sections in name order, ignoring case, each holding presets.
    std::vector<std::string> sections;
    for (std::size_t i = 7; i < items.size(); ++i)
        if (items[i].rfind("header ", 0) == 0) {
            // Cuts the seven characters of "header " and keeps the section's name.
            sections.push_back(items[i].substr(7));
            ASSERT_LT(i + 1, items.size());
            // A header followed directly by another header would be an empty section.
            EXPECT_NE(items[i + 1].rfind("header ", 0), 0u) << items[i];
        }
    std::vector<std::string> sorted = sections;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(sections, sorted);
    EXPECT_FALSE(sections.empty());
}

} // namespace
