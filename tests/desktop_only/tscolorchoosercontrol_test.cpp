/*
 * Checks that a colour picker laid over a photo display reads the colour under the pointer and
 * writes it into a filter variable on a click. Picker ties the pieces together: a display with or
 * without a photo, a white point filter whose first variable starts at (1, 2, 3), and the control
 * that edits this variable. The tests send mouse events straight to the control, then look at its
 * painted pixels, the variable and the logged signals. A red value still at 1 afterwards is the
 * sign that nothing was picked.
 */
#include "tscolorchoosercontrol.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/colour/imagemodwhitepoint.h"
#include "filters/engine/imagemodvariable.h"
#include "filters/tone/imagemodexposure.h"

#include <gtest/gtest.h>

namespace {

// The release is sent with no button held, as Qt reports it: the button that went up is named in
// the event but no longer counts among those down.
void click(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

struct Picker
{
    Picker(FloatImage* photo, GrowArray<ImageMod*> preceding = {})
        : display(photo ? displayShowing(300, 200, photo) : quietDisplay(300, 200))
        , filter(ColorRGBA(1.0f, 2.0f, 3.0f, 255.0f))
        , control(filter.variableAt(0), display.get(), std::move(preceding), true)
    {
        // Given the display's size, so that the tests can use one set of coordinates for both.
        control.resize(display->size());
    }
    ColorRGBA picked() const { return filter.variableAt(0)->colorValue(); }

    // The order of these members matters: the control is built from the other two, so they must
    // exist before it and, as members are destroyed in reverse, outlive it.
    std::unique_ptr<TSMediaWidget> display;
    ImageModWhitePoint filter;
    TSColorChooserControl control;
};

} // namespace

TEST(TSColorChooserControl, DiscShowsTheHoveredColourBesideThePointer)
{
    Picker picker(flatPhoto(300, 200, 200, 40, 40));
    const QRectF image = picker.display->imageRect();
    // Guards the table below: every pointer position in it lies between these two corners and so
    // on the photo.
    ASSERT_TRUE(image.contains(QPointF(20, 20)) && image.contains(QPointF(250, 150)));
    // The disc's middle sits 16 pixels from the pointer on each axis, normally up and to the left:
    // (150, 100) gives (134, 84). Near an edge only that axis flips, so x 20 gives 36 and not 4.
    struct Case
    {
        QPoint pointer;
        QPoint disc; // where its middle lands
        QPoint away; // the other side of the pointer, left alone
    } cases[] = {
        {{150, 100}, {134, 84}, {166, 116}},
        {{20, 100}, {36, 84}, {4, 116}},   // near the left: right of the pointer
        {{150, 20}, {134, 36}, {166, 4}},  // near the top: below it
        {{20, 20}, {36, 36}, {4, 4}},
    };
    for (const Case& c : cases) {
        moveMouse(&picker.control, c.pointer);
        const QImage shown = paintedPixels(picker.control);
        EXPECT_EQ(shown.pixel(c.disc), qRgb(200, 40, 40)) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(qAlpha(shown.pixel(c.away)), 0) << c.pointer.x() << "," << c.pointer.y();
        // With a width of 30 and its middle 16 away, the disc stays clear of the pointer itself.
        EXPECT_EQ(paintedBounds(shown).width(), 30);
    }
    // A button held, or the pointer gone: no disc.
    moveMouse(&picker.control, QPoint(150, 100), Qt::LeftButton);
    EXPECT_TRUE(paintedBounds(paintedPixels(picker.control)).isEmpty());
    moveMouse(&picker.control, QPoint(150, 100));
    sendEnterLeave(&picker.control, QEvent::Leave);
    EXPECT_TRUE(paintedBounds(paintedPixels(picker.control)).isEmpty());
}

TEST(TSColorChooserControl, AClickPicksTheColourTheEditedFilterSees)
{
    // White Point after Exposure: the exposed colour, not the photo's own.
    auto* exposure = new ImageModExposure(2.0f);
    // One pixel of the photo's colour goes through a second exposure with the same setting, so the
    // expected values come from the filter and not from numbers worked out by hand.
    FloatImage expected(1, 1, 3);
    expected.buffer[0] = 100.0f;
    expected.buffer[1] = 80.0f;
    expected.buffer[2] = 60.0f;
    {
        ImageModExposure reference(2.0f);
        reference.processFloat(expected, nullptr);
    }
    // Without this check an exposure that changes nothing would let the test pass with the photo's
    // own colour.
    ASSERT_GT(expected.buffer[0], 100.0f);

    Picker picker(flatPhoto(300, 200, 100, 80, 60), listOf({exposure}));
    SignalLog<TSFullScreenControl, QWidget*> about(&picker.control, &TSFullScreenControl::aboutToAdjust);
    std::vector<int> order;
    QObject::connect(&picker.control, &TSFullScreenControl::aboutToAdjust, [&] { order.push_back(1); });
    QObject::connect(&picker.control, &TSFullScreenControl::didAdjust, [&] {
        order.push_back(2);
        EXPECT_FLOAT_EQ(picker.picked().r, expected.buffer[0]); // written before didAdjust
    });
    click(&picker.control, QPoint(150, 100));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(picker.picked().r, expected.buffer[0]);
    EXPECT_FLOAT_EQ(picker.picked().g, expected.buffer[1]);
    EXPECT_FLOAT_EQ(picker.picked().b, expected.buffer[2]);
    EXPECT_FLOAT_EQ(picker.picked().a, 255.0f);
    EXPECT_EQ(std::get<0>(about.calls[0]), &picker.control);
}

TEST(TSColorChooserControl, DragsMarginsAndEmptyDisplaysPickNothing)
{
    Picker picker(flatPhoto(300, 100, 100, 80, 60));
    const QRectF image = picker.display->imageRect();
    // A 300 x 100 photo in a 300 x 200 display leaves a band above it, which the click at y 3
    // needs.
    ASSERT_GT(image.top(), 10.0);
    SignalLog<TSFullScreenControl, QWidget*> adjusted(&picker.control, &TSFullScreenControl::didAdjust);
    SignalLog<TSMediaWidget> empty(picker.display.get(), &TSMediaWidget::emptyClickSignal);

    // A drag (pans the display), then a click above the fitted picture.
    sendMouse(&picker.control, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    moveMouse(&picker.control, QPoint(120, 100), Qt::LeftButton);
    sendMouse(&picker.control, QEvent::MouseButtonRelease, QPoint(120, 100), Qt::LeftButton, Qt::NoButton);
    // Read after the drag, so that the comparison below counts the margin click alone.
    const size_t emptyClicks = empty.count();
    click(&picker.control, QPoint(150, 3));
    EXPECT_EQ(adjusted.count(), 0u);
    EXPECT_FLOAT_EQ(picker.picked().r, 1.0f);
    EXPECT_EQ(empty.count(), emptyClicks + 1); // the margin click went on to the display

    Picker nothing(nullptr);
    SignalLog<TSFullScreenControl, QWidget*> none(&nothing.control, &TSFullScreenControl::didAdjust);
    moveMouse(&nothing.control, QPoint(150, 100));
    click(&nothing.control, QPoint(150, 100));
    EXPECT_EQ(none.count(), 0u);
    EXPECT_FLOAT_EQ(nothing.picked().r, 1.0f);
    EXPECT_TRUE(paintedBounds(paintedPixels(nothing.control)).isEmpty());
}
