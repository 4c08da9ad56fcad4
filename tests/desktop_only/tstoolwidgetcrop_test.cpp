/*
 * These tests open the crop tool over a shared display, send it pointer events and control
 * changes, and check its margins, its label numbers and the overlay it paints. The tool edits a
 * working copy of a tray crop: beginEditing takes the settings in, and endEditing writes them back
 * and restores the display's rotation. Margins are fractions of the picture, label values are
 * source pixels and pointer positions are widget pixels, so most expected numbers come from
 * converting between the three. The display outlives the single tests, which therefore have to
 * leave it without filters or rotation.
 */
#include "tstoolwidgetcrop.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodexactsize.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The picture spans x 100 to 900 and y 50 to 650 of the tool. With a 4000 x 3000 photo one widget
// pixel is 5 source pixels, and 80 pixels across or 60 down are a margin of 0.1.
const QRectF kImageRect(100.0, 50.0, 800.0, 600.0);
constexpr int kToolWidth = 1000;
constexpr int kToolHeight = 700;

// A border as far as the crop tool can tell: a filter with the border tag.
class TestBorder : public ImageMod
{
public:
    TestBorder() : ImageMod(GrowString("Test Border"), GrowString("Test Border")) { tags.append(kTagBorder); }
    ImageMod* clone() const override { return new TestBorder(); }
};

// Variables 1 to 4 of a crop are its margins in the order left, right, top, bottom, each a
// fraction of the picture's width or height.
void setMargins(ImageModCrop& crop, float left, float right, float top, float bottom)
{
    const float m[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i)
        crop.variableAt(1 + i)->ensureFloat()->value = m[i];
}

// Selects an entry of a crop's "Aspect" by its name, as the panel's list does.
void selectAspect(ImageModVariable* aspect, const char* name)
{
    // Both indices are set so that they agree. A name that is not in the list leaves the selection
    // as it was, without an error.
    ImageModVariableDataChoice* choice = aspect->choiceData();
    for (int i = 0; i < choice->entryCount(); ++i)
        if (choice->shownName(i) == GrowString(name))
            choice->selectedIndex = choice->secondIndex = i;
}

// The crop tool over a display that shows a 4000 x 3000 photo, opened the way the main
// window opens it, on a crop of the tray.
class CropToolTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One display serves the whole suite, so the photo is loaded only once. settle lets it
        // finish before the first test starts.
        display = quietDisplay(kToolWidth, kToolHeight).release();
        display->setImage(flatPhoto(4000, 3000, 90.0f, 120.0f, 150.0f), nullptr);
        settle(*display);
    }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    void TearDown() override
    {
        // trayCrop is null once endEditing has run, so a test that closed the tool itself is not
        // closed twice. Editing ends while the tool still has its parent, because closing puts
        // back the rotation of that display.
        if (tool.trayCrop)
            tool.endEditing();
        tool.setParent(nullptr);
        display->setDisplayRotation(0.0f);
    }

    // In the main window's order: parent, ratio, beginEditing, layout, shown.
    void open()
    {
        tool.setParent(display);
        // A ratio of -1 stands for no imposed ratio, which leaves the choice to the "Aspect"
        // control.
        tool.setAspectRatio(-1.0f, true);
        tool.beginEditing(&trayCrop);
        tool.resize(kToolWidth, kToolHeight);
        tool.setImageRect(kImageRect);
        tool.show();
    }

    void change(ImageModVariable* variable) { tool.variableChanged(variable); }
    void chooseAspect(const char* name)
    {
        // Selecting the entry only changes the data; the tool learns of it through
        // variableChanged. That call prints a line, which is captured here to be checked and kept
        // out of the test log.
        selectAspect(tool.aspectVariable, name);
        testing::internal::CaptureStdout();
        change(tool.aspectVariable);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "changed aspect choice\n");
    }

    // The overlay alone, over white.
    QImage shot()
    {
        QImage image(kToolWidth, kToolHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // With DrawChildren alone the widget's background is not painted, so pixels that the
        // overlay leaves untouched stay white. whiteRun relies on this to measure the kept area.
        tool.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void hover(QPoint at) { moveMouse(&tool, at); }
    void dragBy(QPoint from, QPoint by)
    {
        // The move without a button comes first because hovering decides which edges are grabbed;
        // the press then starts the drag with them. The button stays down afterwards, so a test
        // can read the label values before it calls release.
        hover(from);
        sendMouse(&tool, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        moveMouse(&tool, from + by, Qt::LeftButton);
    }
    void release(QPoint at) { sendMouse(&tool, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    static TSMediaWidget* display;
    ImageModCrop trayCrop;
    TSToolWidgetCrop tool;
};

TSMediaWidget* CropToolTest::display = nullptr;

// The length of the run of unshaded (white) pixels through a point, along a row or a
// column: the kept area's width or height there.
int whiteRun(const QImage& image, QPoint through, bool alongRow)
{
    const QPoint step = alongRow ? QPoint(1, 0) : QPoint(0, 1);
    // The starting pixel is counted without being looked at, so the point passed in must lie
    // inside the kept area.
    int run = 1;
    for (QPoint p = through + step; image.rect().contains(p) && image.pixel(p) == qRgb(255, 255, 255); p += step)
        ++run;
    for (QPoint p = through - step; image.rect().contains(p) && image.pixel(p) == qRgb(255, 255, 255); p -= step)
        ++run;
    return run;
}

TEST_F(CropToolTest, TheControlsAreTheWorkingCropsAndTwoButtons)
{
    const char* names[] = {"Aspect", "Custom Aspect", "Straighten", "Reset", "Done"};
    ASSERT_EQ(tool.variables.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(tool.variables[i]->name.c_str(), names[i]);
    // These controls are the working crop's own variables, not copies, so a change in the panel is
    // at once a change of the crop. Only the two buttons belong to the tool.
    EXPECT_EQ(tool.variables[0], tool.workingCrop.aspectVariable);
    EXPECT_EQ(tool.variables[2], tool.workingCrop.straightenVariable);
    EXPECT_EQ(tool.ownedVariables.count, 2);
    EXPECT_EQ(tool.resetVariable->buttonData()->id, 0);
    EXPECT_EQ(tool.doneVariable->buttonData()->id, 1);
}

TEST_F(CropToolTest, EdgesAndCornersAreGrabbedWithin20Pixels)
{
    open();
    // The limit itself is excluded: x = 81 is 19 pixels from the left edge at 100 and grabs it,
    // while x = 80 is 20 away and does not. The range reaches equally far to both sides of an
    // edge. Inside the picture and away from the edges, the whole rectangle is grabbed.
    struct Case
    {
        QPoint at;
        bool left, right, top, bottom, whole;
    } cases[] = {
        {{81, 300}, true, false, false, false, false},   {{80, 300}, false, false, false, false, false},
        {{105, 55}, true, false, true, false, false},    {{918, 640}, false, true, false, true, false},
        {{500, 30}, false, false, false, false, false},  {{500, 31}, false, false, true, false, false},
        {{500, 300}, false, false, false, false, true},  {{500, 669}, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << ", " << c.at.y());
        hover(c.at);
        EXPECT_EQ(tool.grabLeft, c.left);
        EXPECT_EQ(tool.grabRight, c.right);
        EXPECT_EQ(tool.grabTop, c.top);
        EXPECT_EQ(tool.grabBottom, c.bottom);
        EXPECT_EQ(tool.grabWhole, c.whole);
    }

    hover({105, 55});
    const QImage corner = shot();
    EXPECT_EQ(corner.pixel(101, 51), qRgb(255, 0, 0));
    EXPECT_EQ(corner.pixel(899, 51), qRgb(255, 255, 255)); // the other dots stay white
    hover({81, 300});
    const QImage edge = shot();
    EXPECT_EQ(edge.pixel(100, 300), qRgb(255, 0, 0));
    EXPECT_EQ(edge.pixel(101, 51), qRgb(255, 255, 255));

    // A press that grabs nothing goes on to the display.
    hover({40, 300});
    // The event is built by hand because the test needs its accepted flag afterwards. An ignored
    // mouse event is what Qt passes on to the parent widget.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tool, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(tool.leftButtonHeld);

    // Leaving lets go of the edges.
    hover({81, 300});
    sendEnterLeave(&tool, QEvent::Leave);
    EXPECT_FALSE(tool.grabLeft);
}

TEST_F(CropToolTest, SquareShadesAroundACentredSquare)
{
    open();
    chooseAspect("Square");
    const QImage image = shot();
    // The square is 600 pixels wide and centred, from x = 200 to 800, so 150 and 850 lie in the
    // picture but outside the kept area.
    EXPECT_NEAR(qRed(image.pixel(150, 300)), 35, 1);
    EXPECT_NEAR(qRed(image.pixel(850, 300)), 35, 1);
    EXPECT_NEAR(qRed(image.pixel(500, 20)), 35, 1); // outside the picture too
    EXPECT_EQ(image.pixel(500, 300), qRgb(255, 255, 255));
    EXPECT_NEAR(whiteRun(image, {500, 300}, true), whiteRun(image, {500, 300}, false), 1);

    // A press without movement is enough to bring up the label. Its left value is (4000 - 3000) /
    // 2 = 500 source pixels.
    dragBy({500, 300}, {0, 0});
    EXPECT_TRUE(tool.leftButtonHeld);
    EXPECT_EQ(tool.labelLeft, 500);
    EXPECT_EQ(tool.labelTop, 0);
    EXPECT_EQ(tool.labelWidth, 3000);
    EXPECT_EQ(tool.labelHeight, 3000);
    // The label beside the rectangle's right edge (the grid shows inside the kept area).
    const QRect beside(880, 0, kToolWidth - 880, kToolHeight);
    // Comparing the overlay before and during the press leaves just what the press added. The
    // strip starts at x = 880, well right of the square's edge at 800, so the grid cannot be
    // mistaken for the label.
    const QRect label = differingPixels(image.copy(beside), shot().copy(beside)).translated(beside.topLeft());
    EXPECT_FALSE(label.isEmpty());
    EXPECT_GE(label.left(), 899 + 10);
    EXPECT_LE(label.right(), kToolWidth - 10);
    EXPECT_GE(label.top(), 50);
    EXPECT_LE(label.bottom(), 50 + 30);
    release({500, 300});
    EXPECT_FALSE(tool.leftButtonHeld);
    // An empty difference means that releasing removes both the label and the grid.
    EXPECT_EQ(differingPixels(image, shot()), QRect());
}

TEST_F(CropToolTest, DragsMoveEdgesAndTheWholeRectangle)
{
    struct Case
    {
        const char* name;
        float margins[4];
        const char* aspect;
        QPoint from, by;
        float left, right, top, bottom;
    };
    // Pushed against a side, a rectangle with a fixed aspect gives up its shaded excess but stays
    // slightly longer than the square. d is that remainder, 0.9 pixel as a fraction of the
    // picture's width.
    const float d = 0.9f / 800.0f;
    // In the wider case 800 x 300 pixels hold a square of 300. The height fraction 0.5 times 600 /
    // 800 is a width fraction of 0.375, or 300 pixels, and with d the rectangle ends up about
    // 300.7 wide. The taller case converts the other way, by 800 / 600, from a width of 200. A
    // free rectangle, as in the "None" cases, keeps its size when it is stopped or moved.
    const Case cases[] = {
        {"left edge", {0, 0, 0, 0}, "None", {100, 300}, {100, 0}, 0.125f, 0, 0, 0},
        {"top-left corner", {0, 0, 0, 0}, "None", {105, 55}, {80, 60}, 0.1f, 0, 0.1f, 0},
        {"whole, stopped at the left side", {0.25f, 0.25f, 0, 0}, "None", {500, 300}, {-300, 0}, 0, 0.5f, 0, 0},
        {"whole, pushed wider than square", {0, 0, 0.25f, 0.25f}, "Square", {500, 350}, {-600, 0}, 0,
         1.0f - (0.5f + d) * 0.75f, 0.25f, 0.25f},
        {"whole, pushed taller than square", {0.375f, 0.375f, 0, 0}, "Square", {500, 350}, {0, -600}, 0.375f, 0.375f,
         0, 1.0f - (0.25f + d) * (800.0f / 600.0f)},
        {"whole, moved down", {0.25f, 0.25f, 0.25f, 0.25f}, "None", {500, 350}, {0, 60}, 0.25f, 0.25f, 0.35f, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMargins(trayCrop, c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
        selectAspect(trayCrop.aspectVariable, c.aspect);
        // The tool reads the tray crop when it opens, so margins and aspect have to be set before
        // this.
        open();
        dragBy(c.from, c.by);
        EXPECT_NEAR(tool.marginLeft, c.left, 1e-6);
        EXPECT_NEAR(tool.marginRight, c.right, 1e-6);
        EXPECT_NEAR(tool.marginTop, c.top, 1e-6);
        EXPECT_NEAR(tool.marginBottom, c.bottom, 1e-6);
        release(c.from + c.by);
        tool.endEditing();
    }
    // The left edge dragged 100 px on a 4000 x 3000 photo.
    setMargins(trayCrop, 0, 0, 0, 0);
    selectAspect(trayCrop.aspectVariable, "None");
    open();
    dragBy({100, 300}, {100, 0});
    EXPECT_EQ(tool.labelLeft, 500);
    EXPECT_EQ(tool.labelTop, 0);
    EXPECT_EQ(tool.labelWidth, 3500);
    EXPECT_EQ(tool.labelHeight, 3000);
}

TEST_F(CropToolTest, EdgesNeverCross)
{
    open();
    dragBy({100, 300}, {2000, 0});
    // The edges stop 10 widget pixels apart, which is 50 source pixels in the label.
    EXPECT_NEAR(1.0f - (tool.marginLeft + tool.marginRight), 10.0f / 800.0f, 1e-6);
    EXPECT_NEAR(tool.labelWidth, 50, 1);
    moveMouse(&tool, {-900, 300}, Qt::LeftButton); // and back
    EXPECT_EQ(tool.marginLeft, 0.0f);
    release({-900, 300});

    dragBy({500, 650}, {0, -5000});
    EXPECT_NEAR(1.0f - (tool.marginTop + tool.marginBottom), 10.0f / 600.0f, 1e-6);
    EXPECT_GT(tool.labelHeight, 0);
    release({500, -4350});
    tool.endEditing();

    // Under 40 px wide both side edges are under the pointer; pushed against a side, the
    // far one stops.
    setMargins(trayCrop, 0.1f, 1.0f - 0.1f - 30.0f / 800.0f, 0, 0);
    open();
    // The edges are at x = 180 and 210, so 195 is 15 pixels from each and within reach of both.
    // Dragged left by 200, the left edge stops at the side and the right one 10 pixels from it.
    hover({195, 300});
    ASSERT_TRUE(tool.grabLeft && tool.grabRight);
    dragBy({195, 300}, {-200, 0});
    EXPECT_EQ(tool.marginLeft, 0.0f);
    EXPECT_NEAR(1.0f - tool.marginRight, 10.0f / 800.0f, 1e-6);
    EXPECT_NEAR(tool.labelWidth, 50, 1);
    release({-5, 300});

    // On a display zoomed far into a tiny photo one source pixel is the larger limit.
    auto tiny = displayShowing(kToolWidth, kToolHeight, flatPhoto(7, 5, 10.0f, 20.0f, 30.0f));
    // The tool is still open on the shared display and must be closed there before it gets another
    // parent. Seven source pixels over 800 widget pixels make one about 114 wide, far more than
    // the 10 pixel limit, so the left margin may reach 6/7 at most.
    tool.endEditing();
    setMargins(trayCrop, 0, 0, 0, 0);
    tool.setParent(tiny.get());
    tool.beginEditing(&trayCrop);
    tool.setImageRect(kImageRect);
    dragBy({100, 300}, {2000, 0});
    EXPECT_EQ(tool.labelWidth, 1);
    EXPECT_LE(tool.marginLeft, 1.0f - 1.0f / 7.0f);
    release({2100, 300});
    tool.endEditing();
    // A parent widget deletes its children, and this display goes away at the end of the test. The
    // tool is a member of the fixture, so it has to be detached first.
    tool.setParent(nullptr);
}

TEST_F(CropToolTest, AnEmptyImageRectangleTakesNoPointer)
{
    open();
    // Without a width or height a pointer movement cannot be turned into a fraction, so even a
    // pointer exactly on the corner grabs nothing and the margins stay put.
    tool.setImageRect(QRectF(100, 50, 0, 0));
    hover({100, 50});
    EXPECT_FALSE(tool.grabLeft || tool.grabTop || tool.grabWhole);
    sendMouse(&tool, QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, Qt::LeftButton);
    moveMouse(&tool, {300, 50}, Qt::LeftButton);
    EXPECT_EQ(tool.marginLeft, 0.0f);
    shot(); // and paints without failing
}

TEST_F(CropToolTest, MarginsThatAreNoFractionStartAsTheGeometryReadsThem)
{
    // NaN and negative values become 0, while values above 1 and infinity become 1. The working
    // crop receives the corrected numbers too, not just the tool's margins.
    setMargins(trayCrop, std::nanf(""), 1.5f, -0.25f, std::numeric_limits<float>::infinity());
    open();
    EXPECT_EQ(tool.marginLeft, 0.0f);
    EXPECT_EQ(tool.marginRight, 1.0f);
    EXPECT_EQ(tool.marginTop, 0.0f);
    EXPECT_EQ(tool.marginBottom, 1.0f);
    EXPECT_EQ(tool.workingCrop.floatAt(1), 0.0f);
    EXPECT_EQ(tool.workingCrop.floatAt(4), 1.0f);
}

TEST_F(CropToolTest, TheControlsStraightenResetAndClose)
{
    open();
    // Straighten: the display turns and the grid shows while the timer runs.
    tool.straightenVariable->ensureFloat()->value = 2.5f;
    change(tool.straightenVariable);
    EXPECT_EQ(display->displayRotation(), 2.5f);
    EXPECT_TRUE(tool.gridTimer->isActive());
    EXPECT_EQ(tool.gridTimer->interval(), 500);
    // The line is at 100 + 800 / 3, about 366.7, and falls on pixel 366. The other one is at 50 +
    // 600 / 2 = 350, just below pixel 349.
    EXPECT_EQ(shot().pixel(366, 300), qRgb(200, 200, 200)); // a third of the kept width
    EXPECT_EQ(shot().pixel(300, 349), qRgb(200, 200, 200)); // half its height
    // The overlay draws this grid only while the timer is active, so stopping it by hand saves
    // waiting out the 500 ms.
    tool.gridTimer->stop();
    EXPECT_EQ(shot().pixel(366, 300), qRgb(255, 255, 255));

    // Reset: no margins, no angle, no aspect.
    dragBy({100, 300}, {100, 0});
    release({200, 300});
    chooseAspect("Square");
    // At this point a left margin, the angle of 2.5 and "Square" are all set, so the button has
    // something to clear in each of them.
    change(tool.resetVariable);
    EXPECT_EQ(tool.marginLeft, 0.0f);
    EXPECT_EQ(tool.workingCrop.floatAt(1), 0.0f);
    EXPECT_EQ(tool.straightenVariable->floatValue(), 0.0f);
    EXPECT_STREQ(tool.aspectVariable->choiceText().c_str(), "None");
    EXPECT_EQ(display->displayRotation(), 0.0f);
    EXPECT_EQ(tool.labelWidth, 4000);

    // Custom shows its own control once; leaving it hides it again.
    EXPECT_FALSE(tool.customAspectVariable->shownInPanel);
    chooseAspect("Custom");
    // The return value tells whether a control's visibility changed, which is why a second call
    // without a new choice returns false.
    EXPECT_TRUE(tool.updateControlVisibility());
    EXPECT_TRUE(tool.customAspectVariable->shownInPanel);
    EXPECT_FALSE(tool.updateControlVisibility());
    chooseAspect("3:2");
    EXPECT_TRUE(tool.updateControlVisibility());
    EXPECT_FALSE(tool.customAspectVariable->shownInPanel);

    SignalLog<TSToolWidget, TSToolWidget*> exits(&tool, &TSToolWidget::requestToolExit);
    change(tool.doneVariable);
    ASSERT_EQ(exits.count(), 1u);
    EXPECT_EQ(std::get<0>(exits.calls[0]), &tool);
}

// The ratio the main window imposes for the tray's output-size filter (here after
// beginEditing, the order the tool's own callers use).
void imposeRatioOf(TSToolWidgetCrop& tool, const ImageModSize2& size)
{
    // The ratio is worked out for the 4000 x 3000 source, for example 1000 / 500 = 2. Sizes that
    // do not fix the aspect, or give no positive ratio, take the -1 branch, which also lifts a
    // ratio imposed earlier.
    const float ratio = size.outputWidth(4000, 3000) / size.outputHeight(4000, 3000);
    if (ratio > 0.0f && size.fixesAspect())
        tool.setAspectRatio(ratio, size.aspectFollowsOrientation());
    else
        tool.setAspectRatio(-1.0f, true);
}

TEST_F(CropToolTest, AnOutputSizeImposesItsRatio)
{
    ImageModExactSize exact;
    exact.variableAt(0)->ensureFloat()->value = 1000.0f;
    exact.variableAt(1)->ensureFloat()->value = 500.0f;
    ImageModAspectRatio fourByThree;
    selectAspect(fourByThree.aspectVariable, "4:3");
    // An exact size keeps its ratio of 2 in both orientations, but 4:3 follows the crop and turns
    // into 3:4 = 0.75 when the crop is portrait.
    struct Case
    {
        const char* name;
        const ImageModSize2* size;
        float portraitRatio; // the kept area's width / height in a portrait crop
    } cases[] = {{"exact size", &exact, 2.0f}, {"aspect ratio", &fourByThree, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMargins(trayCrop, 0, 0, 0, 0);
        open();
        imposeRatioOf(tool, *c.size);
        EXPECT_FALSE(tool.aspectVariable->shownInPanel);
        EXPECT_FALSE(tool.customAspectVariable->shownInPanel);
        // A visibility update must not bring the hidden aspect controls back while a ratio is
        // imposed.
        EXPECT_FALSE(tool.updateControlVisibility());
        const QImage landscape = shot();
        const float landscapeRatio = float(whiteRun(landscape, {500, 350}, true)) /
                                     float(whiteRun(landscape, {500, 350}, false));
        // The point (500, 350) is the picture's centre, which stays inside the kept area for both
        // ratios and both orientations.
        EXPECT_NEAR(landscapeRatio, c.size == &exact ? 2.0f : 4.0f / 3.0f, 0.01f);

        // A portrait crop: 320 of the 800 pixels kept across.
        dragBy({100, 300}, {240, 0});
        release({340, 300});
        dragBy({900, 300}, {-240, 0});
        release({660, 300});
        const QImage portrait = shot();
        const float portraitRatio = float(whiteRun(portrait, {500, 350}, true)) /
                                    float(whiteRun(portrait, {500, 350}, false));
        // Within 320 x 600 pixels a ratio of 2 keeps 320 x 160, and 0.75 keeps about 320 x 427.
        EXPECT_NEAR(portraitRatio, c.portraitRatio, 0.01f);
        tool.endEditing();
    }
    setMargins(trayCrop, 0, 0, 0, 0);
    open();
    imposeRatioOf(tool, ImageModConstrainSize(1)); // a maximum size imposes nothing
    EXPECT_TRUE(tool.aspectVariable->shownInPanel);
}

TEST_F(CropToolTest, RendersShowTheWholeSourceWhileOpen)
{
    ImageModCrop crop;
    ImageModExposure exposure(1.2f);
    ImageModAspectRatio aspect;
    TestBorder border;
    // This filter is off from the start, which lets the test tell restoring the earlier state from
    // simply enabling the whole list.
    border.enabled = false;
    ImageModCompound compound("Group");
    compound.addCopyOf(ImageModCrop());
    GrowArray<ImageMod*> list = listOf({&crop, &exposure, &aspect, &border, &compound});
    open();
    // Crops and aspect ratios at the top level are switched off. Exposure stays on, and so does
    // the crop inside the compound, because groups are not searched.
    tool.beforeRender(list);
    EXPECT_FALSE(crop.enabled);
    EXPECT_TRUE(exposure.enabled);
    EXPECT_FALSE(aspect.enabled);
    EXPECT_FALSE(border.enabled);
    EXPECT_TRUE(compound.enabled);
    EXPECT_TRUE(compound.subFilters[0]->enabled);
    // The list has to reach the display between beforeRender and afterRender, while the geometry
    // filters are off.
    display->setFilters(list, false);
    tool.afterRender(list);
    EXPECT_TRUE(crop.enabled);
    EXPECT_TRUE(aspect.enabled);
    EXPECT_FALSE(border.enabled);
    // The tool remembers which filters it switched off and must forget them once they are
    // restored, or a later render could enable the wrong ones.
    EXPECT_EQ(tool.disabledFilters.count, 0);
    settle(*display);
    EXPECT_EQ(display->outputSize(true, true, true), QSize(4000, 3000));
    // An empty list returns the shared display to the plain photo for the tests that follow.
    display->setFilters({}, false);
    settle(*display);
}

TEST_F(CropToolTest, ClosingWritesTheEditsIntoTheTrayCrop)
{
    setMargins(trayCrop, 0.1f, 0.05f, 0.2f, 0.0f);
    trayCrop.straightenVariable->ensureFloat()->value = 1.5f;
    selectAspect(trayCrop.aspectVariable, "3:2");
    // The snapshot takes both steps: clone makes a crop and copySettingsFrom fills in its values.
    // Opening and closing without an edit must leave the tray crop equal to it.
    std::unique_ptr<ImageMod> before(trayCrop.clone());
    before->copySettingsFrom(trayCrop);
    // A rotation different from the crop's 1.5 shows that opening replaces it and closing brings
    // back the previous one.
    display->setDisplayRotation(0.75f);
    open();
    EXPECT_EQ(display->displayRotation(), 1.5f);
    tool.endEditing();
    EXPECT_TRUE(trayCrop.equals(*before));
    EXPECT_EQ(display->displayRotation(), 0.75f);
    EXPECT_EQ(tool.trayCrop, nullptr);
    EXPECT_FALSE(tool.hasMouseTracking());

    // Changed to a square without margins: the output is 3000 x 3000.
    setMargins(trayCrop, 0, 0, 0, 0);
    open();
    chooseAspect("Square");
    // The tray crop still has the angle of 1.5 from the first half, and clearing it leaves the
    // square as the only edit.
    tool.straightenVariable->ensureFloat()->value = 0.0f;
    change(tool.straightenVariable);
    tool.endEditing();
    EXPECT_STREQ(trayCrop.aspectVariable->choiceText().c_str(), "Square");
    EXPECT_EQ(display->displayRotation(), 0.75f);
    display->setFilters(listOf({&trayCrop}), false);
    settle(*display);
    EXPECT_EQ(display->outputSize(true, true, true), QSize(3000, 3000));
    const QImage shown = display->displayImage();
    EXPECT_GT(shown.width(), 100);
    // The displayed image is a scaled version of the output, so its sides may differ by a pixel
    // from rounding.
    EXPECT_NEAR(shown.width(), shown.height(), 1);
    display->setFilters({}, false);
    settle(*display);
}

TEST_F(CropToolTest, TheTrayCropKeepsItsOwnControls)
{
    ImageModExactSize exact;
    open();
    imposeRatioOf(tool, exact); // hides "Aspect" in the tool's panel
    tool.endEditing();
    // Hiding a control in the tool's panel concerns the working crop alone; closing copies the
    // settings without that state.
    EXPECT_TRUE(trayCrop.aspectVariable->shownInPanel);

    open();
    // updateControlVisibility is not called here, yet the tray crop must show its custom control
    // after closing, since its aspect is now "Custom".
    chooseAspect("Custom");
    tool.endEditing();
    EXPECT_TRUE(trayCrop.customAspectVariable->shownInPanel);
}

} // namespace
