/*
 * Drives a shown MainWindow through its side panel and checks what the panel lists and what a
 * click changes in the tray or the current tool. The helpers turn a tab's items into texts or find
 * the row of a filter, so the tests compare plain strings and pointers. Filters come from the
 * program's registry by section and position, and rows are matched to them by address. Input goes
 * in as mouse clicks or as the panel's own signals, and the results are read straight from the
 * window's fields.
 */
#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "tspanelitembigbutton.h"
#include "tspanelitemheader.h"
#include "tspanelitemlistbutton.h"
#include "tstoolpanel.h"
#include "tstoolwidgetcrop.h"
#include "tstraybutton.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemod.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const TabRecord& tab(const MainWindow& window, int id)
{
    for (const TabRecord& record : window.fToolPanel->tabs)
        if (record.id == id)
            return record;
    // The function returns a reference, so the fallback has to outlive the call. An unknown id
    // thus reads as a tab without items, and the callers' loops simply do nothing.
    static const TabRecord none;
    return none;
}

// The tab's items as texts: headers as "# name", big buttons by their text, filter rows
// by their filter's title, file rows by their path.
std::vector<std::string> itemTexts(const MainWindow& window, int id)
{
    std::vector<std::string> texts;
    // An item of another type adds no text. A list row counts as a filter row when its filter
    // pointer is set; otherwise its path is used.
    for (TSPanelItem* item : tab(window, id).items) {
        if (auto* header = qobject_cast<TSPanelItemHeader*>(item))
            texts.push_back("# " + std::string(header->name.c_str()));
        else if (auto* big = qobject_cast<TSPanelItemBigButton*>(item))
            texts.push_back(big->text.c_str());
        else if (auto* row = qobject_cast<TSPanelItemListButton*>(item))
            texts.push_back(row->filter ? row->filter->displayTitle.c_str() : row->filePath.c_str());
    }
    return texts;
}

// Compares addresses, so it finds a row for the registry's own instance and not for a copy of it.
// Looks only in tab 0 and gives null when no row matches.
TSPanelItemListButton* rowOf(const MainWindow& window, const ImageMod* filter)
{
    for (TSPanelItem* item : tab(window, 0).items)
        if (auto* row = qobject_cast<TSPanelItemListButton*>(item))
            if (row->filter == filter)
                return row;
    return nullptr;
}

// The index counts from the start of the section: if a section starts at 7, index 2 reads
// prototypes()[9]. It isn't checked, so it must stay below the section's count.
ImageMod* prototypeAt(RegistrySection section, int index)
{
    const RegistryLayout& layout = programFilterRegistryLayout();
    return filterRegistry().prototypes()[layout.start[section] + index];
}

// Counts the direct children of the root compound; filters nested deeper are not added.
int tileCount(MainWindow& window)
{
    return window.currentDocument().fTray->fRootCompound.subFilters.count;
}

// A press in the middle of the row: neither its star nor its plus.
void clickRow(TSPanelItemListButton& row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(&row, Qt::LeftButton, modifiers, QPoint(row.width() / 2, row.height() / 2));
}

} // namespace

TEST(MainWindowSidePanel, TheAdjustmentsTabShowsTheRegistrysOwnFiltersInSections)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    const std::vector<std::string> texts = itemTexts(*window, 0);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Crop/Straighten");
    EXPECT_EQ(texts[1], "Spot Heal");

    std::vector<std::string> headers;
    // rfind with position 0 can match only at the start, which makes it a prefix test: "# Basics"
    // passes and substr(2) leaves "Basics".
    for (const std::string& text : texts)
        if (text.rfind("# ", 0) == 0)
            headers.push_back(text.substr(2));
    EXPECT_EQ(headers, (std::vector<std::string>{"Basics", "Advanced Light", "Advanced Color", "Photographic",
                                                 "Masks", "Borders", "Utility"}));

    // Each section lists exactly its registry instances, in order, marked as shown; the
    // borders meant for the panel come just before Utility.
    const RegistryLayout& layout = programFilterRegistryLayout();
    const GrowArray<ImageMod*> prototypes = filterRegistry().prototypes();
    std::vector<const ImageMod*> expected;
    for (int section = kSectionBasics; section <= kSectionUtility; ++section) {
        // Borders are filtered where the other sections are taken whole: with two borders of which
        // one has fromCatalogue set, just that one is expected, ahead of the first Utility filter.
        if (section == kSectionUtility)
            for (int i = 0; i < layout.count[kSectionBorders]; ++i)
                if (prototypes[layout.start[kSectionBorders] + i]->fromCatalogue)
                    expected.push_back(prototypes[layout.start[kSectionBorders] + i]);
        for (int i = 0; i < layout.count[section]; ++i)
            expected.push_back(prototypes[layout.start[section] + i]);
    }
    std::vector<const ImageMod*> shown;
    for (TSPanelItem* item : tab(*window, 0).items)
        if (auto* row = qobject_cast<TSPanelItemListButton*>(item))
            shown.push_back(row->filter);
    // The vectors hold pointers, so this checks identity as well as order: a row holding a copy of
    // a filter would fail even if its name were the same.
    EXPECT_EQ(shown, expected);
    for (const ImageMod* filter : shown)
        EXPECT_TRUE(filter->fromCatalogue);
    for (int i = 0; i < layout.count[kSectionHidden]; ++i)
        EXPECT_EQ(rowOf(*window, prototypes[layout.start[kSectionHidden] + i]), nullptr);
}

TEST(MainWindowSidePanel, TheFileBrowserListsTheFolderOfTheOpenedFile)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    // With no file opened yet there is no folder to list, which leaves the two buttons.
    EXPECT_EQ(itemTexts(*window, kFileBrowserTab), (std::vector<std::string>{"Quicklook", "Choose Folder..."}));

    testsupport::TempFolder folder;
    ASSERT_TRUE(writePicture(folder.file("b.png"), 8, 8));
    ASSERT_TRUE(writePicture(folder.file("A.jpg"), 8, 8));
    // Lies in the same folder but must not appear in the list below, unlike the pictures and the
    // clip.
    testsupport::writeFile(folder.file("notes.txt"), "not media");
    TestClipSettings clip;
    clip.path = folder.file("c.mp4");
    clip.frames = 2;
    ASSERT_TRUE(writeTestClip(clip));

    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(folder.file("b.png"))));
    EXPECT_EQ(itemTexts(*window, kFileBrowserTab),
              (std::vector<std::string>{"Quicklook", "Choose Folder...", folder.file("A.jpg"), folder.file("b.png"),
                                        folder.file("c.mp4")}));

    // A file added later shows after the tab is clicked; one removed goes.
    ASSERT_TRUE(writePicture(folder.file("d.png"), 8, 8));
    std::filesystem::remove(folder.file("A.jpg"));
    // Emitting the signal stands in for the click on the tab; the list is compared only after it,
    // since the folder changed behind the window's back.
    emit window->fToolPanel->tabClicked(kFileBrowserTab);
    EXPECT_EQ(itemTexts(*window, kFileBrowserTab),
              (std::vector<std::string>{"Quicklook", "Choose Folder...", folder.file("b.png"), folder.file("c.mp4"),
                                        folder.file("d.png")}));
    // The folder is declared after the window and so is destroyed before it. Waiting here lets the
    // thumbnail workers finish while the folder still exists.
    window->fThumbnailCache.waitForWorkers();
}

TEST(MainWindowSidePanel, FilterButtonsAddToTheTrayStarsDoNot)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    ImageMod* exposure = prototypeAt(kSectionBasics, 0);
    ImageMod* mask = prototypeAt(kSectionSelectors, 0);
    // The replacing behaviour tested below depends on this kind, so the test stops here if the
    // section's first filter is something else.
    ASSERT_EQ(mask->kind(), kKindSelector);
    TrayWidget& tray = *window->currentDocument().fTray;

    // The star only stars.
    TSPanelItemListButton* row = rowOf(*window, exposure);
    ASSERT_NE(row, nullptr);
    emit window->fToolPanel->modButtonClicked(row, false, true);
    EXPECT_TRUE(row->starred);
    // Starring leaves no tile and no undo step behind, so the counts below start from zero.
    EXPECT_EQ(tileCount(*window), 0);
    EXPECT_FALSE(tray.fUndoStack->canUndo());

    // A plain filter appends and is selected alone; its tile is a copy.
    clickRow(*row);
    // The second click shows that the same filter can be added twice and that the selection moves:
    // tile 1 is selected and tile 0 no longer is.
    clickRow(*row);
    ASSERT_EQ(tileCount(*window), 2);
    // Were the tile the registry's own instance, editing it would change the filter that later
    // clicks add.
    EXPECT_NE(tray.fRootCompound.subFilters[1], exposure);
    const GrowArray<int> selected = tray.selectedIndices();
    ASSERT_EQ(selected.count, 1);
    EXPECT_EQ(selected[0], 1);
    EXPECT_TRUE(tray.fUndoStack->canUndo());

    // A mask replaces the tray, unless Shift is held.
    TSPanelItemListButton* maskRow = rowOf(*window, mask);
    ASSERT_NE(maskRow, nullptr);
    // The two tiles from before stay and the mask makes three; the plain click that follows leaves
    // the mask alone.
    clickRow(*maskRow, Qt::ShiftModifier);
    EXPECT_EQ(tileCount(*window), 3);
    clickRow(*maskRow);
    ASSERT_EQ(tileCount(*window), 1);
    // Compared by name, since the tile's address differs from that of the registry's filter.
    EXPECT_EQ(tray.fRootCompound.subFilters[0]->name, mask->name);
    // One undo brings back all three tiles, so clearing the tray and adding the mask form a single
    // step.
    tray.fUndoStack->undo();
    EXPECT_EQ(tileCount(*window), 3);
}

TEST(MainWindowSidePanel, TheCropButtonOpensTheToolWithItsControls)
{
    // Declared before the window so that it outlives it: the opened picture's folder is still
    // there when the window closes.
    testsupport::TempFolder folder;
    ASSERT_TRUE(writePicture(folder.file("photo.png"), 40, 30));
    auto window = openWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(folder.file("photo.png"))));
    // Shown explicitly so that the mouse click has a visible target.
    window->fCropButton->show();
    QTest::mouseClick(window->fCropButton, Qt::LeftButton, Qt::NoModifier, window->fCropButton->rect().center());
    ASSERT_NE(window->fCropTool, nullptr);
    ASSERT_EQ(window->fCurrentTool, window->fCropTool);
    // Counts the variables meant for the panel as an upper limit. Controls may also sit on the
    // image, hence the sum of both lists is what must not be zero.
    int shown = 0;
    for (const ImageModVariable* variable : window->fCurrentTool->variables)
        shown += variable->shownInPanel ? 1 : 0;
    EXPECT_GT(window->fTileControls.count + window->fOnImageControls.count, 0);
    EXPECT_LE(window->fTileControls.count, shown);
    for (const TileControlEntry& entry : window->fTileControls)
        EXPECT_EQ(entry.filter, nullptr) << "a tool's settings belong to no filter";

    // Its "Done" button closes it from inside the panel's own edit.
    TSTrayButton* done = nullptr;
    // The cast gives null if the control is of another type, and the assertion after the loop then
    // stops the test before the pointer is used.
    for (const TileControlEntry& entry : window->fTileControls)
        if (entry.variable == window->fCropTool->doneVariable)
            done = qobject_cast<TSTrayButton*>(entry.control);
    ASSERT_NE(done, nullptr);
    // Closing the tool empties fTileControls, the list this button came from, so the button is not
    // touched after the emit.
    emit done->buttonPressed(done);
    EXPECT_EQ(window->fCurrentTool, nullptr);
    EXPECT_EQ(window->fTileControls.count, 0);
}
