/*
 * Operates a playback position control with in and out markers through synthetic mouse, wheel and
 * text input. A press first opens an edit and then moves either the play position or the marker it
 * hit, and the log records this as "start" followed by "change". The handle, the markers and the
 * time bubble are all placed from the same mapping of values to track pixels. Timers are never
 * waited for: the tests call their handlers or emit their signals, and the window stays hidden.
 */
#include "tsshuttlecontrol.h"

#include "widgettesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A shuttle as the main window sets one up for a clip: 200 x 36, a fraction 0..1 with
// both limits on, in 0, out 1. Its track runs from x 10 to 190.
struct ShuttleFixture
{
    ShuttleFixture() : shuttle(new TSShuttleControl(&window)), log(*shuttle, &TSShuttleControl::sliderChanged)
    {
        window.resize(400, 200);
        shuttle->move(10, 100);
        shuttle->minimum = 0;
        shuttle->maximum = 1;
        shuttle->lowerLimit = 0;
        shuttle->upperLimit = 1;
        shuttle->lowerLimitOn = shuttle->upperLimitOn = true;
        shuttle->inPoint = 0;
        shuttle->outPoint = 1;
        shuttle->updateDisplay(false);
    }
    void press(QPoint at) { QTest::mousePress(shuttle, Qt::LeftButton, {}, at); }
    void dragTo(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shuttle, &move);
    }
    void release(QPoint at) { QTest::mouseRelease(shuttle, Qt::LeftButton, {}, at); }
    void type(const QString& text)
    {
        shuttle->textField->setText(text);
        // setText does not emit editingFinished, so the signal is raised here as Enter or a loss
        // of focus would do it.
        QMetaObject::invokeMethod(shuttle->textField, "editingFinished");
    }
    void wheel(int notches)
    {
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(100, 18), QPointF(100, 18), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(shuttle, &event);
        }
        // Wheel events only gather distance; the timer's handler turns the sum into one move, so
        // all the notches of a call act together.
        shuttle->scrollTimerFired();
    }

    // Members are initialised in declaration order, so the window must come before the shuttle
    // that takes it as parent, and the shuttle before the log that connects to it.
    QWidget window;
    TSShuttleControl* shuttle; // the window's child
    EditLog<TSShuttleControl> log;
};

TEST(TSShuttleControlTest, BubbleShowsTheShownRangeAsMinutesSecondsAndMilliseconds)
{
    struct Case
    {
        float shownMaximum, value, minimum, maximum;
        const char* text;
    };
    // The value's share of its range is applied to the shown seconds: 0.5 of 75.5 is 37.75, or
    // 00:37:750. Minutes do not roll over into hours, so 3600 seconds read 60:00:000.
    const Case cases[] = {
        {75.5f, 0.5f, 0, 1, "00:37:750"},
        {3600, 1, 0, 1, "60:00:000"},
        {3600, 0.25f, 0, 1, "15:00:000"},
        {90, 0.5f, 0.5f, 0.5f, "00:00:000"}, // an empty range stands at its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShuttleFixture f;
        f.shuttle->lowerLimitOn = f.shuttle->upperLimitOn = false;
        f.shuttle->minimum = c.minimum;
        f.shuttle->maximum = c.maximum;
        f.shuttle->mapToShownRange = true;
        f.shuttle->shownMinimum = 0;
        f.shuttle->shownMaximum = c.shownMaximum;
        f.shuttle->setValue(c.value, false);
        EXPECT_STREQ(f.shuttle->bubble->text.c_str(), c.text);
        EXPECT_TRUE(f.log.take().empty());
    }
}

TEST(TSShuttleControlTest, APressOnTheTrackStartsTheEditThenMovesThePlayPosition)
{
    ShuttleFixture f;
    f.press(QPoint(55, 18));
    // (55 - 10) / 180 = 0.25, with 10 as the track's left end and 180 as its length.
    EXPECT_FLOAT_EQ(f.shuttle->value, 0.25f);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerNone);
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo asks
    // whether the bubble would appear along with the window.
    EXPECT_TRUE(f.shuttle->bubble->isVisibleTo(&f.window));
    // The handle stands centred on the value, the bubble on the handle.
    EXPECT_EQ(f.shuttle->handle->geometry(), QRect(47, -2, 16, 40));
    // The bubble is a child of the window, not of the shuttle, so the shuttle's position (10, 100)
    // is part of the sum.
    EXPECT_EQ(f.shuttle->bubble->geometry(), QRect(10 + 47 + 8 - 50, 100 - 2 - 36, 100, 40));
    f.dragTo(QPoint(300, 18));
    EXPECT_FLOAT_EQ(f.shuttle->value, 1);
    f.release(QPoint(300, 18));
    EXPECT_EQ(f.log.take(), (Events{"change"}));
}

TEST(TSShuttleControlTest, ADraggedMarkerSwapsPastTheOtherUntilTheRelease)
{
    ShuttleFixture f;
    f.shuttle->inPoint = 0.2f;
    f.shuttle->outPoint = 0.8f;
    // Assigning the two points moves nothing on screen; setValue then lays out the handle and both
    // markers. The in marker's centre is 10 + 0.2 * 180 = 46, so its left edge is 38.
    f.shuttle->setValue(0.5f, false);
    ASSERT_EQ(f.shuttle->inMarker->geometry(), QRect(38, -2, 16, 40));

    f.press(QPoint(45, 18));
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerIn);
    // The pointer at 45 would mean about 0.194, but grabbing a marker puts the play position
    // exactly on that marker's point.
    EXPECT_FLOAT_EQ(f.shuttle->value, 0.2f);
    f.dragTo(QPoint(172, 18));
    // The pointer at 172 means (172 - 10) / 180 = 0.9, beyond the out point of 0.8. The old out
    // point becomes the in point, the dragged end becomes the out point, and the drag goes on as
    // the out marker, so in never exceeds out.
    EXPECT_FLOAT_EQ(f.shuttle->inPoint, 0.8f);
    EXPECT_FLOAT_EQ(f.shuttle->outPoint, 0.9f);
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerOut);
    f.release(QPoint(172, 18));
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "change"}));

    // The release ends the drag: later changes, as frame steps and playback make them,
    // move the play position and leave both markers.
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerNone);
    f.shuttle->setValue(0.95f, false);
    f.wheel(1);
    // A notch adds 0.06, and 0.95 + 0.06 is cut to the upper limit of 1.
    EXPECT_FLOAT_EQ(f.shuttle->value, 1);
    EXPECT_FLOAT_EQ(f.shuttle->inPoint, 0.8f);
    EXPECT_FLOAT_EQ(f.shuttle->outPoint, 0.9f);
    EXPECT_EQ(f.shuttle->outMarker->x(), 164);
    f.log.take();

    // A press between the markers moves the play position.
    f.press(QPoint(162, 18));
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerNone);
    EXPECT_FLOAT_EQ(f.shuttle->value, 152.0f / 180.0f);
    EXPECT_FLOAT_EQ(f.shuttle->inPoint, 0.8f);
    EXPECT_FLOAT_EQ(f.shuttle->outPoint, 0.9f);
    f.release(QPoint(162, 18));

    // Where the handle covers a marker, the handle wins.
    f.shuttle->setValue(0.95f, false);
    // At 0.95 the handle covers x 173 to 188 and overlaps the out marker, which ends at 179.
    ASSERT_TRUE(f.shuttle->outMarker->geometry().contains(QPoint(175, 18)));
    f.press(QPoint(175, 18));
    EXPECT_EQ(f.shuttle->markerDragged, TSShuttleControl::kMarkerNone);
    EXPECT_FLOAT_EQ(f.shuttle->value, 165.0f / 180.0f);
}

TEST(TSShuttleControlTest, WheelAndTextStayWithinTheLimits)
{
    ShuttleFixture f;
    f.shuttle->mapToShownRange = true;
    f.shuttle->shownMaximum = 60; // seconds
    f.wheel(1);
    EXPECT_FLOAT_EQ(f.shuttle->value, 0.06f); // a notch over 200 pixels is 6 %
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    f.wheel(30);
    EXPECT_FLOAT_EQ(f.shuttle->value, 1);
    // There is no second "start" because the earlier wheel edit is still open; thirty notches
    // would be 180 % and stop at the limit.
    EXPECT_EQ(f.log.take(), (Events{"change"}));

    f.type("30");
    EXPECT_FLOAT_EQ(f.shuttle->value, 0.5f);
    EXPECT_EQ(f.shuttle->textField->text(), "30.00");
    f.type("700");
    EXPECT_FLOAT_EQ(f.shuttle->value, 1);
    f.type("-5");
    EXPECT_FLOAT_EQ(f.shuttle->value, 0);
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "start", "change", "start", "change"}));

    // A value that is no number changes nothing.
    f.shuttle->setValue(0.5f, false);
    f.shuttle->setValue(std::numeric_limits<float>::quiet_NaN(), true);
    f.shuttle->setValue(std::numeric_limits<float>::infinity(), true);
    f.type("nan");
    EXPECT_FLOAT_EQ(f.shuttle->value, 0.5f);
    // Typing opens an edit before the text is judged, so "nan" leaves a "start" without a
    // "change". The two setValue calls log nothing, even though they pass true.
    EXPECT_EQ(f.log.take(), (Events{"start"}));
}

TEST(TSShuttleControlTest, BubbleHidesTwoSecondsAfterTheLastChangeOrRelease)
{
    ShuttleFixture f;
    QTimer* timer = f.shuttle->bubbleHideTimer;
    EXPECT_FALSE(f.shuttle->bubble->isVisibleTo(&f.window));
    f.press(QPoint(100, 18));
    f.release(QPoint(100, 18));
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);

    // Playback writing the same position does not restart the timer; a new one does.
    timer->stop();
    f.shuttle->setValue(f.shuttle->value, false);
    EXPECT_FALSE(timer->isActive());
    f.shuttle->setValue(0.7f, false);
    EXPECT_TRUE(timer->isActive());

    // Emitting the timeout signal runs the hiding code at once instead of after two seconds.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_FALSE(f.shuttle->bubble->isVisibleTo(&f.window));
}

TEST(TSShuttleControlTest, GrabShowsTheHandleAndBothMarkersOnTheTrack)
{
    ShuttleFixture f;
    f.shuttle->inPoint = 0.2f;
    f.shuttle->outPoint = 0.8f;
    f.shuttle->setValue(0.5f, false);
    const QImage image = f.shuttle->grab().toImage();
    ASSERT_EQ(image.size(), QSize(200, 36));
    auto bluish = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qBlue(p) > qRed(p) + 80;
    };
    EXPECT_GT(qGray(image.pixel(97, 14)), 180); // the handle's knob
    EXPECT_TRUE(bluish(45, 18));                 // the in marker's bracket
    EXPECT_TRUE(bluish(153, 18));                // the out marker's
    EXPECT_FALSE(bluish(70, 18));
    // The handle covers x 92 to 107 and the markers 38 to 53 and 146 to 161, so 70 and 125 show
    // the bare track.
    EXPECT_LT(qGray(image.pixel(70, 18)), 40); // the track between them
    EXPECT_LT(qGray(image.pixel(125, 18)), 40);

    // The bubble's picture comes from its style sheet, with the time on it.
    f.shuttle->bubble->show();
    const QImage bubble = paintedPixels(*f.shuttle->bubble);
    EXPECT_EQ(qAlpha(bubble.pixel(50, 8)), 240);
    EXPECT_LT(qGray(bubble.pixel(50, 8)), 40);
    int white = 0;
    for (int x = 0; x < 100; ++x)
        white += qGray(bubble.pixel(x, 17)) > 200;
    EXPECT_GT(white, 5);
}

TEST(TSShuttleControlTest, ClosingRightAfterADragTakesTheBubbleAlong)
{
    QWidget window;
    TSShuttleControl* shuttle = new TSShuttleControl(&window);
    QTest::mousePress(shuttle, Qt::LeftButton, {}, QPoint(50, 18));
    QTest::mouseRelease(shuttle, Qt::LeftButton, {}, QPoint(50, 18));
    // The two direct children are the shuttle and its bubble, which are siblings. Deleting the
    // shuttle therefore does not remove the bubble through Qt's parent rule; the shuttle has to
    // take it along, even while the hide timer is running.
    ASSERT_EQ(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    delete shuttle;
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

TEST(TSShuttleControlTest, ZeroSpansStandAtTheStart)
{
    // No track: every press is the start.
    ShuttleFixture f;
    // A width of 20 less 10 at either side leaves a track of length 0, so the pointer's position
    // cannot be divided by it.
    f.shuttle->setControlSize(20, 36);
    f.press(QPoint(15, 18));
    EXPECT_FLOAT_EQ(f.shuttle->value, 0);
    EXPECT_EQ(f.shuttle->handle->x(), 2);
    f.release(QPoint(15, 18));

    // An empty range: every point and the handle at the track's start, an extendable one
    // does not move.
    f.shuttle->setControlSize(200, 36);
    f.shuttle->lowerLimitOn = f.shuttle->upperLimitOn = false;
    f.shuttle->minimum = f.shuttle->maximum = 3;
    f.shuttle->extendable = true;
    f.press(QPoint(150, 18));
    f.release(QPoint(150, 18));
    EXPECT_FLOAT_EQ(f.shuttle->value, 3);
    // Recentring keeps the range's width, and a width of 0 around 3 is again 3 to 3.
    EXPECT_FLOAT_EQ(f.shuttle->minimum, 3);
    EXPECT_EQ(f.shuttle->handle->x(), 2);
    EXPECT_EQ(f.shuttle->outMarker->x(), 2);
}

} // namespace
