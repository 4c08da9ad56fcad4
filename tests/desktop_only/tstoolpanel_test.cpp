/*
 * Checks the tool panel as a whole: sections that hide and collapse, scrolling per tab, presets
 * and their starred copies, menus, hover and click reports, and when removed items are deleted.
 * Tests start from a panel with three tabs, or from a variant that already holds two presets, and
 * then call the panel or send it simulated mouse events. Results are read from the panel's own
 * fields, from logs of its signals and from guarded pointers that turn null when a widget dies.
 * Several calls print to stdout, which is captured around them.
 */
#include "tstoolpanel.h"

#include "tspanelitembigbutton.h"
#include "tspanelitemheader.h"
#include "tspanelitemlistbutton.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "tstabbutton.h"

#include "paneltesting.h"
#include "widgettesting.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The tabs are added first because items can only go to a tab that exists. The order of the calls
// fixes the indexes used below: tabs[1] holds the presets and tabs[2] the file browser. The window
// owns the panel and deletes it.
struct Panel
{
    Panel()
    {
        window.resize(400, 500);
        panel = new TSToolPanel(&window);
        panel->resize(300, 500);
        panel->addTab(0, "Adjustments");
        panel->addTab(kPresetsTab, "Presets");
        panel->addTab(kFileBrowserTab, "File Browser");
    }

    // If given, deleted is set to true when the row's filter is destroyed, so the flag must
    // outlive the panel.
    TSPanelItemListButton* addRow(int tab, const char* title, bool* deleted = nullptr)
    {
        return panel->addImageModButton(true, tab, new TitledFilter(title, deleted), true, true);
    }

    QWidget window;
    TSToolPanel* panel;
};

std::vector<std::string> titles(const GrowArray<ImageMod*>& filters)
{
    std::vector<std::string> out;
    for (ImageMod* f : filters)
        out.emplace_back(f->title().c_str());
    return out;
}

std::vector<std::string> menuEntries(QMenu* menu)
{
    std::vector<std::string> out;
    for (QAction* a : menu->actions())
        out.push_back(a->text().toStdString());
    return out;
}

// The result points into the array passed in, so the caller has to keep that array alive while
// using it. Null means that no section has the name.
const PresetSection* section(const GrowArray<PresetSection>& sections, const char* name)
{
    for (const PresetSection& s : sections)
        if (s.name == GrowString(name))
            return &s;
    return nullptr;
}

// The array is held in a local because the section pointer refers to it. A missing section gives a
// marker text, which keeps it apart from a section that exists but is empty.
std::vector<std::string> sectionTitles(TSToolPanel* panel, const char* name)
{
    const GrowArray<PresetSection> sections = panel->presetSections();
    const PresetSection* s = section(sections, name);
    return s ? titles(s->filters) : std::vector<std::string>{"no such section"};
}

TEST(TSToolPanel, HeadersWithoutRowsStayHiddenAndOutOfTheMenu)
{
    Panel p;
    TSPanelItemHeader* a = p.panel->addHeader(kPresetsTab, "A", "");
    TSPanelItemHeader* b = p.panel->addHeader(kPresetsTab, "B", "");
    p.panel->addPreset("B", new TitledFilter("b1"), false);
    p.panel->setCurrentTab(kPresetsTab);
    // isVisibleTo asks whether the item would show if the panel did, so it works although the
    // window is never shown.
    EXPECT_FALSE(a->isVisibleTo(p.panel));
    EXPECT_TRUE(b->isVisibleTo(p.panel));
    // The hidden header A takes no room, so B gets the first place, 8 below the top.
    EXPECT_EQ(b->y(), 8);
    EXPECT_EQ(menuEntries(p.panel->sectionMenu), (std::vector<std::string>{"B"}));

    // A was filled after B but comes first in the menu, which follows the order of the headers in
    // the column.
    p.panel->addPreset("A", new TitledFilter("a1"), false);
    EXPECT_TRUE(a->isVisibleTo(p.panel));
    EXPECT_EQ(menuEntries(p.panel->sectionMenu), (std::vector<std::string>{"A", "B"}));
    // 8 above the first item, none below the last.
    EXPECT_EQ(p.panel->content->height(), 8 + 2 * (50 + 36));
}

TEST(TSToolPanel, CollapsingHidesOnlyTheSection)
{
    Panel p;
    TSPanelItemHeader* light = p.panel->addHeader(0, "Light", "");
    TSPanelItemListButton* exposure = p.addRow(0, "Exposure");
    TSPanelItemBigButton* crop = p.panel->addCommandButton(0, 7, "Crop", false, true);
    TSPanelItemHeader* colour = p.panel->addHeader(0, "Colour", "");
    TSPanelItemListButton* hue = p.addRow(0, "Hue");
    p.panel->setCurrentTab(0);
    p.window.show();
    // The 8 at the top, a header of 50, a row of 36 and a command button of 43 put the second
    // header at 137. Collapsing the first section takes away the 36 and the 43, which leaves 58.
    EXPECT_EQ(colour->y(), 8 + 50 + 36 + 43);

    QTest::mouseClick(light, Qt::LeftButton);
    EXPECT_TRUE(light->isVisible());
    EXPECT_FALSE(exposure->isVisible());
    EXPECT_FALSE(crop->isVisible());
    EXPECT_TRUE(hue->isVisible());
    EXPECT_EQ(colour->y(), 8 + 50);
    const GrowArray<GrowString> collapsed = p.panel->collapsedHeaders(0);
    ASSERT_EQ(collapsed.count, 1);
    EXPECT_STREQ(collapsed[0].c_str(), "Light");

    // An unknown title must change nothing, so the collapsed section stays closed.
    p.panel->setHeaderCollapsed(0, "No Such Header", false);
    EXPECT_FALSE(exposure->isVisible());
    p.panel->setHeaderCollapsed(0, "Light", false);
    EXPECT_TRUE(exposure->isVisible());
    EXPECT_EQ(p.panel->collapsedHeaders(0).count, 0);
}

TEST(TSToolPanel, EachTabKeepsItsScrollClampedToItsLength)
{
    Panel p;
    std::vector<TSPanelItemListButton*> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(p.addRow(0, "Row"));
    p.addRow(kFileBrowserTab, "Only");
    p.panel->setCurrentTab(0);
    // The column is 8 + 30 × 36 = 1088 high and the panel shows 500 of it, so it can scroll by
    // 588.
    EXPECT_EQ(p.panel->scroller->maximum, float(8 + 30 * 36 - 500));
    p.panel->scrollerScrolled(200);
    EXPECT_EQ(p.panel->content->y(), -200);

    // The file browser tab has a single row and cannot scroll, so its offset is 0. The 200 of the
    // first tab must survive the visit.
    QTest::mouseClick(p.panel->tabButtons[2], Qt::LeftButton);
    EXPECT_EQ(p.panel->currentTab, kFileBrowserTab);
    EXPECT_EQ(p.panel->content->y(), 0);
    QTest::mouseClick(p.panel->tabButtons[0], Qt::LeftButton);
    EXPECT_EQ(p.panel->content->y(), -200);

    // Shorter by 12 rows, the tab scrolls at most 8 + 18 × 36 − 500 = 156.
    QTest::mouseClick(p.panel->tabButtons[2], Qt::LeftButton);
    // The rows go while another tab is showing, so the stored offset of 200 has to be clamped when
    // the first tab comes back.
    for (int i = 0; i < 12; ++i)
        p.panel->removeItem(rows[size_t(i)]);
    QTest::mouseClick(p.panel->tabButtons[0], Qt::LeftButton);
    EXPECT_EQ(p.panel->content->y(), -156);
}

TEST(TSToolPanel, PresetsReplaceEqualTitlesAndKeepTheirOrder)
{
    Panel p;
    p.panel->addHeader(kPresetsTab, "My Presets", "");
    p.panel->addHeader(kPresetsTab, "Other", "");
    p.panel->addPreset("Other", new TitledFilter("zeta"), false);
    bool alphaDeleted = false;
    p.panel->addPreset("My Presets", new TitledFilter("Alpha", &alphaDeleted), true);
    p.panel->addPreset("My Presets", new TitledFilter("Gamma"), true);
    // With true as the last argument a preset is sorted in without regard to case: "beta" lands
    // before "Gamma", though a plain byte comparison would put it after. With false, as for
    // "delta" below, it goes to the end of its section.
    p.panel->addPreset("My Presets", new TitledFilter("beta"), true);
    EXPECT_EQ(sectionTitles(p.panel, "My Presets"), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));

    p.panel->addPreset("My Presets", new TitledFilter("delta"), false);
    EXPECT_EQ(sectionTitles(p.panel, "My Presets"), (std::vector<std::string>{"Alpha", "beta", "Gamma", "delta"}));

    testing::internal::CaptureStdout();
    // "ALPHA" equals "Alpha" when case is ignored, so it takes over that place and the old filter
    // is deleted.
    p.panel->addPreset("My Presets", new TitledFilter("ALPHA"), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "actually deleting the mod with this button\n");
    EXPECT_TRUE(alphaDeleted);
    EXPECT_EQ(sectionTitles(p.panel, "My Presets"), (std::vector<std::string>{"ALPHA", "beta", "Gamma", "delta"}));
    EXPECT_EQ(sectionTitles(p.panel, "Other"), (std::vector<std::string>{"zeta"}));

    // Without its header the preset goes to the end of the tab, outside any section.
    p.panel->addPreset("Missing", new TitledFilter("loose"), true);
    EXPECT_EQ(titles(p.panel->presetImageMods()),
        (std::vector<std::string>{"ALPHA", "beta", "Gamma", "delta", "zeta", "loose"}));

    // The rows go but the header stays, so the section is found and is empty. "loose" is listed
    // under "Other" because that is the last header above it.
    p.panel->removePresetSection("My Presets");
    EXPECT_EQ(sectionTitles(p.panel, "My Presets"), std::vector<std::string>{});
    EXPECT_EQ(sectionTitles(p.panel, "Other"), (std::vector<std::string>{"zeta", "loose"}));
}

// The two presets are added unsorted, so "Warm" stays above "Cool". The rows are looked up here,
// while no starred copies exist yet.
struct StarredPanel : Panel
{
    StarredPanel()
    {
        panel->addHeader(kPresetsTab, "Starred", "");
        panel->addHeader(kPresetsTab, "My Presets", "");
        panel->addPreset("My Presets", new TitledFilter("Warm"), false);
        panel->addPreset("My Presets", new TitledFilter("Cool"), false);
        warm = rowTitled("Warm");
        cool = rowTitled("Cool");
        panel->setCurrentTab(kPresetsTab);
    }

    // Headers have titles too, so the kind is checked before the cast. The first match from the
    // top of the presets tab is returned, or null if there is none.
    TSPanelItemListButton* rowTitled(const char* title)
    {
        for (TSPanelItem* item : panel->tabs[1].items)
            if (item->itemKind() == kPanelItemListButton && item->title == GrowString(title))
                return static_cast<TSPanelItemListButton*>(item);
        return nullptr;
    }

    // Checks the panel's two lists as well as the column itself. The Starred section may be empty
    // or gone altogether, since one of the tests removes it.
    void expectNothingStarred()
    {
        EXPECT_EQ(panel->starredRows.count, 0);
        EXPECT_EQ(panel->starredCopies.count, 0);
        const GrowArray<PresetSection> sections = panel->presetSections();
        const PresetSection* starred = section(sections, "Starred");
        EXPECT_TRUE(!starred || starred->filters.count == 0);
    }

    TSPanelItemListButton* warm;
    TSPanelItemListButton* cool;
};

TEST(TSToolPanel, StarringPutsANewestFirstCopyUnderStarred)
{
    StarredPanel p;
    TSPanelItemListButton* warmCopy = p.panel->addStarred(p.warm);
    p.panel->toggleStarred(p.cool);
    ASSERT_NE(warmCopy, nullptr);
    EXPECT_TRUE(p.warm->starred && p.cool->starred && warmCopy->starred);
    EXPECT_EQ(sectionTitles(p.panel, "Starred"), (std::vector<std::string>{"Cool", "Warm"}));
    // The filters of the copies are listed along with those of the rows: the two copies first,
    // newest on top, then the rows in their own order.
    EXPECT_EQ(titles(p.panel->presetImageMods()), (std::vector<std::string>{"Cool", "Warm", "Warm", "Cool"}));
    // A copy cannot be starred in its turn, so no new row comes back.
    EXPECT_EQ(p.panel->addStarred(warmCopy), nullptr);

    // Starring the copy again unstars the row it stands for.
    QPointer<TSPanelItemListButton> copy(warmCopy);
    p.panel->toggleStarred(warmCopy);
    EXPECT_TRUE(copy.isNull());
    EXPECT_FALSE(p.warm->starred);
    EXPECT_EQ(sectionTitles(p.panel, "Starred"), (std::vector<std::string>{"Cool"}));
    // starredRows holds the rows that were starred, not their copies.
    ASSERT_EQ(p.panel->starredRows.count, 1);
    EXPECT_EQ(p.panel->starredRows[0], p.cool);

    p.panel->removeStarred(p.cool);
    p.expectNothingStarred();
    EXPECT_FALSE(p.cool->starred);
}

TEST(TSToolPanel, NoStarredCopyOutlivesItsRow)
{
    // Removing the row, replacing its preset, removing its section, clearing its tab.
    const std::vector<std::function<void(StarredPanel&)>> removals = {
        [](StarredPanel& p) { p.panel->removeItem(p.warm); },
        [](StarredPanel& p) { p.panel->addPreset("My Presets", new TitledFilter("WARM"), false); },
        [](StarredPanel& p) { p.panel->removePresetSection("My Presets"); },
        [](StarredPanel& p) { p.panel->clearTab(kPresetsTab); },
        [](StarredPanel& p) { p.panel->removePresetSection("Starred"); },
    };
    for (size_t i = 0; i < removals.size(); ++i) {
        SCOPED_TRACE(i);
        // Each removal gets a fresh panel, so none depends on what an earlier one left behind. The
        // fifth removes the Starred section itself, which must also unstar the row.
        StarredPanel p;
        QPointer<TSPanelItemListButton> copy(p.panel->addStarred(p.warm));
        testing::internal::CaptureStdout();
        removals[i](p);
        testing::internal::GetCapturedStdout();
        p.expectNothingStarred();
        if (i == 3) { // cleared: the copy waits for the next tab click like every item of the tab
            EXPECT_FALSE(copy.isNull());
            QTest::mouseClick(p.panel->tabButtons[0], Qt::LeftButton);
        }
        EXPECT_TRUE(copy.isNull());
    }

    // A starred row of another tab takes its copy with it when its tab is cleared.
    StarredPanel p;
    // The copy stands in the presets tab, so clearing tab 0 deletes it at once. The row itself
    // waits for the next tab click, which is why its starred flag can still be read at the end.
    TSPanelItemListButton* exposure = p.addRow(0, "Exposure");
    QPointer<TSPanelItemListButton> copy(p.panel->addStarred(exposure));
    p.panel->clearTab(0);
    EXPECT_TRUE(copy.isNull());
    p.expectNothingStarred();
    EXPECT_FALSE(exposure->starred);
}

TEST(TSToolPanel, ContextMenuReportsItsRowOnlyForRowsWithAMenu)
{
    StarredPanel p;
    p.window.show();
    // The last argument is false, which gives a row without a context menu.
    TSPanelItemListButton* plain = p.panel->addImageModButton(true, kPresetsTab, new TitledFilter("Plain"), true, false);
    p.panel->setCurrentTab(kPresetsTab);
    SignalLog deleted(p.panel, &TSToolPanel::deleteButtonClicked);
    SignalLog updated(p.panel, &TSToolPanel::updateButtonClicked);

    QTest::mouseClick(plain, Qt::RightButton);
    EXPECT_FALSE(p.panel->contextMenu->isVisible());
    // The action carries the clicked row as its data, so invalid data shows that no row was
    // recorded.
    EXPECT_FALSE(p.panel->deleteAction->data().isValid());

    QTest::mouseClick(p.cool, Qt::RightButton);
    EXPECT_TRUE(p.panel->contextMenu->isVisible());
    EXPECT_EQ(menuEntries(p.panel->contextMenu), (std::vector<std::string>{"Delete", "Update to Current"}));
    // The right click returns with the menu still open, so the actions can be triggered directly.
    // Both must report the row that was clicked, and the menu is then closed by hand.
    p.panel->deleteAction->trigger();
    p.panel->updateAction->trigger();
    p.panel->contextMenu->close();
    ASSERT_EQ(deleted.count(), 1u);
    ASSERT_EQ(updated.count(), 1u);
    EXPECT_EQ(std::get<0>(deleted.calls[0]), p.cool);
    EXPECT_EQ(std::get<0>(updated.calls[0]), p.cool);
}

TEST(TSToolPanel, SectionMenuBringsAHeaderToTheTop)
{
    Panel p;
    std::vector<TSPanelItemHeader*> headers;
    for (const char* name : {"One", "Two", "Three", "Four"}) {
        headers.push_back(p.panel->addHeader(0, name, ""));
        for (int i = 0; i < 8; ++i)
            p.addRow(0, name);
    }
    p.panel->setCurrentTab(0);
    // The flag is set directly on the header, so headerToggled has to run for the panel to lay out
    // the column again.
    headers[3]->collapsed = true;
    p.panel->headerToggled(nullptr);
    const float maximum = p.panel->scroller->maximum;

    // A section is 50 + 8 × 36 = 338 high, so the second header lies at 346, within the 572 the
    // column can scroll while the last section is closed.
    p.panel->sectionMenu->actions()[1]->trigger();
    EXPECT_EQ(p.panel->content->y(), -headers[1]->y());

    // The last one is expanded first, then scrolled as far as the column goes.
    p.panel->sectionMenu->actions()[3]->trigger();
    EXPECT_FALSE(headers[3]->collapsed);
    EXPECT_GT(p.panel->scroller->maximum, maximum);
    // The last header lies at 8 + 3 × 338 = 1022, but the open column of 1360 scrolls only by 860,
    // so the header cannot reach the top.
    EXPECT_LT(p.panel->scroller->maximum, float(headers[3]->y()));
    EXPECT_EQ(p.panel->content->y(), -int(p.panel->scroller->maximum));
}

TEST(TSToolPanel, HoveringReportsTheFilterAndWhetherThePlusIsUnderThePointer)
{
    Panel p;
    TSPanelItemListButton* row = p.addRow(0, "Exposure");
    TSPanelItemBigButton* big = p.panel->addCommandButton(0, 4, "Spot Heal", false, false);
    p.panel->setCurrentTab(0);
    p.window.show();
    p.panel->grab(); // the rows place their plus while painting
    SignalLog hovered(p.panel, &TSToolPanel::imageModHovered);
    // A point 20 from the right edge falls on the plus.
    const int plusX = row->width() - 20;

    moveMouse(row, QPoint(100, 18));
    moveMouse(row, QPoint(plusX, 18));
    moveMouse(row, QPoint(plusX + 2, 18)); // the plus did not change: no report
    // The big button has no filter, so entering it reports null, the end of the row's hover.
    sendEnterLeave(big, QEvent::Enter);
    sendEnterLeave(big, QEvent::Enter); // nothing hovered any more: no report
    moveMouse(row, QPoint(100, 18));
    sendEnterLeave(p.panel, QEvent::Leave);
    ImageMod* filter = row->filter;
    const std::vector<std::tuple<ImageMod*, bool>> expected = {
        {filter, false}, {filter, true}, {nullptr, false}, {filter, false}, {nullptr, false}};
    EXPECT_EQ(hovered.calls, expected);

    // With previews off, entering and leaving must add nothing to the five reports logged so far.
    p.panel->hoverPreviews = false;
    sendEnterLeave(row, QEvent::Leave);
    moveMouse(row, QPoint(100, 18));
    sendEnterLeave(p.panel, QEvent::Leave);
    EXPECT_EQ(hovered.count(), expected.size());
}

TEST(TSToolPanel, PressesReportWhereTheyLanded)
{
    Panel p;
    TSPanelItemListButton* row = p.addRow(0, "Exposure");
    bool appended = false;
    int calls = 0;
    // No tab is passed: the button goes to the file browser tab, where it is clicked below as the
    // first item. The callback notes its argument and counts its calls.
    p.panel->addFileBigButton([&](bool append) { appended = append, ++calls; }, "Open Folder", false, false);
    p.panel->setCurrentTab(0);
    p.window.show();
    p.panel->grab();
    SignalLog clicked(p.panel, &TSToolPanel::modButtonClicked);

    moveMouse(row, QPoint(12, 18));
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(12, 18));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(12, 18));
    moveMouse(row, QPoint(row->width() - 20, 18));
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 20, 18));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 20, 18));
    using Click = std::tuple<TSPanelItemListButton*, bool, bool>;
    // The second value is true for a press on the plus, the third for a press near the left edge,
    // here at x 12. The two presses set one each.
    EXPECT_EQ(clicked.calls, (std::vector<Click>{{row, false, true}, {row, true, false}}));

    QTest::mouseClick(p.panel->tabButtons[2], Qt::LeftButton);
    QTest::mouseClick(p.panel->tabs[2].items[0], Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(appended);
}

TEST(TSToolPanel, AFileRowClearingItsOwnTabLivesUntilTheNextTabClick)
{
    Panel p;
    p.panel->addFileButton("/photos/a.jpg");
    p.panel->addFileButton("/photos/b.jpg");
    p.panel->setCurrentTab(kFileBrowserTab);
    p.window.show();
    QPointer<TSPanelItem> pressed(p.panel->tabs[2].items[1]);
    SignalLog hovered(p.panel, &TSToolPanel::fileHovered);
    sendEnterLeave(pressed, QEvent::Enter);
    EXPECT_EQ(hovered.calls, std::vector<std::tuple<TSString>>{{"/photos/b.jpg"}});

    std::vector<TSString> clickedPaths;
    // The tab is cleared while the pressed row is still handling its click. Deleting the row at
    // this point would destroy an object whose code is running, so it only leaves the list and is
    // deleted at the next tab click.
    QObject::connect(p.panel, &TSToolPanel::fileButtonClicked, [&](TSString path) {
        clickedPaths.push_back(path);
        p.panel->clearTab(kFileBrowserTab);
    });
    QTest::mouseClick(pressed, Qt::LeftButton);
    EXPECT_EQ(clickedPaths, std::vector<TSString>{"/photos/b.jpg"});
    EXPECT_FALSE(pressed.isNull());
    EXPECT_EQ(p.panel->tabs[2].items.count, 0);

    SignalLog tabs(p.panel, &TSToolPanel::tabClicked);
    QTest::mouseClick(p.panel->tabButtons[0], Qt::LeftButton);
    EXPECT_TRUE(pressed.isNull());
    EXPECT_EQ(tabs.calls, std::vector<std::tuple<int>>{{0}});
}

TEST(TSToolPanel, ClearedItemsGoWithThePanel)
{
    // Both are declared outside the inner block because they are read after the panel is gone, and
    // the filter sets the flag as it is destroyed.
    bool deleted = false;
    QPointer<TSPanelItem> row;
    {
        Panel p;
        row = p.addRow(0, "Exposure", &deleted);
        p.panel->clearTab(0);
        // Capturing starts before the closing brace, since the output to catch comes while the
        // panel is being destroyed. No tab is clicked, so the waiting row has to be deleted by the
        // panel itself.
        testing::internal::CaptureStdout();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(row.isNull());
    EXPECT_TRUE(deleted);
}

TEST(TSToolPanel, TabsStandDownTheRightEdge)
{
    Panel p;
    p.panel->setCurrentTab(0);
    EXPECT_EQ(p.panel->frame->geometry(), QRect(0, 0, 268, 500));
    // The scroller lies over the right edge of the frame: 261 + 7 = 268. That leaves a strip of 32
    // for the tabs.
    EXPECT_EQ(p.panel->scroller->geometry(), QRect(261, 0, 7, 500));
    EXPECT_EQ(p.panel->tabButtons[0]->pos(), QPoint(268, 88));
    EXPECT_EQ(p.panel->tabButtons[1]->y(), 88 + p.panel->tabButtons[0]->height());
    // The menu button is centred on the width of the tabs and ends at y 83, 5 above the first of
    // them.
    EXPECT_EQ(p.panel->menuButton->geometry(),
        QRect(268 + (p.panel->tabButtons[0]->width() - 18) / 2, 65, 18, 18));
    EXPECT_TRUE(p.panel->tabButtons[0]->isChecked());
    EXPECT_FALSE(p.panel->tabButtons[1]->isChecked());
    // A missing tab takes nothing.
    EXPECT_EQ(p.panel->addHeader(9, "Nowhere", ""), nullptr);
    EXPECT_EQ(p.panel->addImageModButton(false, 9, nullptr, false, false), nullptr);
}

} // namespace
