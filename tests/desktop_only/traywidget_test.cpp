/*
 * Drives a whole tray through its methods, its undo stack and simulated mouse input, and checks
 * the filters, the tiles, the selection and the signals that result. Filters live in a root
 * compound and in a separate tool compound; tiles stand for the filters of the compound being
 * shown, which may be a nested one. Adding a filter records no undo step, so tests push an entry
 * themselves before the change it should take back, while tile buttons, drags and menu commands
 * record their own. Tiles that go away during their own events are deleted later, so tests send
 * the deferred deletions by hand.
 */
#include "traywidget.h"

#include "dialogwindow.h"
#include "trayfilters.h"
#include "traynode.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "widgettesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the string into a std::string, so that comparisons go by content and not by pointer and a
// failure prints readable text.
std::string text(const GrowString& s)
{
    return s.c_str();
}

// The names of the filters, in order.
std::vector<std::string> names(const GrowArray<ImageMod*>& filters)
{
    std::vector<std::string> list;
    for (const ImageMod* f : filters)
        list.push_back(text(f->name));
    return list;
}

// The left edges of the tiles, measured in the strip that holds them, so they do not change when
// the strip is centred or scrolled.
std::vector<int> xs(const TrayWidget& tray)
{
    std::vector<int> list;
    for (const TrayNode* tile : tray.fTiles)
        list.push_back(tile->x());
    return list;
}

// Copies the indices into a standard vector, which the test macros can compare with an Ints list
// and print.
std::vector<int> ints(const GrowArray<int>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

using Names = std::vector<std::string>;
using Ints = std::vector<int>;

// A tray in a window wide enough for its strip, counting its signals.
struct TrayFixture
{
    TrayFixture()
    {
        window.resize(900, 120);
        // The window is the parent and deletes the tray, so the fixture does not.
        tray = new TrayWidget(&window);
        tray->resize(900, 100);
        QObject::connect(tray, &TrayWidget::trayAdjusted, [this] { ++adjusted; });
        QObject::connect(tray, &TrayWidget::selectionChanged, [this] { ++selectionChanges; });
    }

    // Adds a copy of the filter, to the shown compound unless a target is given, and returns the
    // tray's own object; the filter passed in may be a temporary. The result is null when the tray
    // gives no index. If a pinned filter of the same role blocks the addition, the index is that
    // filter's, and so is the pointer returned.
    ImageMod* add(const ImageMod& filter, ImageModCompound* target = nullptr)
    {
        ImageModCompound* into = target ? target : tray->fShownCompound;
        const int index = tray->addFilter(into, &filter, false, false);
        return index >= 0 ? into->subFilters[index] : nullptr;
    }
    ImageMod* add(const char* name) { return add(TrayTestFilter(name)); }
    Names shown() const { return names(tray->fShownCompound->subFilters); }
    // The cast holds because a TrayTestFilter clones itself as a TrayTestFilter. At the index of a
    // compound it would be wrong, so tests cast those to ImageModCompound themselves. The index
    // counts in the shown compound, so it means another filter after entering a nested tile.
    TrayTestFilter* filterAt(int index) const
    {
        return static_cast<TrayTestFilter*>(tray->fShownCompound->subFilters[index]);
    }
    int undoEntries() const { return tray->fUndoStack->fUndo.count; }

    // A press with the left button at the middle of the tile, as the user gives it.
    void press(int tile, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The point (46, 30) is the middle of a 92-pixel card and lies below the row of buttons,
        // which ends at y 21, so the tile itself gets the press.
        QTest::mousePress(tray->fTiles[tile], Qt::LeftButton, modifiers, QPoint(46, 30));
    }
    void release(int tile, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The index still names the pressed tile after a drag, because the tiles change their
        // order at the release and not during the move.
        QTest::mouseRelease(tray->fTiles[tile], Qt::LeftButton, modifiers, QPoint(46, 30));
    }
    void click(int tile, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(tile, modifiers);
        release(tile, modifiers);
    }
    // Moves the held mouse by dx from where the press on the tile was.
    void dragBy(int tile, int dx)
    {
        // The stored press position does not follow the tile, so dx counts from the press and not
        // from the last move: dragging by 9 and then by 400 ends 400 pixels away, not 409. The
        // move goes to the tray, in its own coordinates.
        const QPoint start = tray->mapFromGlobal(tray->fTiles[tile]->fPressPosition);
        moveMouse(tray, start + QPoint(dx, 0), Qt::LeftButton);
    }

    QWidget window;
    TrayWidget* tray;
    int adjusted = 0;
    int selectionChanges = 0;
};

// ---- Layout ---------------------------------------------------------------------------

TEST(TrayLayout, TilesOverlapAndStagesKeepAGap)
{
    TrayFixture f;
    f.add("A");
    f.add("B");
    f.add("C");
    f.add(borderFilter("Border"));
    // Neighbours overlap by 2: 18 + 92 - 2 = 108, then 198. A change of stage adds 10: 198 + 90 +
    // 10 = 298. The strip ends 20 pixels after the last tile, at 298 + 92 + 20 = 410.
    EXPECT_EQ(xs(*f.tray), (Ints { 18, 108, 198, 298 }));
    EXPECT_EQ(f.tray->fContent->size(), QSize(410, 77));
    for (const TrayNode* tile : f.tray->fTiles)
        EXPECT_EQ(tile->y(), 3);
    EXPECT_TRUE(f.tray->fEncloser->isHidden());

    // A mask overlaps the next tile by 9 instead of 2; a crop stands apart by 10.
    f.add(maskFilter());
    f.add(cropFilter());
    // The order comes from the stages, not from the order of adding: the crop goes to the front
    // and the mask before the border, though both were added last.
    EXPECT_EQ(f.shown(), (Names { "Crop", "A", "B", "C", "Mask", "Border" }));
    // The mask is 99 wide and starts at 388, so the border follows at 388 + 99 - 9 + 10 = 488, and
    // the strip is 488 + 92 + 20 = 600 wide.
    EXPECT_EQ(xs(*f.tray), (Ints { 18, 118, 208, 298, 388, 488 }));
    EXPECT_EQ(f.tray->fTiles[4]->width(), 99);
    EXPECT_EQ(f.tray->fContent->width(), 600);

    // The bypass overlay covers the central tiles only, under the strip's bottom.
    EXPECT_EQ(f.tray->fBypassOverlay->geometry(), QRect(118, 3, 388 + 99 - 118, 77 - 12));
}

TEST(TrayLayout, NestedCompoundsAreFramed)
{
    TrayFixture f;
    f.add("A");
    ImageMod* group = f.add(ImageModCompound("Group"));
    ASSERT_NE(group, nullptr);
    GrowArray<int> path { 1 };
    ASSERT_TRUE(f.tray->showCompoundAtPath(path));
    // The path is used up on the way down, so a caller needs a new one for the next call, as
    // further below.
    EXPECT_EQ(path.count, 0);

    // Empty: the encloser spans the whole strip, so that its exit button can be reached.
    EXPECT_EQ(f.tray->fTiles.count, 0);
    EXPECT_EQ(f.tray->fContent->width(), 100);
    EXPECT_FALSE(f.tray->fEncloser->isHidden());
    EXPECT_EQ(f.tray->fEncloser->geometry(), QRect(0, -3, 100, 77));
    EXPECT_EQ(f.tray->fExitButton->geometry(), QRect(100 - 36, 0, 36, 74));

    f.add("B");
    f.add("C");
    // Inside a nested compound the first tile starts at 24 instead of 18, which leaves room for
    // the frame; the step of 90 is the same.
    EXPECT_EQ(xs(*f.tray), (Ints { 24, 114 }));
    EXPECT_EQ(f.tray->fContent->width(), 114 + 92 + 56);
    // The frame starts 6 before the first tile and ends 42 after the last one, 18 to 242 here.
    // With the strip 262 wide, 20 pixels stay free behind it.
    EXPECT_EQ(f.tray->fEncloser->geometry(), QRect(24 - 6, -3, 114 + 92 - 24 + 42, 77));

    // Leaving selects the group's tile; leaving an empty group deletes it.
    f.tray->exitComboButtonPressed();
    EXPECT_EQ(f.tray->fShownCompound, &f.tray->fRootCompound);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1 }));
    EXPECT_TRUE(f.tray->fEncloser->isHidden());
    f.add(ImageModCompound("Empty"));
    path = GrowArray<int> { 2 };
    ASSERT_TRUE(f.tray->showCompoundAtPath(path));
    // The second group was left without any filter, so the exit button removes it, while "Group"
    // with its two filters stayed.
    QTest::mouseClick(f.tray->fExitButton, Qt::LeftButton);
    EXPECT_EQ(f.shown(), (Names { "A", "Group" }));
    EXPECT_EQ(f.adjusted, 2);
}

TEST(TrayLayout, ANarrowStripIsCentredAndAWideOneScrolls)
{
    TrayFixture f;
    f.window.show(); // a hidden widget hears of its resizes only when shown
    for (const char* name : { "A", "B", "C" })
        f.add(name);
    f.add(borderFilter("Border"));
    // The strip of 410 fits into 900, so half of the remaining 490 pixels goes to each side.
    EXPECT_EQ(f.tray->fContent->pos(), QPoint((900 - 410) / 2, 4));
    EXPECT_TRUE(f.tray->fScroller->isHidden());

    f.tray->resize(300, 100);
    EXPECT_FALSE(f.tray->fScroller->isHidden());
    EXPECT_EQ(f.tray->fScroller->geometry(), QRect(4, 4 + 77 - 4, 292, 12));
    // The scroll range is what does not fit: 410 - 300 = 110.
    EXPECT_FLOAT_EQ(f.tray->fScroller->maximum, 110);
    EXPECT_FLOAT_EQ(f.tray->fScroller->value, 0); // the centred strip's position is clamped
    EXPECT_EQ(f.tray->fContent->x(), 0);

    // The scroller's value and its signal are both set by hand, since no real drag takes place;
    // the tray moves the strip when it hears the signal.
    f.tray->fScroller->value = 80; // as a drag of its handle leaves it
    emit f.tray->fScroller->scrolled(80);
    EXPECT_EQ(f.tray->fContent->x(), -80);
    // Growing keeps the value inside 0 .. strip - tray.
    f.tray->resize(360, 100);
    EXPECT_FLOAT_EQ(f.tray->fScroller->maximum, 50);
    // The old value of 80 is beyond the new range of 410 - 360 = 50 and is pulled back to it, so
    // no gap opens behind the strip's end.
    EXPECT_FLOAT_EQ(f.tray->fScroller->value, 50);
    EXPECT_EQ(f.tray->fContent->x(), -50);
    f.tray->resize(500, 100);
    EXPECT_TRUE(f.tray->fScroller->isHidden());
    // At 500 the strip fits again, and it returns to the centre, (500 - 410) / 2 = 45, whatever
    // the scroll value was.
    EXPECT_EQ(f.tray->fContent->x(), 45);
}

// ---- The filter set -----------------------------------------------------------------

TEST(TrayModel, OneFilterPerRoleUnlessPinned)
{
    TrayFixture f;
    // Both borders carry the same role tag, so the second takes the place of the first. Plain
    // filters without tags, such as "A" and "B", do not displace one another.
    f.add(borderFilter("Old border"));
    f.add(borderFilter("New border"));
    EXPECT_EQ(f.shown(), (Names { "New border" }));

    // An adjustment added after a border comes before it.
    const TrayTestFilter exposure("Exposure");
    EXPECT_EQ(f.tray->addFilter(&f.tray->fRootCompound, &exposure, false, false), 0);
    EXPECT_EQ(f.shown(), (Names { "Exposure", "New border" }));

    // A pinned one stays: the new one is not added and the pinned one's index is given.
    f.filterAt(1)->pinned = true;
    const TrayTestFilter third = borderFilter("Third border");
    // The index returned is no proof that the filter was added; a caller that needs to know must
    // look at the filter found there.
    EXPECT_EQ(f.tray->addFilter(&f.tray->fRootCompound, &third, false, false), 1);
    EXPECT_EQ(f.shown(), (Names { "Exposure", "New border" }));
    ImageMod* group = f.add(ImageModCompound("Group"));
    // The pinned border blocks the addition from the root, although the target is the group. It
    // has no index in the group, so the result is -1.
    EXPECT_EQ(f.tray->addFilter(static_cast<ImageModCompound*>(group), &third, false, false), -1);
    EXPECT_EQ(static_cast<ImageModCompound*>(group)->subFilters.count, 0);

    // Unless pinned ones are replaced as well; the tool compound's namesakes go too.
    f.add(cropFilter(), &f.tray->fToolCompound);
    // The third argument lets the new border replace a pinned one too. The group was placed before
    // the border, so the index is now 2.
    EXPECT_EQ(f.tray->addFilter(&f.tray->fRootCompound, &third, true, false), 2);
    EXPECT_EQ(f.shown(), (Names { "Exposure", "Group", "Third border" }));
    f.add(cropFilter());
    // The crop has one place in the whole tray: putting it into the root takes its namesake out of
    // the tool compound.
    EXPECT_EQ(f.tray->fToolCompound.subFilters.count, 0);
    EXPECT_EQ(f.shown(), (Names { "Crop", "Exposure", "Group", "Third border" }));
    // One tile for each filter of the shown root; the tool compound has none.
    EXPECT_EQ(f.tray->fTiles.count, 4);
    EXPECT_EQ(f.adjusted, 0); // adding pushes and signals nothing itself

    // A copy of a selected filter gets a tile that is not selected, and follows it.
    TrayTestFilter selected("Copied");
    selected.selected = true;
    ImageMod* copy = f.add(selected);
    EXPECT_FALSE(copy->selected);
    EXPECT_EQ(ints(f.tray->selectedIndices()), Ints());
    EXPECT_EQ(f.undoEntries(), 0);
}

TEST(TrayModel, BypassLeavesOutCentralFiltersOfTheDisplayOnly)
{
    TrayFixture f;
    f.add("Exposure");
    f.add(borderFilter("Border"));
    f.add(cropFilter(), &f.tray->fToolCompound);
    TrayTestFilter profile("Color Space", kStageOutput, kKindPlain, { kTagColorProfile });
    // The tray gets just the address. The default profile appears in the rendering lists without
    // being a member of the tray or having a tile.
    f.tray->fDefaultColorProfile = &profile;

    f.tray->fBypass = true;
    // The first argument asks for the display, where bypass counts; the second adds the tool
    // compound's filters and the default colour profile. Bypass drops "Exposure" as a central
    // filter and leaves crop, profile and border.
    EXPECT_EQ(names(f.tray->filtersForRendering(true, true)), (Names { "Crop", "Color Space", "Border" }));
    EXPECT_EQ(names(f.tray->filtersForRendering(false, true)), (Names { "Crop", "Exposure", "Color Space", "Border" }));
    // Without the second argument just the root's own filters are given, and bypass has no effect
    // on them.
    EXPECT_EQ(names(f.tray->filtersForRendering(false, false)), (Names { "Exposure", "Border" }));
    f.tray->fBypass = false;
    EXPECT_EQ(names(f.tray->filtersForRendering(true, true)), (Names { "Crop", "Exposure", "Color Space", "Border" }));

    // The tray's own profile comes first unless it is disabled.
    ImageMod* own = f.add(TrayTestFilter("Own profile", kStageOutput, kKindPlain, { kTagColorProfile }));
    EXPECT_EQ(f.tray->colorProfileFilter(), own);
    own->enabled = false;
    EXPECT_EQ(f.tray->colorProfileFilter(), &profile);

    // Bypass ends once nothing central is shown.
    f.tray->fBypass = true;
    f.tray->fBypassOverlay->show();
    // With "Exposure" still in the tray there is something to bypass, so the mode stays on.
    f.tray->updateBypassOverlay();
    EXPECT_TRUE(f.tray->fBypass);
    // Index 0 is "Exposure", the last central filter; the filters that remain belong to the output
    // stage.
    f.tray->deleteFilters(GrowArray<int> { 0 });
    EXPECT_FALSE(f.tray->fBypass);
    EXPECT_TRUE(f.tray->fBypassOverlay->isHidden());
}

TEST(TrayModel, DisplayNameAndRemovals)
{
    TrayFixture f;
    f.add("A");
    f.add("B");
    f.tray->fModified = true;
    // The modified mark is shown only next to a name, so an unnamed set gives an empty string even
    // when it was changed.
    EXPECT_EQ(text(f.tray->displayName()), "");
    f.tray->setFilterName("Portrait");
    // Giving a name also clears the modified flag that was set above, otherwise a star would
    // follow.
    EXPECT_EQ(text(f.tray->displayName()), "Portrait");
    // Recording an undo entry is what marks the set as modified.
    f.tray->pushSequenceUndo();
    EXPECT_EQ(text(f.tray->displayName()), "Portrait*");

    // Pinned filters survive what keeps them; emptying the root forgets the name.
    f.filterAt(1)->pinned = true;
    f.tray->removeAllTiles(true);
    EXPECT_EQ(f.shown(), (Names { "B" }));
    EXPECT_EQ(text(f.tray->displayName()), "Portrait*");
    f.tray->clearFilters(true);
    EXPECT_EQ(f.shown(), (Names { "B" }));
    // The indices come unsorted and two of them are out of range: 5 and -1 are passed over, and 0
    // still removes "B". An explicit deletion does not spare pinned filters.
    f.tray->deleteFilters(GrowArray<int> { 5, 0, -1 });
    EXPECT_EQ(f.tray->fTiles.count, 0);
    EXPECT_EQ(text(f.tray->displayName()), "");
    EXPECT_FALSE(f.tray->fModified);
}

// ---- Undo -----------------------------------------------------------------------------

TEST(TrayUndo, AdjustEntriesSwapSettingsAndAreDroppedWhenTheirFilterChanged)
{
    TrayFixture f;
    f.add("Exposure");
    // Records the set while it holds just "Exposure"; undoing this entry later takes "Contrast"
    // away.
    f.tray->pushSequenceUndo();
    f.add("Contrast");
    f.tray->setSelection(GrowArray<int> { 1 });
    // Must come after the selection and before the change, because the entry stores the present
    // settings of the one selected filter.
    f.tray->pushAdjustFilterUndo();
    // Writes the value without telling the filter, so its counter of changes stays at 0 until the
    // undo.
    f.filterAt(1)->setAmount(0.9f);
    ASSERT_EQ(f.undoEntries(), 2);

    // Undo and redo swap the recorded settings back and forth.
    f.tray->clearSelection();
    f.tray->fUndoStack->undo();
    EXPECT_FLOAT_EQ(f.filterAt(1)->amount(), 0.5f);
    // The undo selects the filter it touched, although the selection was cleared before.
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1 }));
    EXPECT_EQ(f.filterAt(1)->changes, 1);
    f.tray->fUndoStack->redo();
    EXPECT_FLOAT_EQ(f.filterAt(1)->amount(), 0.9f);

    // Renamed meanwhile: the entry is dropped, and the next undo is the one before.
    f.filterAt(1)->setName("Renamed");
    f.tray->fUndoStack->undo();
    EXPECT_FLOAT_EQ(f.filterAt(1)->amount(), 0.9f);
    EXPECT_EQ(f.undoEntries(), 1);
    // The dropped entry does not move to the redo side either, where it would meet the same
    // renamed filter.
    EXPECT_EQ(f.tray->fUndoStack->fRedo.count, 0);
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.shown(), (Names { "Exposure" }));

    // Nothing or several selected: no entry.
    f.tray->pushAdjustFilterUndo();
    EXPECT_EQ(f.undoEntries(), 0);
}

TEST(TrayUndo, AnAdjustEntryWhosePathIsGoneTouchesNothingElse)
{
    TrayFixture f;
    f.add("Exposure");
    f.add(ImageModCompound("Group"));
    GrowArray<int> path { 1 };
    ASSERT_TRUE(f.tray->showCompoundAtPath(path));
    f.add("Exposure");
    f.tray->setSelection(GrowArray<int> { 0 });
    // The entry remembers where its filter is: index 0 inside the compound at index 1 of the root.
    f.tray->pushAdjustFilterUndo();
    f.filterAt(0)->setAmount(0.9f);
    f.tray->exitComboButtonPressed();
    f.tray->deleteFilters(GrowArray<int> { 1 });

    // Index 0 of the root is an "Exposure" too, but not the recorded one.
    f.filterAt(0)->setAmount(0.7f);
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.tray->fShownCompound, &f.tray->fRootCompound);
    EXPECT_FLOAT_EQ(f.filterAt(0)->amount(), 0.7f);
    // The entry is used up without effect, as its path led through the deleted group.
    EXPECT_EQ(f.undoEntries(), 0);
    EXPECT_EQ(f.tray->fTiles.count, 1);

    path = GrowArray<int> { 0, 3 };
    // Index 0 is a plain filter and cannot be entered, so the call fails and the shown compound
    // stays as it was.
    EXPECT_FALSE(f.tray->showCompoundAtPath(path));
    EXPECT_EQ(f.tray->fShownCompound, &f.tray->fRootCompound);
}

TEST(TrayUndo, SequenceEntriesRestoreTheWholeSetAndShowTheRoot)
{
    TrayFixture f;
    f.add("A");
    f.add(ImageModCompound("Group"));
    f.add(cropFilter(), &f.tray->fToolCompound);
    // The entry covers both compounds as they are now: "A" and an empty group in the root, the
    // crop in the tool compound.
    f.tray->pushSequenceUndo();
    GrowArray<int> path { 1 };
    ASSERT_TRUE(f.tray->showCompoundAtPath(path));
    f.add("Inner");
    f.tray->clearToolCompound();
    // The group is the shown compound here, so index 0 is "Inner" and not "A".
    f.filterAt(0)->setAmount(0.25f);

    // The undo also has to save the state it leaves, since "Inner", its amount of 0.25 and the
    // cleared tool compound were all changed after the entry was pushed.
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.tray->fShownCompound, &f.tray->fRootCompound);
    EXPECT_EQ(f.shown(), (Names { "A", "Group" }));
    EXPECT_EQ(static_cast<ImageModCompound*>(f.tray->fRootCompound.subFilters[1])->subFilters.count, 0);
    EXPECT_EQ(names(f.tray->fToolCompound.subFilters), (Names { "Crop" }));
    EXPECT_EQ(f.tray->fTiles.count, 2);

    f.tray->fUndoStack->redo();
    // Looked up again after the redo, since the whole set was replaced and a pointer from before
    // need not be valid.
    const auto* group = static_cast<ImageModCompound*>(f.tray->fRootCompound.subFilters[1]);
    ASSERT_EQ(group->subFilters.count, 1);
    EXPECT_FLOAT_EQ(group->subFilters[0]->floatAt(0), 0.25f);
    EXPECT_EQ(f.tray->fToolCompound.subFilters.count, 0);
}

TEST(TrayUndo, RedoKeepsAToolFilterThatTheUndoneSetDisplaced)
{
    TrayFixture f;
    f.add(cropFilter());
    f.add("A");
    f.tray->pushSequenceUndo();
    // The crop tool takes the crop out of the tray into the tool compound.
    f.tray->deleteFilters(GrowArray<int> { 0 });
    ImageMod* toolCrop = f.add(cropFilter(), &f.tray->fToolCompound);
    static_cast<TrayTestFilter*>(toolCrop)->setAmount(0.8f);

    // The undone set has the crop in the tray, which empties the tool compound. The redo can bring
    // back the tool crop with its 0.8 only if that crop was recorded before it was displaced.
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.shown(), (Names { "Crop", "A" }));
    EXPECT_EQ(f.tray->fToolCompound.subFilters.count, 0);
    f.tray->fUndoStack->redo();
    EXPECT_EQ(f.shown(), (Names { "A" }));
    ASSERT_EQ(names(f.tray->fToolCompound.subFilters), (Names { "Crop" }));
    EXPECT_FLOAT_EQ(f.tray->fToolCompound.subFilters[0]->floatAt(0), 0.8f);
}

TEST(TrayUndo, TileButtonsRecordSequenceEntries)
{
    TrayFixture f;
    f.add("A");
    f.add("B");
    QTest::mouseClick(f.tray->fTiles[0]->fDisableButton, Qt::LeftButton);
    EXPECT_FALSE(f.filterAt(0)->enabled);
    EXPECT_EQ(f.undoEntries(), 1);
    EXPECT_EQ(f.adjusted, 1);

    // Closing deletes the tile inside its own button's signal: it is only hidden there.
    QPointer<TrayNode> closed = f.tray->fTiles[1];
    QTest::mouseClick(closed->fCloseButton, Qt::LeftButton);
    EXPECT_EQ(f.shown(), (Names { "A" }));
    EXPECT_EQ(f.tray->fTiles.count, 1);
    // The tile is still alive because the click came from its own button; deleting it at once
    // would return into a destroyed object.
    ASSERT_FALSE(closed.isNull());
    EXPECT_TRUE(closed->isHidden());
    // Deferred deletions wait for an event loop, which the test does not run, so they are
    // delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(f.undoEntries(), 2);
    EXPECT_EQ(f.adjusted, 2);

    // The entries come back in reverse: first the closed tile, then the disabled flag of the other
    // one.
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.shown(), (Names { "A", "B" }));
    f.tray->fUndoStack->undo();
    EXPECT_TRUE(f.filterAt(0)->enabled);
}

// ---- Mouse ----------------------------------------------------------------------------

TEST(TrayMouse, AShortMoveIsAClickAndALongOneReordersWithinTheStage)
{
    TrayFixture f;
    f.add(cropFilter());
    for (const char* name : { "A", "B", "C" })
        f.add(name);
    f.add(borderFilter("Border"));
    f.window.show();

    f.press(1);
    // A distance of 8 still counts as a click, so the release selects the tile and records
    // nothing; at 9 the drag begins.
    f.dragBy(1, 8);
    f.release(1);
    EXPECT_EQ(f.shown(), (Names { "Crop", "A", "B", "C", "Border" }));
    EXPECT_EQ(f.undoEntries(), 0);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1 }));
    EXPECT_EQ(f.adjusted, 0);

    // Past C: one entry; the tile follows the cursor but stops half a tile before the
    // border.
    f.press(1);
    f.dragBy(1, 9);
    // The tile moves by the full distance from the press, without losing the first pixels that
    // started the drag.
    EXPECT_EQ(f.tray->fTiles[1]->x(), 118 + 9);
    f.dragBy(1, 400);
    // The border stands at 398 and half a tile is 46, so the dragged tile stops at 352 however far
    // the cursor goes.
    EXPECT_EQ(f.tray->fTiles[1]->x(), 398 - 46);
    f.release(1);
    EXPECT_EQ(f.shown(), (Names { "Crop", "B", "C", "A", "Border" }));
    // Two moves in one drag make one entry, so one undo takes back the whole drag.
    EXPECT_EQ(f.undoEntries(), 1);
    EXPECT_EQ(f.adjusted, 1);
    EXPECT_EQ(xs(*f.tray), (Ints { 18, 118, 208, 298, 398 }));

    // Never before the middle of the crop tile; the border never among the central ones.
    f.press(3);
    f.dragBy(3, -1000);
    EXPECT_EQ(f.tray->fTiles[3]->x(), 18 + 46);
    f.release(3);
    EXPECT_EQ(f.shown(), (Names { "Crop", "A", "B", "C", "Border" }));
    f.press(4);
    f.dragBy(4, -1000);
    EXPECT_EQ(f.tray->fTiles[4]->x(), 298 + 46);
    f.release(4);
    EXPECT_EQ(f.shown(), (Names { "Crop", "A", "B", "C", "Border" }));
    // The border's drag changed no order and still has an entry of its own. That is why two undos
    // are needed below to get back to the order before the last move of "A".
    EXPECT_EQ(f.undoEntries(), 3);

    f.tray->fUndoStack->undo();
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.shown(), (Names { "Crop", "B", "C", "A", "Border" }));
}

TEST(TrayMouse, ClickCtrlAndShiftSelect)
{
    TrayFixture f;
    for (const char* name : { "A", "B", "C", "D", "E" })
        f.add(name);
    f.window.show();

    f.tray->setSelection(GrowArray<int> { 0, 2 });
    EXPECT_TRUE(f.filterAt(2)->selected);
    f.click(2);
    // A plain click on a tile that is already selected clears the whole selection, the other
    // tiles' part included.
    EXPECT_EQ(ints(f.tray->selectedIndices()), Ints());
    EXPECT_FALSE(f.filterAt(0)->selected);

    f.tray->setSelection(GrowArray<int> { 0, 2 });
    f.click(2, Qt::ControlModifier);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 0 }));
    f.click(3, Qt::ControlModifier);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 0, 3 }));

    f.tray->setSelection(GrowArray<int> { 1 });
    f.click(4, Qt::ShiftModifier);
    // Shift takes in the tiles between the selected one and the clicked one, 1 to 4, and keeps the
    // one it started from.
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1, 2, 3, 4 }));
    // Shift on a selected tile deselects it when the button comes up.
    f.press(2, Qt::ShiftModifier);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1, 2, 3, 4 }));
    f.release(2, Qt::ShiftModifier);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints { 1, 3, 4 }));
    // The selected flag is kept twice, in the tile for painting and in the filter, and the two
    // have to agree after each kind of click.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.tray->fTiles[i]->fSelected, f.filterAt(i)->selected) << i;

    // Ctrl and Shift presses never start a drag.
    f.press(1, Qt::ControlModifier);
    f.dragBy(1, 200);
    f.release(1, Qt::ControlModifier);
    EXPECT_EQ(f.shown(), (Names { "A", "B", "C", "D", "E" }));

    // A press on the free area clears the selection and ends bypass mode.
    const int changes = f.selectionChanges;
    // Five tiles make a strip of 490 pixels, centred from x 205, so the point (5, 50) hits the
    // tray and no tile.
    QTest::mouseClick(f.tray, Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    EXPECT_EQ(ints(f.tray->selectedIndices()), Ints());
    EXPECT_EQ(f.selectionChanges, changes + 1);
    f.tray->fBypass = true;
    QTest::mouseClick(f.tray, Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    EXPECT_FALSE(f.tray->fBypass);
    // Ending bypass is the one thing here that changes the picture; none of the clicks before it
    // gave this signal.
    EXPECT_EQ(f.adjusted, 1);
    // The selection was already empty, so the second click does not report a change of it.
    EXPECT_EQ(f.selectionChanges, changes + 1);
}

TEST(TrayMouse, DoubleClickEntersACompoundFromInsideTheTilesEvent)
{
    TrayFixture f;
    f.add("A");
    ImageModCompound group("Group");
    group.addCopyOf(TrayTestFilter("Inner"));
    f.add(group);
    f.window.show();

    // A guarded pointer turns null when the tile is deleted, so the test can tell a hidden tile
    // from a destroyed one.
    QPointer<TrayNode> groupTile = f.tray->fTiles[1];
    f.press(1);
    f.release(1);
    QTest::mouseDClick(groupTile, Qt::LeftButton, Qt::NoModifier, QPoint(46, 30));
    EXPECT_EQ(f.shown(), (Names { "Inner" }));
    // The tray must let go of the pressed tile here, as that tile is about to be deleted.
    EXPECT_EQ(f.tray->fDragTile, nullptr);
    EXPECT_EQ(f.adjusted, 1);
    // Entering the group replaces the tiles while the old tile is still handling its double click,
    // so it has to survive until that event is over.
    ASSERT_FALSE(groupTile.isNull());
    // The release after the double click reaches a tile that is no longer shown.
    QTest::mouseRelease(groupTile, Qt::LeftButton, Qt::NoModifier, QPoint(46, 30));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(groupTile.isNull());
    EXPECT_EQ(f.tray->fTiles.count, 1);
    EXPECT_EQ(f.tray->fTiles[0]->fFilter, f.tray->fShownCompound->subFilters[0]);
}

// ---- What the user sees ---------------------------------------------------------------

TEST(TrayLooks, TheBypassOverlayDarkensTheCentralTilesOnly)
{
    TrayFixture f;
    f.add(cropFilter());
    f.add("A");
    f.add("B");
    f.add(borderFilter("Border"));
    f.window.show();
    const QImage before = f.tray->grab().toImage();
    f.tray->fBypass = true;
    f.tray->fBypassOverlay->show();
    // The overlay and the flag are set by hand, so the overlay also has to be brought in front of
    // the tiles to cover them.
    f.tray->fBypassOverlay->raise();
    const QImage after = f.tray->grab().toImage();

    const QPoint strip = f.tray->fContent->pos();
    const auto middle = [&](int tile) {
        const TrayNode* t = f.tray->fTiles[tile];
        // The tile's geometry is relative to the strip and the picture to the tray, so the strip's
        // position is added.
        return strip + t->geometry().center() + QPoint(0, 12);
    };
    for (int tile : { 0, 3 })
        EXPECT_EQ(before.pixel(middle(tile)), after.pixel(middle(tile))) << tile;
    for (int tile : { 1, 2 }) {
        const QRgb was = before.pixel(middle(tile));
        const QRgb now = after.pixel(middle(tile));
        EXPECT_LT(qGray(now), qGray(was) - 40) << tile;
    }
}

} // namespace

// ---- Commands -------------------------------------------------------------------------

namespace {

// Answers the next "Name Nested Tile" dialog with the text typed into its field.
void nameNextNestedTile(const QString& typed, QString* shownTitle = nullptr)
{
    // Has to be set up before the command that opens the dialog. The typed text is captured by
    // value, since the handler runs after this function has returned; the title pointer must stay
    // valid until then.
    answerNextModal<DialogWindow>([typed, shownTitle](DialogWindow* dialog) {
        if (shownTitle)
            *shownTitle = dialog->windowTitle();
        // Without clearing, the typed text would be added to whatever the field already holds.
        // Typing nothing afterwards leaves an empty name.
        dialog->form.inputField->clear();
        QTest::keyClicks(dialog->form.inputField, typed);
        dialog->accept();
    });
}

// Hands the action straight to the tray's handler. Whether the action is enabled is not looked at
// here; a test that cares checks it separately.
void choose(TrayFixture& f, QAction* action)
{
    f.tray->menuItemChosen(action);
    f.tray->fContextMenu->hide();
}

} // namespace

TEST(TrayCommands, ARightClickSelectsAnUnselectedTileOnlyAndKeepsASelectedOne)
{
    TrayFixture f;
    for (const char* name : {"A", "B", "C"})
        f.add(name);
    f.tray->setSelection({0, 1});
    f.tray->nodeWasRightClicked(f.tray->fTiles[1]);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints {0, 1}));
    // Neither setSelection nor the right click on a selected tile reports a change; the later
    // right click on tile 2 does, once.
    EXPECT_EQ(f.selectionChanges, 0);
    f.tray->fContextMenu->hide();

    f.tray->nodeWasRightClicked(f.tray->fTiles[2]);
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints {2}));
    EXPECT_EQ(f.selectionChanges, 1);
    EXPECT_TRUE(f.tray->fDisableAction->isEnabled());
    EXPECT_FALSE(f.tray->fEnableAction->isEnabled());
    // The clipboard is shared by the trays of the process, so its content may come from elsewhere
    // and the check compares with its count, not with a fixed answer.
    EXPECT_EQ(f.tray->fPasteAction->isEnabled(), trayClipboard().count > 0);
    EXPECT_FALSE(f.tray->fEditNestedAction->isEnabled());
    f.tray->fContextMenu->hide();
}

TEST(TrayCommands, NestingTakesCentralTilesOnlyUnderANameOfAtMost26Characters)
{
    {
        SCOPED_TRACE("a border with an adjustment, and nothing selected");
        TrayFixture f;
        f.add("A");
        f.add(borderFilter("Border"));
        for (const Ints& selection : {Ints {0, 1}, Ints {}}) {
            GrowArray<int> indices;
            for (int index : selection)
                indices.append(index);
            f.tray->setSelection(indices);
            ShownDialog shown;
            // The answer is arranged before the command, which otherwise would wait for someone to
            // close the message.
            acceptNextDialog(shown);
            f.tray->nestSelected();
            EXPECT_EQ(shown.title, "Can't Nest Tiles");
            EXPECT_EQ(f.shown(), (Names {"A", "Border"}));
        }
    }
    {
        SCOPED_TRACE("indices 1 and 3 of five");
        TrayFixture f;
        for (const char* name : {"A", "B", "C", "D", "E"})
            f.add(name);
        f.tray->setSelection({1, 3});
        QString title;
        nameNextNestedTile("", &title);
        f.tray->nestSelected();
        EXPECT_EQ(title, "Name Nested Tile");
        // The nested tile takes the place of the first selected one, and "C", which stood between
        // the two, comes after it.
        EXPECT_EQ(f.shown(), (Names {"A", "Nested Tile", "C", "E"})) << "an empty name is the default";
        EXPECT_EQ(names(static_cast<ImageModCompound*>(f.tray->fShownCompound->subFilters[1])->subFilters),
                  (Names {"B", "D"}));
        // The selection moves to the new tile, as "B" and "D" are no longer in the shown compound.
        EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints {1}));

        f.tray->setSelection({0});
        nameNextNestedTile("abcdefghijklmnopqrstuvwxyz0");
        f.tray->nestSelected();
        EXPECT_EQ(f.shown()[0], "abcdefghijklmnopqrstuvwxyz") << "the 27th character is not taken";
    }
}

TEST(TrayCommands, UnnestingPutsTheChildrenInPlaceSelected)
{
    TrayFixture f;
    f.add("A");
    ImageModCompound group("Group");
    for (const char* name : {"X", "Y", "Z"})
        group.addCopyOf(TrayTestFilter(name));
    f.add(group);
    f.add("B");
    f.tray->setSelection({1});
    f.tray->unnestSelected();
    EXPECT_EQ(f.shown(), (Names {"A", "X", "Y", "Z", "B"}));
    // The three children take the group's index and the two after it, and "B" moves from 2 to 4.
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints {1, 2, 3}));

    ShownDialog shown;
    acceptNextDialog(shown);
    // The selection is now the three plain children and no compound, so the command shows its
    // message instead.
    f.tray->unnestSelected();
    EXPECT_EQ(shown.title, "Can't Unnest Tile");
}

TEST(TrayCommands, ResetDisableAndDeleteAreUndoneAsDesigned)
{
    TrayFixture f;
    for (const char* name : {"A", "B", "C", "D"})
        f.add(name);
    // Also changes the two tiles that are not selected, so that a reset reaching too far would
    // show.
    for (int i = 0; i < 4; ++i)
        f.filterAt(i)->setAmount(0.9f);

    f.tray->setSelection({1, 2});
    choose(f, f.tray->fResetAction);
    EXPECT_EQ(f.shown(), (Names {"A", "B", "C", "D"}));
    EXPECT_EQ(ints(f.tray->selectedIndices()), (Ints {1, 2}));
    EXPECT_EQ(f.filterAt(1)->amount(), 0.5f);
    EXPECT_EQ(f.filterAt(2)->amount(), 0.5f);
    EXPECT_EQ(f.filterAt(3)->amount(), 0.9f);
    EXPECT_EQ(f.undoEntries(), 2) << "one step per reset tile";
    // The tray signals once for the whole command, although each of the two tiles got an undo
    // entry.
    EXPECT_EQ(f.adjusted, 1);

    choose(f, f.tray->fDisableAction);
    EXPECT_FALSE(f.filterAt(1)->enabled);
    EXPECT_FALSE(f.filterAt(2)->enabled);
    // Disabling both tiles was one entry, so a single undo enables both again, unlike the reset
    // above.
    f.tray->fUndoStack->undo();
    EXPECT_TRUE(f.filterAt(1)->enabled) << "undo brings the flag back";
    EXPECT_TRUE(f.filterAt(2)->enabled);

    f.tray->setSelection({0, 1, 3});
    const int before = f.undoEntries();
    choose(f, f.tray->fDeleteAction);
    EXPECT_EQ(f.shown(), (Names {"C"}));
    // Three tiles are deleted in one entry, and the undo puts them back at their old places around
    // "C".
    EXPECT_EQ(f.undoEntries(), before + 1);
    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.shown(), (Names {"A", "B", "C", "D"}));
}

TEST(TrayCommands, CopyInOneTrayPastesFreshCopiesIntoANestedTileOfAnother)
{
    TrayFixture from;
    for (const char* name : {"A", "B", "C"})
        from.add(name);
    // A value other than the initial 0.5 shows later that the settings travel with the copy.
    from.filterAt(0)->setAmount(0.25f);
    from.tray->setSelection({0, 2});
    choose(from, from.tray->fCopyAction);

    TrayFixture to;
    ImageModCompound group("Group");
    group.addCopyOf(TrayTestFilter("X"));
    to.add(group);
    to.tray->setSelection({0});
    choose(to, to.tray->fEditNestedAction);
    // Stops the test if the group was not entered, since the pastes below would then land in the
    // root.
    ASSERT_NE(to.tray->fShownCompound, &to.tray->fRootCompound);
    choose(to, to.tray->fPasteAction);
    choose(to, to.tray->fPasteAction);
    // Pasting adds at the end and repeats the names, as these filters carry no role tag that would
    // make one replace the other.
    EXPECT_EQ(to.shown(), (Names {"X", "A", "C", "A", "C"}));
    EXPECT_EQ(to.filterAt(1)->amount(), 0.25f);
    EXPECT_NE(to.filterAt(1), to.filterAt(3)) << "each paste is a copy of its own";
    // Pasting leaves the clipboard as it was, which is why the second paste could give the same
    // two filters.
    EXPECT_EQ(trayClipboard().count, 2);
    // The clipboard outlives both trays, so it is emptied to keep these filters out of later
    // tests.
    clearTrayClipboard();
    EXPECT_EQ(trayClipboard().count, 0);
}
