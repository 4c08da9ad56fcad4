/*
 * Drives a custom scroll bar through its range, wheel, drag and resize paths and checks the
 * handle's geometry, the painted pixels and the positions it reports. The handle's place derives
 * from the value, the range and the widget's length, so a test that writes the value directly
 * calls updateHandle afterwards. Wheel input only gathers until the activation timer's handler
 * runs, which the tests call by hand.
 */
#include "tsscroller.h"

#include "widgettesting.h"

#include <QResizeEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct ScrollerFixture
{
    ScrollerFixture() : scroller(nullptr)
    {
        scroller.resize(7, 300);
        QObject::connect(&scroller, &TSScroller::scrolled, [this](float position) { reported.push_back(position); });
    }
    TSScroller scroller;
    std::vector<float> reported;
};

TEST(TSScrollerTest, HandleLengthAndPlaceFollowTheRange)
{
    ScrollerFixture f;
    f.scroller.setRange(100, 30);
    f.scroller.value = 50;
    f.scroller.updateHandle();
    // The handle takes 30 / 100 of the 300 pixels, which is 90 and leaves 210 free. A value of 50
    // out of 100 puts it at half of that, 105.
    EXPECT_EQ(f.scroller.handle->geometry(), QRect(0, 105, 7, 90));
    EXPECT_FLOAT_EQ(f.scroller.freeTrack, 210);

    const QImage image = paintedPixels(f.scroller);
    EXPECT_EQ(image.pixel(3, 150), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixel(3, 108), qRgb(100, 100, 100));
    EXPECT_EQ(qAlpha(image.pixel(3, 100)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 200)), 0);
}

TEST(TSScrollerTest, NoHandleAndNoWheelWhenEverythingFits)
{
    ScrollerFixture f;
    f.scroller.setRange(30, 30);
    EXPECT_TRUE(f.scroller.handle->isHidden());
    f.scroller.addMomentum(120);
    EXPECT_FALSE(f.scroller.activateTimer->isActive());
    EXPECT_FLOAT_EQ(f.scroller.pendingImpulse, 0);
    EXPECT_EQ(paintedBounds(paintedPixels(f.scroller)), QRect());
}

TEST(TSScrollerTest, WheelImpulsesWithinFiveMillisecondsMoveOnce)
{
    ScrollerFixture f;
    f.scroller.setRange(1000, 30);
    for (int i = 0; i < 3; ++i)
        f.scroller.addMomentum(120);
    EXPECT_TRUE(f.scroller.activateTimer->isActive());
    EXPECT_EQ(f.scroller.activateTimer->interval(), 5);
    EXPECT_FLOAT_EQ(f.scroller.value, 0);
    f.scroller.activateTimerFired();
    EXPECT_FALSE(f.scroller.activateTimer->isActive());
    // The three impulses add up to 360 and are applied in one step, which yields one report
    // instead of three.
    EXPECT_NEAR(f.scroller.value, 172.8f, 1e-3f);
    ASSERT_EQ(f.reported.size(), 1u);
    EXPECT_FLOAT_EQ(f.reported[0], f.scroller.value);

    // Values never leave 0..maximum.
    f.scroller.addMomentum(-1200);
    f.scroller.activateTimerFired();
    EXPECT_FLOAT_EQ(f.scroller.value, 0);
    f.scroller.addMomentum(1e6f);
    f.scroller.activateTimerFired();
    EXPECT_FLOAT_EQ(f.scroller.value, 1000);
}

TEST(TSScrollerTest, DraggingTheHandleMovesByTheFreeTrack)
{
    ScrollerFixture f;
    f.scroller.setRange(100, 30);
    // Only the coordinate along the bar counts: 21 of the 210 free pixels is a tenth of the range,
    // and the x of 5 is ignored.
    f.scroller.handleDragged(QPoint(5, 21));
    EXPECT_FLOAT_EQ(f.scroller.value, 10);
    f.scroller.handleDragged(QPoint(0, 1000));
    EXPECT_FLOAT_EQ(f.scroller.value, 100);
    EXPECT_EQ(f.reported, (std::vector<float>{10, 100}));
}

TEST(TSScrollerTest, ShortAndEmptyTracksStayPut)
{
    ScrollerFixture f;
    f.scroller.setRange(100000, 1);
    // In proportion the handle would be 300 / 100000 of a pixel long, so a minimum of 10 keeps it
    // usable.
    EXPECT_EQ(f.scroller.handle->height(), 10);

    // A handle as long as the scroller leaves no track to move on.
    f.scroller.setRange(100, 100);
    EXPECT_FLOAT_EQ(f.scroller.freeTrack, 0);
    // With a free track of 0 the drag has nothing to divide by, so the value must stay put.
    f.scroller.handleDragged(QPoint(0, 40));
    EXPECT_FLOAT_EQ(f.scroller.value, 0);

    // Nothing to scroll at all.
    f.scroller.setRange(0, 0);
    f.scroller.updateHandle();
    EXPECT_EQ(f.scroller.handle->pos(), QPoint(0, 0));
}

TEST(TSScrollerTest, ResizingReportsTheUnchangedValue)
{
    ScrollerFixture f;
    f.scroller.setRange(100, 30);
    f.scroller.value = 40;
    f.reported.clear();
    f.scroller.resize(7, 200);
    // Qt holds back the resize event of a widget that has not been shown, so the test sends it.
    QResizeEvent resize(QSize(7, 200), QSize(7, 300));
    QApplication::sendEvent(&f.scroller, &resize);
    EXPECT_EQ(f.reported, (std::vector<float>{40}));
    // At a height of 200 the handle is 60 long and 140 pixels are free; 40 % of those is 56.
    EXPECT_EQ(f.scroller.handle->geometry(), QRect(0, 56, 7, 60));
}

TEST(TSScrollerTest, HorizontalScrollerRunsAlongItsWidth)
{
    TSScroller scroller(nullptr);
    scroller.horizontal = true;
    scroller.resize(300, 12);
    scroller.setRange(100, 30);
    scroller.value = 50;
    scroller.updateHandle();
    EXPECT_EQ(scroller.handle->geometry(), QRect(105, 0, 90, 12));
    const QImage image = paintedPixels(scroller);
    EXPECT_EQ(image.pixel(150, 3), qRgb(100, 100, 100));
    EXPECT_EQ(qAlpha(image.pixel(150, 10)), 0); // the bar stands 5 pixels short of the bottom
}

} // namespace
