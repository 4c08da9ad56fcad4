/*
 * Drives a point-picking overlay with synthetic mouse events and checks where its points land and
 * how they are drawn. Each test builds a Picker, which ties a display, a pixel variable and the
 * control together. Presses, moves and releases go to the control, and the result is read back
 * from the variable's point list. Expected positions come from the display's own coordinate
 * mapping, so the tests don't repeat how the picture is fitted.
 */
#include "tspixelchoosercontrol.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/engine/imagemodvariable.h"

#include <gtest/gtest.h>

namespace {

// The control is built on raw pointers to the variable and the display, so it is declared last:
// members are destroyed in reverse order, and the control goes before both.
struct Picker
{
    // A null photo selects the display without a picture. The variable gets its point and style
    // before the control is built from it.
    Picker(FloatImage* photo, float x, float y, bool handles, bool outside, int style = 16)
        : display(photo ? displayShowing(300, 200, photo) : quietDisplay(300, 200))
    {
        variable.setPixel(x, y, handles, outside);
        variable.controlStyle = style;
        control = std::make_unique<TSPixelChooserControl>(&variable, display.get());
        control->resize(display->size());
    }
    // Returns a copy, so a point saved before another click keeps its old values and can be
    // compared with the new ones. The index is not checked.
    CurvePoint point(int i) const { return variable.pixelData()->points[i]; }
    CurvePoint sourceAt(QPoint at) const
    {
        CurvePoint p;
        display->widgetToImage(static_cast<float>(at.x()), static_cast<float>(at.y()), p.x, p.y);
        return p;
    }

    std::unique_ptr<TSMediaWidget> display;
    ImageModVariable variable{GrowString("Point")};
    std::unique_ptr<TSPixelChooserControl> control;
};

void press(QWidget* w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
void release(QWidget* w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(TSPixelChooserControl, HandlesAreDraggedAsOneStep)
{
    Picker picker(flatPhoto(200, 100, 50, 50, 50), 50.0f, 50.0f, true, false);
    SignalLog<TSFullScreenControl, QWidget*> about(picker.control.get(), &TSFullScreenControl::aboutToAdjust);
    SignalLog<TSFullScreenControl, QWidget*> adjusted(picker.control.get(), &TSFullScreenControl::didAdjust);
    const QPoint start = picker.control->pointPosition(0);
    // The press is 3 and 2 pixels off the point, yet the expected end is the exact mouse position
    // (30, 15). The grab offset is therefore not carried along: the point jumps to the cursor.
    press(picker.control.get(), start + QPoint(3, 2)); // within the handle
    for (int step = 1; step <= 3; ++step)
        moveMouse(picker.control.get(), start + QPoint(10 * step, 5 * step), Qt::LeftButton);
    release(picker.control.get(), start + QPoint(30, 15));
    EXPECT_EQ(about.count(), 1u); // one undo step for the whole drag
    // The drag is announced once but reported several times, so a listener that saves undo state
    // belongs on aboutToAdjust, not on didAdjust.
    EXPECT_EQ(adjusted.count(), 4u);
    const CurvePoint expected = picker.sourceAt(start + QPoint(30, 15));
    EXPECT_FLOAT_EQ(picker.point(0).x, expected.x);
    EXPECT_FLOAT_EQ(picker.point(0).y, expected.y);
    // An active index of -1 means that no point is held.
    EXPECT_EQ(picker.control->fActivePoint, -1);

    // A press that misses every handle leaves the points and reaches the display.
    SignalLog<TSMediaWidget> empty(picker.display.get(), &TSMediaWidget::emptyClickSignal);
    press(picker.control.get(), QPoint(5, 5));
    release(picker.control.get(), QPoint(5, 5));
    EXPECT_EQ(about.count(), 1u);
    EXPECT_EQ(empty.count(), 1u);

    // Two points under one press both come; the later one is dragged on.
    picker.variable.pixelData()->points.append(CurvePoint{picker.point(0).x + 1.0f, picker.point(0).y});
    // The new point went straight into the variable, one source pixel to the right of the first,
    // so both handles lie under the same press.
    const QPoint both = picker.control->pointPosition(0);
    press(picker.control.get(), both);
    // The count rises from 1 to 3 because one press announces each of the two points it catches.
    EXPECT_EQ(about.count(), 3u);
    EXPECT_EQ(picker.control->fActivePoint, 1);
    // The press puts both points at the cursor, so their one pixel gap is gone. The move below
    // parts them again, since just the active one follows.
    EXPECT_FLOAT_EQ(picker.point(0).x, picker.point(1).x);
    moveMouse(picker.control.get(), both + QPoint(20, 0), Qt::LeftButton);
    EXPECT_GT(picker.point(1).x, picker.point(0).x);
}

TEST(TSPixelChooserControl, OnePointWithoutHandlesMovesOnAPlainClick)
{
    // The style decides the unit of the stored point: source pixels, or fractions of the picture's
    // width and height.
    struct Case
    {
        const char* what;
        int style;
        bool outside;
    } cases[] = {{"source pixels", 16, false}, {"fractions", kPointFractionStyle, false},
                 {"outside allowed", 16, true}};
    for (const Case& c : cases) {
        Picker picker(flatPhoto(400, 300, 50, 50, 50), -1.0f, -1.0f, false, c.outside, c.style);
        const QRectF image = picker.display->imageRect();
        // Not placed yet (in source pixels): drawn at the image's middle.
        if (c.style != kPointFractionStyle) {
            EXPECT_EQ(picker.control->pointPosition(0), image.center().toPoint()) << c.what;
        }

        float wx = 0.0f, wy = 0.0f;
        picker.display->imageToWidget(200.0f, 150.0f, wx, wy);
        // Cutting to whole widget pixels loses up to one of them, and each covers more than one
        // source pixel here (400 across at most 300). Hence the tolerance of 2 source pixels
        // below.
        const QPoint middle(static_cast<int>(wx), static_cast<int>(wy));
        press(picker.control.get(), middle);
        release(picker.control.get(), middle);
        const bool fractions = c.style == kPointFractionStyle;
        // In fractions the expected x is 200 / 400 = 0.5 with a tolerance of 2 / 400 = 0.005; in
        // source pixels the divisor 1 leaves 200 and 2.
        const float w = fractions ? 400.0f : 1.0f;
        const float h = fractions ? 300.0f : 1.0f;
        EXPECT_NEAR(picker.point(0).x, 200.0f / w, 2.0f / w) << c.what;
        EXPECT_NEAR(picker.point(0).y, 150.0f / h, 2.0f / h) << c.what;
        const CurvePoint placed = picker.point(0);

        // A drag moves nothing.
        press(picker.control.get(), middle + QPoint(30, 0));
        moveMouse(picker.control.get(), middle + QPoint(40, 0), Qt::LeftButton);
        release(picker.control.get(), middle + QPoint(40, 0));
        EXPECT_EQ(picker.point(0).x, placed.x) << c.what;

        // Above the fitted picture: only where outside is allowed.
        const QPoint margin(static_cast<int>(image.center().x()), static_cast<int>(image.top()) - 5);
        // The spot has to lie inside the widget yet above the picture, or the clicks below would
        // prove nothing about the margin.
        ASSERT_GT(margin.y(), 0);
        press(picker.control.get(), margin);
        release(picker.control.get(), margin);
        // A refused click is ignored, not clamped to the edge: y stays at the middle of the
        // picture instead of becoming 0.
        if (c.outside)
            EXPECT_LT(picker.point(0).y, 0.0f) << c.what;
        else
            EXPECT_EQ(picker.point(0).y, placed.y) << c.what;
    }
}

TEST(TSPixelChooserControl, PointsAreDrawnOnlyOverAPicture)
{
    Picker crosses(flatPhoto(200, 100, 50, 50, 50), 100.0f, 50.0f, false, false);
    const QPoint at = crosses.control->pointPosition(0);
    const QImage shown = paintedPixels(*crosses.control);
    // Nine pixels to the right lies on the horizontal arm, while (5, 5) lies between the arms and
    // must stay transparent, which tells a cross from a filled mark.
    const QRgb arm = shown.pixel(at + QPoint(9, 0));
    EXPECT_GT(qAlpha(arm), 0);
    EXPECT_GT(qBlue(arm), qRed(arm)); // the blue line over the white one
    EXPECT_EQ(qAlpha(shown.pixel(at + QPoint(5, 5))), 0);

    Picker discs(flatPhoto(200, 100, 50, 50, 50), 100.0f, 50.0f, true, false);
    EXPECT_EQ(paintedPixels(*discs.control).pixel(discs.control->pointPosition(0)), qRgb(55, 133, 205));

    Picker empty(nullptr, 100.0f, 50.0f, true, false);
    SignalLog<TSFullScreenControl, QWidget*> adjusted(empty.control.get(), &TSFullScreenControl::didAdjust);
    // The press lands exactly on the point with handles enabled, so the missing picture is what
    // keeps it from adjusting anything.
    press(empty.control.get(), empty.control->pointPosition(0));
    release(empty.control.get(), empty.control->pointPosition(0));
    EXPECT_EQ(adjusted.count(), 0u);
    EXPECT_TRUE(paintedBounds(paintedPixels(*empty.control)).isEmpty());
}
