/*
 * Sends mouse and wheel events to a paint control that lies over a display, then reads the painted
 * mask, the undo stack or the rendered picture. Events are delivered synchronously, so the mask
 * can be read as soon as a click returns, while a picture needs settle() first. The photo is
 * fitted with a margin of 10 pixels, and screen positions and sizes are scaled from there to the
 * mask. The brush radius is a global in screen pixels, so a test that changes it has to put it
 * back.
 */
#include "tspaintcontrol.h"

#include "traywidget.h"
#include "undocommandpaintcontrol.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/engine/imagemodimageselector.h"
#include "filters/tone/imagemodexposure.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

void mouseWith(QWidget* widget, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers,
               Qt::MouseButtons held = Qt::LeftButton)
{
    // Qt names no single button for a move, only those held; a release passes none as held, since
    // its button is already up.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

void wheelWith(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(50, 50), QPointF(widget->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// One dab: a press and its release.
void click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouseWith(widget, QEvent::MouseButtonPress, at, modifiers);
    mouseWith(widget, QEvent::MouseButtonRelease, at, modifiers, Qt::NoButton);
}

struct MaskFacts
{
    int largest = 0;
    long long painted = 0;
};

MaskFacts facts(ImageModImageSelector& selector)
{
    MaskFacts f;
    // p points into the mask's own samples, so the lock is held until the scan ends.
    PaintedMaskPair::Lock lock = selector.maskPair()->lock();
    const IntImage& mask = lock.read();
    const std::uint16_t* p = mask.data16();
    for (std::size_t i = 0; i < mask.sampleCount(); ++i) {
        f.largest = std::max<int>(f.largest, p[i]);
        f.painted += p[i] != 0;
    }
    return f;
}

void setBrush(ImageModImageSelector& selector, float flow, float sharpness)
{
    selector.variableNamed("Brush Flow")->floatData()->value = flow;
    selector.variableNamed("Brush Sharpness")->floatData()->value = sharpness;
}

// A brush over a display that shows the photo, with a tray for its strokes.
struct Brush
{
    // The control is given pointers to the other three members, so it is declared last: built
    // after them and destroyed before them. It gets the display's size so that a position means
    // the same point in both.
    Brush(int width, int height, FloatImage* photo)
        : display(displayShowing(width, height, photo))
        , tray(nullptr)
        , control(&selector, selector.variableAt(0), display.get(), &tray)
    {
        control.resize(display->size());
    }
    std::unique_ptr<TSMediaWidget> display;
    ImageModImageSelector selector;
    TrayWidget tray;
    TSPaintControl control;
};

// Puts the shared radius back to 40 when a test ends, also when an ASSERT returns early. Other
// tests base their numbers on 40.
struct RadiusGuard
{
    ~RadiusGuard() { paintBrushRadius = 40; }
};

} // namespace

TEST(TSPaintControl, StampIsRoundOnScreenAndOneDabAddsTheFlowSquared)
{
    RadiusGuard guard;
    // 4000 x 3000 fitted into 1000 x 800: 2000 mask pixels over 980 x 735 on screen.
    Brush brush(1000, 800, flatPhoto(4000, 3000, 50, 50, 50));
    SignalLog<TSFullScreenControl, QWidget*> adjusted(&brush.control, &TSFullScreenControl::didAdjust);
    click(&brush.control, QPoint(500, 400));
    // The mask is square and the picture isn't, so a round brush needs an oval stamp. The radius
    // of 40 becomes 40 x 2000 / 980 = 81 across and 40 x 2000 / 735 = 108 down, both truncated;
    // twice that plus the centre pixel gives 163 and 217.
    EXPECT_EQ(brush.control.fStamp.width, 163);
    EXPECT_EQ(brush.control.fStamp.height, 217);
    EXPECT_EQ(adjusted.count(), 1u);
    // "Brush Flow" 0.2: 0.04 x 65535, truncated, where the stamp is whole.
    EXPECT_EQ(facts(brush.selector).largest, 2621);

    // Shift alone subtracts the same; the mask holds at 0.
    click(&brush.control, QPoint(500, 400), Qt::ShiftModifier);
    // The first press with Shift already takes the mask back to 0. The second would go below, and
    // in 16 unsigned bits would wrap to a large value if it weren't held.
    click(&brush.control, QPoint(500, 400), Qt::ShiftModifier);
    EXPECT_EQ(facts(brush.selector).painted, 0);

    // Full flow, many dabs: held at 65535.
    setBrush(brush.selector, 1.0f, 1.0f);
    click(&brush.control, QPoint(500, 400));
    click(&brush.control, QPoint(500, 400));
    EXPECT_EQ(facts(brush.selector).largest, 65535);
}

TEST(TSPaintControl, BrushSettingsOutsideTheirRangeAreHeldToIt)
{
    RadiusGuard guard;
    paintBrushRadius = 10;
    // Flow has to be clamped before it is squared: -1 must give 0, though its square is 1. 3 is
    // held to 1, and 0.5 gives 0.25 x 65535 = 16383.75, truncated. The sharpness is NaN in each
    // case and must not spoil the result.
    struct Case
    {
        float flow;
        int largest;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0}, {-1.0f, 0}, {3.0f, 65535}, {0.5f, 16383}};
    for (const Case& c : cases) {
        Brush brush(220, 120, flatPhoto(200, 100, 50, 50, 50));
        setBrush(brush.selector, c.flow, std::numeric_limits<float>::quiet_NaN());
        click(&brush.control, QPoint(110, 60));
        EXPECT_EQ(facts(brush.selector).largest, c.largest) << c.flow;
    }
}

TEST(TSPaintControl, SharpnessShapesTheStamp)
{
    // i runs along the middle row of a stamp centred on 10, so i = 0 lies just on the radius and i
    // = 5 halfway out. The corner (0, 0) is about 14.1 from the centre and so outside.
    const auto stampAt = [](float sharpness, int i) {
        return static_cast<int>(paintStampWeight(i, 10, 10, 10, sharpness) * 65535.0f);
    };
    // Sharpness 1: a hard disc, full up to the outer radius and nothing beyond.
    EXPECT_EQ(stampAt(1.0f, 0), 65535);
    EXPECT_EQ(paintStampWeight(0, 0, 10, 10, 1.0f), 0.0f);
    // Sharpness 0: the S-curve over the whole radius: half at half the radius.
    EXPECT_EQ(stampAt(0.0f, 10), 65535);
    EXPECT_NEAR(paintStampWeight(5, 10, 10, 10, 0.0f), 0.5f, 1e-6f);
    EXPECT_LT(paintStampWeight(2, 10, 10, 10, 0.0f), 0.5f);
    EXPECT_GT(paintStampWeight(8, 10, 10, 10, 0.0f), 0.5f);
}

TEST(TSPaintControl, CtrlWheelResizesTheSharedBrush)
{
    RadiusGuard guard;
    Brush brush(220, 120, flatPhoto(200, 100, 50, 50, 50));
    // A notch of 120 up takes 40 to 46 and one down takes 5 to 3, while a delta of 1 still moves
    // the radius by one instead of rounding to no change.
    struct Case
    {
        int before;
        int delta;
        int after;
    } cases[] = {{40, 120, 46}, {5, -120, 3}, {40, -1, 39}, {40, 1, 41}};
    for (const Case& c : cases) {
        paintBrushRadius = c.before;
        wheelWith(&brush.control, c.delta, Qt::ControlModifier);
        EXPECT_EQ(paintBrushRadius, c.after) << c.before << " " << c.delta;
    }
    // Without Ctrl the wheel is the display's.
    paintBrushRadius = 40;
    wheelWith(&brush.control, 120, Qt::NoModifier);
    EXPECT_EQ(paintBrushRadius, 40);
}

TEST(TSPaintControl, PressesOutsideTheImageOrWithAltReachTheDisplay)
{
    Brush brush(220, 120, flatPhoto(200, 100, 50, 50, 50));
    SignalLog<TSMediaWidget> empty(brush.display.get(), &TSMediaWidget::emptyClickSignal);
    click(&brush.control, QPoint(100, 60), Qt::AltModifier);
    click(&brush.control, QPoint(3, 3)); // the margin around the fitted image
    // Both clicks come through to the display, one because of its modifier and one because of its
    // place, and neither starts a stroke.
    EXPECT_EQ(empty.count(), 2u);
    EXPECT_EQ(facts(brush.selector).painted, 0);
    EXPECT_FALSE(brush.tray.fUndoStack->canUndo());
}

TEST(TSPaintControl, AStrokeIsOneUndoEntryOfItsRectangle)
{
    Brush brush(220, 120, flatPhoto(200, 100, 50, 50, 50));
    setBrush(brush.selector, 1.0f, 1.0f);
    paintBrushRadius = 5;
    RadiusGuard guard;
    mouseWith(&brush.control, QEvent::MouseButtonPress, QPoint(40, 50), Qt::NoModifier);
    mouseWith(&brush.control, QEvent::MouseMove, QPoint(60, 50), Qt::NoModifier);
    mouseWith(&brush.control, QEvent::MouseMove, QPoint(80, 50), Qt::NoModifier);
    mouseWith(&brush.control, QEvent::MouseButtonRelease, QPoint(80, 50), Qt::NoModifier, Qt::NoButton);
    ASSERT_EQ(brush.tray.fUndoStack->fUndo.count, 1);
    const auto* stroke = dynamic_cast<UndoCommandPaintControl*>(brush.tray.fUndoStack->fUndo[0]);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->fSnapshot.data, nullptr); // the whole copy is gone
    // Only the rectangle the three dabs covered: wider than high.
    EXPECT_GT(stroke->fRegion.width, stroke->fRegion.height);
    // The dabs reach from about x 35 to 85 on a picture 200 pixels wide, so they need roughly a
    // quarter of the mask's 2000 columns.
    EXPECT_LT(stroke->fRegion.width, 2000);
    const MaskFacts painted = facts(brush.selector);
    ASSERT_GT(painted.painted, 0);

    // Undo and redo both run after the whole copy was released, so they have to work from what was
    // kept for the rectangle.
    brush.tray.fUndoStack->undo();
    EXPECT_EQ(facts(brush.selector).painted, 0);
    brush.tray.fUndoStack->redo();
    EXPECT_EQ(facts(brush.selector).painted, painted.painted);
    EXPECT_EQ(facts(brush.selector).largest, 65535);
}

TEST(TSPaintControl, AStampThatWouldOutgrowTheMaskIsNeverMade)
{
    // 4000 pixels over 10 on screen: the stamp would be 16001 wide; dabs weigh in place.
    Brush brush(30, 30, flatPhoto(4000, 3000, 50, 50, 50));
    click(&brush.control, QPoint(15, 15));
    EXPECT_EQ(brush.control.fStamp.data, nullptr);
    EXPECT_TRUE(brush.control.fStampInline);
    // A radius of 40 is far more than the 10 pixel picture, so each sample of the 2000 x 2000 mask
    // gets some paint. Weighing in place has to give the same 2621 as a stamp does.
    const MaskFacts f = facts(brush.selector);
    EXPECT_EQ(f.largest, 2621);
    EXPECT_EQ(f.painted, 2000LL * 2000LL); // the brush covers the whole tiny picture

    // A picture one pixel wide lands on one column: no stamp, nothing painted.
    Brush thin(220, 120, flatPhoto(1, 100, 50, 50, 50));
    click(&thin.control, QPoint(110, 60));
    EXPECT_EQ(thin.control.fStamp.data, nullptr);
    EXPECT_EQ(facts(thin.selector).painted, 0);
}

TEST(TSPaintControl, StrokesUndoAndRedoShowInTheNextPass)
{
    // A painted mask before Exposure: only the painted spot brightens.
    for (const float smoothing : {0.0f, 0.5f}) {
        Brush brush(220, 120, flatPhoto(200, 100, 60, 60, 60));
        brush.selector.variableNamed("Extra Smoothing")->floatData()->value = smoothing;
        ImageModExposure exposure(2.0f);
        // The same two filter objects are passed each time, so a stroke shows only if the display
        // takes account of the changed mask inside the selector.
        const auto render = [&] {
            brush.display->setFilters(listOf({&brush.selector, &exposure}), false);
            EXPECT_TRUE(settle(*brush.display));
            return grabImage(*brush.display);
        };
        const QImage before = render();
        setBrush(brush.selector, 1.0f, 1.0f);
        paintBrushRadius = 20;
        RadiusGuard guard;
        click(&brush.control, QPoint(50, 60));
        QImage shown = render();
        EXPECT_GT(qRed(shown.pixel(50, 60)), qRed(before.pixel(50, 60))) << smoothing;
        EXPECT_EQ(shown.pixel(170, 60), before.pixel(170, 60)) << smoothing;

        brush.tray.fUndoStack->undo();
        shown = render();
        EXPECT_EQ(shown.pixel(50, 60), before.pixel(50, 60)) << smoothing;
        brush.tray.fUndoStack->redo();
        shown = render();
        EXPECT_GT(qRed(shown.pixel(50, 60)), qRed(before.pixel(50, 60))) << smoothing;
    }
}

TEST(TSPaintControl, StrokesWhileTheDisplayRenders)
{
    Brush brush(220, 120, flatPhoto(200, 100, 60, 60, 60));
    ImageModExposure exposure(1.0f);
    setBrush(brush.selector, 0.5f, 0.5f);
    paintBrushRadius = 10;
    RadiusGuard guard;
    for (int i = 0; i < 20; ++i) {
        // The pass isn't waited for, so the strokes below change the mask while it may still be in
        // use. The picture can't be predicted here; the test asks only that the display comes to
        // rest.
        brush.display->setFilters(listOf({&brush.selector, &exposure}), true);
        mouseWith(&brush.control, QEvent::MouseButtonPress, QPoint(20 + i * 8, 50), Qt::NoModifier);
        mouseWith(&brush.control, QEvent::MouseMove, QPoint(24 + i * 8, 60), Qt::NoModifier);
        mouseWith(&brush.control, QEvent::MouseButtonRelease, QPoint(24 + i * 8, 60), Qt::NoModifier, Qt::NoButton);
        // Undo runs for i = 0, 3 and so on to 18, which takes back 7 of the 20 strokes; 13 stay,
        // so the mask can't end up empty.
        if (i % 3 == 0)
            brush.tray.fUndoStack->undo();
    }
    EXPECT_TRUE(settle(*brush.display));
    EXPECT_GT(facts(brush.selector).painted, 0);
}
