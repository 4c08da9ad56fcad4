/*
 * Checks the panel of controls that the main window lays over the display area for a selected tray
 * tile: which settings get a control, where controls, names and description boxes stand, and how
 * an edit travels from a control to the filter's setting, its change notice, the undo stack and a
 * new render. PanelFixture opens a window, puts a PanelFilter with chosen settings into the tray
 * and selects it. The filter's copies write to the fixture's two counters, so a test can read them
 * from outside. Where a test changes the selection by hand, refreshTileControls has to follow
 * before the panel's entries mean anything.
 */
#include "mainwindow.h"

#include "colorchooserwidget.h"
#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "tonecurvewidget.h"
#include "traynode.h"
#include "tsfullscreencontrol.h"
#include "tslistchooser.h"
#include "tspanelitemlistbutton.h"
#include "tsslider.h"
#include "tstoolpanel.h"
#include "tstooltipbox.h"
#include "tstraybutton.h"
#include "widgettesting.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodvariable.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/colormath.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A filter made of the settings a test gives it; its copies count the change notices
// and the renders.
struct PanelFilter : ImageMod
{
    PanelFilter(int* notices, std::atomic<int>* renders)
        : ImageMod(GrowString("PanelTest"), GrowString("Panel Test")), fNotices(notices), fRenders(renders)
    { }
    // The copy gets the same two counter pointers, so whichever copy the tray or a render works
    // on, its counts arrive in the fixture. The settings are added one by one because the
    // constructor starts the copy with none.
    ImageMod* clone() const override
    {
        auto* copy = new PanelFilter(fNotices, fRenders);
        for (const ImageModVariable* variable : variables)
            copy->addVariable(*variable);
        return copy;
    }
    // Counts first and then hands on to the base class, so the filter still reacts to the change
    // as an ordinary one would.
    void variableChanged(int index) override
    {
        ++*fNotices;
        ImageMod::variableChanged(index);
    }
    // Leaves the picture as it is; a render shows only in the count. The counter is atomic so that
    // a render on another thread can raise it while the test reads it.
    void processFloat(FloatImage&, const FilterRenderContext*) override { ++*fRenders; }
    int* fNotices;
    std::atomic<int>* fRenders;
};

// A float setting that starts at 50 in a range of 0 to 100, which leaves room to move it either
// way.
ImageModVariable slider(const char* name)
{
    ImageModVariable variable{GrowString(name)};
    variable.setFloat(50.0f, 0.0f, 100.0f, true, true);
    return variable;
}

ImageModVariable curveSetting(const char* name, const char* points)
{
    ImageModVariable variable{GrowString(name)};
    variable.setCurve(Curve(GrowString(points)));
    return variable;
}

// One window with one test filter. The counters live here rather than in the filter because show()
// builds its filter on the stack, and that object is gone when show() returns.
struct PanelFixture
{
    std::unique_ptr<MainWindow> window = openWindow(1200, 800);
    int notices = 0;
    std::atomic<int> renders{0};

    TrayWidget& tray() { return *window->currentDocument().fTray; }
    ImageMod& tile() { return *tray().fRootCompound.subFilters[0]; }

    // The filter into the tray, selected alone, its controls built in a display area of
    // the given width (at x = 6).
    void show(const std::vector<ImageModVariable>& settings, int areaWidth = 964)
    {
        // The nodes are rebuilt before the selection is set, since the selection names a tile by
        // its index; 0 is the new filter as long as the tray held none before. The area gets its
        // width before the refresh because the layout is worked out from it. The notices are
        // cleared last, so that a test counts its own edits and not the setup.
        PanelFilter filter(&notices, &renders);
        for (const ImageModVariable& setting : settings)
            filter.addVariable(setting);
        tray().addFilter(&tray().fRootCompound, &filter, false, false);
        tray().rebuildNodes();
        tray().setSelection(GrowArray<int>{0});
        QRect area = window->fDisplayArea->geometry();
        area.setWidth(areaWidth);
        window->fDisplayArea->setGeometry(area);
        window->refreshTileControls();
        notices = 0;
    }

    QWidget* control(int i) { return window->fTileControls[i].control; }
    // The line on which the controls stand and below which their names are drawn. QRect::bottom()
    // is the last row inside the rectangle, so an area with rows 0 to 99 has its baseline at 79.
    int baseline() { return window->fDisplayArea->geometry().bottom() - 20; }
};

} // namespace

// The row keeps 40 pixels free on both sides and 4 between neighbours, and what is left goes to
// the sliders. The expected left edge follows from centring the row, so a wrong width shows up in
// the positions as well.
TEST(MainWindowTileControls, TheRowSharesTheDisplayAreasWidth)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<ImageModVariable>()> settings;
        int areaWidth;
        std::vector<QSize> sizes;
        int firstLeft; // from the display area's left edge
    };
    const auto sliders = [](int n) {
        std::vector<ImageModVariable> list;
        for (int i = 0; i < n; ++i)
            list.push_back(slider("Slider"));
        return list;
    };
    // Six sliders: 1000 - 80 - 5 * 4 = 900, so 150 each. One slider stops at 600, and (1400 - 600)
    // / 2 = 400 is its left edge. Beside a button of 80 the slider gets 700 - 80 - 80 - 4 = 536.
    // The colour and the curve have fixed widths, 300 + 4 + 250 = 554, and (1000 - 554) / 2 = 223.
    const Case cases[] = {
        {"six sliders", [&] { return sliders(6); }, 1000, std::vector<QSize>(6, QSize(150, 48)), 40},
        {"one slider at most 600", [&] { return sliders(1); }, 1400, {QSize(600, 48)}, 400},
        {"a button leaves the rest to the slider",
         [] {
             ImageModVariable button{GrowString("Reset")};
             button.setButton(1);
             return std::vector<ImageModVariable>{button, slider("Amount")};
         },
         700, {QSize(80, 48), QSize(536, 48)}, 40},
        {"a colour and a curve",
         [] {
             ImageModVariable colour{GrowString("Colour")};
             colour.setColorValue(255, 0, 0, 255);
             return std::vector<ImageModVariable>{colour, curveSetting("Curve", "0 0 1 1")};
         },
         1000, {QSize(300, 130), QSize(250, 250)}, 223},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelFixture f;
        ASSERT_TRUE(f.window);
        f.show(c.settings(), c.areaWidth);
        // Has to stop the case on a mismatch, since the loop below reads c.sizes with the panel's
        // own index.
        ASSERT_EQ(f.window->fTileControls.count, static_cast<int>(c.sizes.size()));
        const int left = f.window->fDisplayArea->x();
        int x = left + c.firstLeft;
        for (int i = 0; i < f.window->fTileControls.count; ++i) {
            QWidget* control = f.control(i);
            EXPECT_EQ(control->size(), c.sizes[i]) << i;
            // Controls of different heights share their bottom edge and not their top: the colour
            // chooser begins 130 pixels above the baseline, the curve editor 250.
            EXPECT_EQ(control->pos(), QPoint(x, f.baseline() - control->height())) << i;
            EXPECT_TRUE(control->isVisible());
            // Each name is centred under its control, on the baseline; a button's stays hidden.
            QLabel* label = f.window->fControlLabels[i];
            EXPECT_EQ(label->isVisible(), !qobject_cast<TSTrayButton*>(control));
            EXPECT_EQ(label->y(), f.baseline());
            // Centres are whole pixels, so a name and a control of which one has an even and the
            // other an odd width can differ by one.
            EXPECT_LE(std::abs(label->geometry().center().x() - control->geometry().center().x()), 1);
            x += control->width() + 4;
        }
    }
}

// Measures what the name really paints instead of trusting the label's geometry, by comparing the
// window with and without it.
TEST(MainWindowTileControls, ASlidersNameStaysInsideTheDisplayArea)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    f.show({slider("Amount")});
    QLabel& label = *f.window->fControlLabels[0];
    // Its 4-pixel border picture, the text overlapping it by 2 pixels on each side.
    EXPECT_EQ(label.height(), label.fontMetrics().height() + 4);

    // What the name draws lies between the baseline and the display area's bottom edge.
    const QImage with = grabImage(*f.window);
    // With nothing else changed between the two pictures, the pixels that differ are the ones the
    // label draws.
    label.hide();
    const QImage without = grabImage(*f.window);
    label.show();
    const QRect drawn = differingPixels(with, without);
    // Without a difference there would be no place to check, and the two bounds below would say
    // nothing about the name.
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GE(drawn.top(), f.baseline());
    EXPECT_LE(drawn.bottom(), f.window->fDisplayArea->geometry().bottom());
}

// Three settings separate the cases: one with a control and a description, one hidden but
// described, and one of a kind that gets no control. One control and two boxes must result, so a
// description does not depend on its setting being shown.
TEST(MainWindowTileControls, OnlyOneSelectedTileHasControlsAndDescriptionsGetBoxes)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    ImageModVariable described = slider("Amount");
    described.helpText = "How much.";
    ImageModVariable hidden{GrowString("Hidden"), false};
    hidden.setFloat(1.0f, 0.0f, 2.0f, true, true);
    hidden.helpText = "Explained, not shown.";
    ImageModVariable many{GrowString("Many")};
    many.ensureMultiChoice(); // not swatches: no control
    f.show({described, hidden, many}, 1000);

    ASSERT_EQ(f.window->fTileControls.count, 1);
    EXPECT_EQ(f.window->fTileControls[0].index, 0);
    ASSERT_EQ(f.window->fControlInfoBoxes.count, 2);
    for (TSToolTipBox* box : f.window->fControlInfoBoxes) {
        // Both boxes are expected at the same place, with x = (1000 - 350) / 2 = 325.
        EXPECT_EQ(box->width(), 350);
        // Centred, and below the tab strip: 6 pixels into the display area.
        EXPECT_EQ(box->pos(), QPoint((1000 - 350) / 2, f.window->fDisplayArea->y() + 6));
        EXPECT_TRUE(box->isVisible());
    }

    // Clearing the selection in the tray is followed by a refresh by hand; names and boxes must go
    // together with the controls.
    f.tray().clearSelection();
    f.window->refreshTileControls();
    EXPECT_EQ(f.window->fTileControls.count, 0);
    EXPECT_EQ(f.window->fControlLabels.count, 0);
    EXPECT_EQ(f.window->fControlInfoBoxes.count, 0);
}

// A quick click reaches the program as a press and a release already waiting in the
// queue: the release may arrive while the press is still building the panel.
TEST(MainWindowTileControls, TheClickedTilesControlsFollowItsSelectionOnAQuickClick)
{
    // Starts from a tile that is not selected and has no controls, so the clicks in turn select,
    // deselect and select it again.
    PanelFixture f;
    ASSERT_TRUE(f.window);
    f.show({slider("Amount")});
    f.tray().clearSelection();
    f.window->refreshTileControls();
    TrayNode* tile = f.tray().fTiles[0];
    // Both events are posted before the event loop runs again, so a press handler that processes
    // events meets the release halfway through its work. Sending them directly would hide that
    // order. The queue takes ownership of posted events, hence the plain new.
    const auto quickClick = [&] {
        const QPoint at(tile->width() / 2, tile->height() / 2);
        // The last but one argument is the set of buttons held after the event: the left one after
        // a press, none after a release.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(tile, new QMouseEvent(type, at, tile->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        QTest::qWait(50);
    };
    // Searches all the window's children and not just fTileControls, so a slider that was dropped
    // from the list but left on screen is counted too.
    const auto shownSliders = [&] {
        int shown = 0;
        for (TSSlider* each : f.window->findChildren<TSSlider*>())
            shown += each->isVisible();
        return shown;
    };

    quickClick();
    ASSERT_EQ(f.tray().selectedIndices().count, 1) << "selected";
    ASSERT_EQ(f.window->fTileControls.count, 1);
    EXPECT_EQ(shownSliders(), 1);

    quickClick();
    EXPECT_EQ(f.tray().selectedIndices().count, 0) << "deselected";
    EXPECT_EQ(f.window->fTileControls.count, 0) << "no controls for a tile not selected";
    EXPECT_EQ(f.window->fControlLabels.count, 0);
    EXPECT_EQ(shownSliders(), 0) << "nothing left on screen to edit the filter with";

    quickClick();
    EXPECT_EQ(f.tray().selectedIndices().count, 1) << "selected again";
    EXPECT_EQ(f.window->fTileControls.count, 1);
    EXPECT_EQ(shownSliders(), 1);
}

TEST(MainWindowTileControls, AnOpenListRaisesTheHideLine)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    ImageModVariable choice{GrowString("Method")};
    choice.setChoice({"One", "Two", "Three"}, 0);
    f.show({choice});
    auto* chooser = qobject_cast<TSListChooser*>(f.control(0));
    ASSERT_NE(chooser, nullptr);

    QRect area = f.window->fDisplayArea->geometry();
    area.setBottom(700);
    f.window->fDisplayArea->setGeometry(area);
    // Placed by hand, so the expected lines do not depend on how the panel laid the chooser out.
    chooser->move(chooser->x(), 600);
    f.window->controlHeightChanged(chooser);
    EXPECT_EQ(f.window->fControlsHideLine, 550);
    EXPECT_EQ(f.window->fControlsShowLine, 698);

    chooser->list->show();
    chooser->list->resize(chooser->list->width(), 200);
    f.window->controlHeightChanged(chooser);
    EXPECT_EQ(f.window->fControlsHideLine, 350);
}

// Follows an edit through the panel for a slider and a colour: value written, tile switched on,
// filter told once, tray marked as modified.
TEST(MainWindowTileControls, AnEditWritesTheSettingAndTurnsADisabledTileOn)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    ImageModVariable colour{GrowString("Colour")};
    colour.setColorValue(0, 0, 255, 255);
    f.show({slider("Amount"), colour});
    // The flag is set directly, so the tile's button has to be brought in line with it by hand.
    f.tile().enabled = false;
    f.tray().fTiles[0]->updateDisableButton();

    auto* amount = qobject_cast<TSSlider*>(f.control(0));
    ASSERT_NE(amount, nullptr);
    // Setting the value and announcing it are separate steps here. One notice is expected for both
    // together, so setValue alone must not reach the filter.
    amount->setValue(72.0f);
    emit amount->sliderChanged(amount);
    EXPECT_TRUE(f.tile().enabled);
    EXPECT_FLOAT_EQ(f.tile().variableAt(0)->floatValue(), 72.0f);
    EXPECT_EQ(f.notices, 1);
    EXPECT_TRUE(f.tray().fModified);
    EXPECT_EQ(f.window->fRightClickedControl, &f.window->fTileControls[0]);

    // The chooser's colour is stored as the panel stores colours.
    auto* chooser = qobject_cast<ColorChooserWidget*>(f.control(1));
    ASSERT_NE(chooser, nullptr);
    // The chooser keeps its parts as fractions while the setting holds other scales: hue 0.25
    // becomes 90 degrees for hsvToRgb, and amount 0.6 becomes an alpha of 153.
    chooser->hue = 0.25f;
    chooser->saturation = 0.5f;
    chooser->value = 0.8f;
    chooser->amount = 0.6f;
    emit chooser->colorChanged(chooser);
    float rgb[3] = {};
    hsvToRgb(rgb, 0.25f * 360.0f, 0.5f, 0.8f);
    const ImageModVariableDataColor* stored = f.tile().variableAt(1)->colorData();
    ASSERT_NE(stored, nullptr);
    EXPECT_FLOAT_EQ(stored->red, rgb[0]);
    EXPECT_FLOAT_EQ(stored->green, rgb[1]);
    EXPECT_FLOAT_EQ(stored->blue, rgb[2]);
    EXPECT_FLOAT_EQ(stored->alpha, 0.6f * 255.0f);

    // A control of a panel that was rebuilt since is nobody's.
    QWidget* old = f.control(0);
    f.window->refreshTileControls();
    // The two edits above have raised the count, so it starts again from zero for the stale
    // control.
    f.notices = 0;
    f.window->controlAdjusted(old);
    EXPECT_EQ(f.notices, 0);
}

// Accepting and cancelling differ in the stored text alone; the undo entry, the single notice and
// the new render are expected both ways.
TEST(MainWindowTileControls, EditTextLeavesAnUndoEntryAndARenderEvenWhenCancelled)
{
    struct Case
    {
        bool accept;
        const char* expected;
    };
    for (const Case c : {Case{true, "new words"}, Case{false, "old words"}}) {
        SCOPED_TRACE(c.accept);
        PanelFixture f;
        ASSERT_TRUE(f.window);
        ImageModVariable text{GrowString("Text")};
        text.setButton(3);
        text.controlStyle = 13;
        text.buttonData()->storedText = "old words";
        // A photo is opened so that the display has something to render; without a render the last
        // check could not hold.
        testsupport::TempFolder folder;
        ASSERT_TRUE(writePicture(folder.file("photo.png"), 16, 16));
        ASSERT_TRUE(f.window->openMediaFile(QString::fromStdString(folder.file("photo.png"))));
        f.show({text});
        // Opening the photo and adding the filter cause renders and undo entries of their own.
        // They have to be finished before both records are cleared, or they would be taken for the
        // edit's.
        ASSERT_TRUE(settleCurrent(*f.window));
        f.tray().fUndoStack->fUndo.clear();
        f.renders = 0;

        // Registered before the press because the dialog is modal: the emit below does not return
        // until the dialog has been answered.
        answerNextModal<DialogWindowTextField>([&c](DialogWindowTextField* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Edit Text");
            dialog->editor->setPlainText("new words");
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        auto* button = qobject_cast<TSTrayButton*>(f.control(0));
        ASSERT_NE(button, nullptr);
        emit button->buttonPressed(button);

        EXPECT_EQ(std::string(f.tile().variableAt(0)->buttonData()->storedText.c_str()), c.expected);
        EXPECT_TRUE(f.tray().fUndoStack->canUndo());
        EXPECT_EQ(f.notices, 1);
        // The render comes after the press has returned, so it is waited for. At least one is
        // asked for, since the display may render more than once for an edit.
        ASSERT_TRUE(settleCurrent(*f.window));
        EXPECT_GE(f.renders, 1) << "the display renders again";
    }
}

// Copy and paste act on the editor that was right-clicked last, so each step begins with that
// signal. The first paste is tried with nothing copied.
TEST(MainWindowTileControls, ACurveCopiedFromOneEditorPastesIntoAnother)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    f.show({curveSetting("Red", "0 0 0.3 0.6 1 1"), curveSetting("Blue", "0 0 1 1")});
    auto* red = qobject_cast<ToneCurveWidget*>(f.control(0));
    auto* blue = qobject_cast<ToneCurveWidget*>(f.control(1));
    ASSERT_TRUE(red && blue);

    // Pasting before anything was copied does nothing.
    emit blue->rightClicked(blue);
    EXPECT_FALSE(f.window->fPasteCurveAction->isEnabled());
    f.window->fPasteCurveAction->trigger();
    EXPECT_EQ(*f.tile().variableAt(1)->curve(), Curve(GrowString("0 0 1 1")));
    // The menu stays open after the signal returns, so it is closed by hand before the next right
    // click.
    f.window->fCurveMenu->hide();

    emit red->rightClicked(red);
    EXPECT_TRUE(f.window->fCurveMenu->isVisible());
    f.window->fCopyCurveAction->trigger();
    f.window->fCurveMenu->hide();
    emit blue->rightClicked(blue);
    EXPECT_TRUE(f.window->fPasteCurveAction->isEnabled());
    f.window->fPasteCurveAction->trigger();
    f.window->fCurveMenu->hide();

    const Curve expected(GrowString("0 0 0.3 0.6 1 1"));
    EXPECT_EQ(*f.tile().variableAt(1)->curve(), expected);
    // The filter's setting and the editor's own curve are checked separately, since either could
    // be updated without the other.
    EXPECT_EQ(blue->curve, expected);
    EXPECT_EQ(f.notices, 1) << "the paste is an edit";
}

// Runs the whole way from a click in the tool panel to the pixels on screen, and takes the
// expected colour from the filter itself instead of a fixed number.
TEST(MainWindowTileControls, DraggingExposuresSliderShowsTheNewValue)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("grey.png");
    ASSERT_TRUE(writePicture(photo, 64, 48, QColor(100, 100, 100)));
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    TSMediaWidget& display = *window->currentDocument().fDisplay;
    ASSERT_TRUE(settleCurrent(*window));
    const QPoint centre = display.rect().center();
    // The loader hands the photo over through the event loop: on a busy machine the
    // display may not show it yet when no render is running.
    QRgb before = 0;
    // The lambda also stores the pixel it tested, so before holds the colour that passed and
    // serves as the filter's input further down.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        before = grabImage(display).pixel(centre);
        return std::abs(qRed(before) - 100) <= 2 && std::abs(qBlue(before) - 100) <= 2;
    }, 30000));

    // Exposure's button in the Basics section, then its first slider.
    const ImageMod* exposure = nullptr;
    for (const ImageMod* prototype : filterRegistry().prototypes())
        if (prototype->name == GrowString("Exposure"))
            exposure = prototype;
    ASSERT_NE(exposure, nullptr);
    TSPanelItemListButton* row = nullptr;
    // The button is found by the prototype it points to, not by its label.
    for (TSPanelItem* item : window->fToolPanel->tabs[0].items)
        if (auto* button = qobject_cast<TSPanelItemListButton*>(item))
            if (button->filter == exposure)
                row = button;
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ASSERT_GE(window->fSliderControls.count, 1);
    TSSlider* slider = window->fSliderControls[0];

    const int y = slider->height() / 2;
    // Pressed in the middle and dragged to three quarters of the width. The test then compares
    // with the slider's own value, so the mapping from pixels to values does not matter here.
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(slider->width() / 2, y), Qt::LeftButton);
    moveMouse(slider, QPoint(slider->width() * 3 / 4, y), Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, QPoint(slider->width() * 3 / 4, y), Qt::LeftButton);
    ImageMod& tile = *window->currentDocument().fTray->fRootCompound.subFilters[0];
    EXPECT_FLOAT_EQ(tile.variableAt(0)->floatValue(), slider->value);

    // Once the full-resolution pass is in, the display shows the filter at that value.
    ASSERT_TRUE(settleCurrent(*window));
    // The render is requested directly, with the timer stopped so that it cannot start another one
    // during the wait.
    display.fHiResRefreshTimer->stop();
    display.requestRender(false, false);
    ASSERT_TRUE(settleCurrent(*window));
    // A separate copy with the tile's settings does the sum, so the tile in the tray is not used
    // for rendering here.
    std::unique_ptr<ImageMod> reference(tile.clone());
    reference->copySettingsFrom(tile);
    // One pixel with three channels is enough for a filter whose result at the centre is compared
    // with a uniformly grey photo.
    FloatImage expected(1, 1, 3);
    expected.buffer[0] = static_cast<float>(qRed(before));
    expected.buffer[1] = static_cast<float>(qGreen(before));
    expected.buffer[2] = static_cast<float>(qBlue(before));
    reference->processFloat(expected, nullptr);
    const QRgb after = grabImage(display).pixel(centre);
    // Guards against a slider that changed nothing: the three comparisons below would then agree
    // without proving the filter was applied.
    EXPECT_NE(after, before);
    EXPECT_NEAR(qRed(after), saturateToByte(expected.buffer[0]), 1);
    EXPECT_NEAR(qGreen(after), saturateToByte(expected.buffer[1]), 1);
    EXPECT_NEAR(qBlue(after), saturateToByte(expected.buffer[2]), 1);
}

// Point and box settings are edited on the picture, so they land in fOnImageControls and the
// slider alone is left for the row.
TEST(MainWindowTileControls, SettingsEditedOnTheImageGetControlsOverTheDisplay)
{
    PanelFixture f;
    ASSERT_TRUE(f.window);
    ImageModVariable point{GrowString("Point")};
    point.setPixel(0.5f, 0.5f, true, false);
    ImageModVariable box{GrowString("Box")};
    box.setBoundary(0.1f, 0.1f, 0.9f, 0.9f);
    f.show({point, box, slider("Amount")});

    ASSERT_EQ(f.window->fOnImageControls.count, 2);
    ASSERT_EQ(f.window->fTileControls.count, 1);
    // The index is the setting's place in the filter, here the box as the second one, and not a
    // place among the controls of the row.
    EXPECT_EQ(f.window->fOnImageControls[1].index, 1);
    TSMediaWidget* display = f.window->currentDocument().fDisplay;
    for (const TileControlEntry& entry : f.window->fOnImageControls) {
        EXPECT_EQ(entry.control->parentWidget(), display);
        // Each overlay covers the whole display, in the display's own coordinates, because it is
        // its child.
        EXPECT_EQ(entry.control->geometry(), display->rect());
        EXPECT_TRUE(entry.control->isVisible());
    }

    // The control wrote the setting itself; the filter hears of it.
    f.tray().fModified = false;
    auto* picker = static_cast<TSFullScreenControl*>(f.window->fOnImageControls[0].control);
    emit picker->didAdjust(picker);
    EXPECT_EQ(f.notices, 1);
    EXPECT_TRUE(f.tray().fModified);
}
