#include "tsboundarychoosercontrol.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/engine/imagemodvariable.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A 200 x 200 picture fitted into 300 x 300: the rectangle's unit is the image's side.
struct Boundary
{
    explicit Boundary(bool photo = true)
        : display(photo ? displayShowing(300, 300, flatPhoto(200, 200, 50, 50, 50)) : quietDisplay(300, 300))
    {
        variable.setBoundary(0.2f, 0.2f, 0.2f, 0.2f);
        control = std::make_unique<TSBoundaryChooserControl>(&variable, display.get());
        control->resize(display->size());
        image = display->imageRect();
        g = (image.width() + image.height()) / 2.0;
    }
    float* insets() const { return variable.boundaryData()->rect; }
    // Presses at a point, moves there through the given points, and releases.
    void drag(QPointF from, std::initializer_list<QPointF> through, bool releaseAtEnd = true)
    {
        sendMouse(control.get(), QEvent::MouseButtonPress, from.toPoint(), Qt::LeftButton, Qt::LeftButton);
        for (QPointF p : through)
            moveMouse(control.get(), p.toPoint(), Qt::LeftButton);
        if (releaseAtEnd)
            sendMouse(control.get(), QEvent::MouseButtonRelease, (through.end() - 1)->toPoint(), Qt::LeftButton,
                      Qt::NoButton);
    }
    bool redShown() const
    {
        const QImage shown = paintedPixels(*control);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
            {
                const QRgb p = shown.pixel(x, y);
                if (qAlpha(p) > 0 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                    return true;
            }
        return false;
    }

    std::unique_ptr<TSMediaWidget> display;
    ImageModVariable variable{GrowString("Area")};
    std::unique_ptr<TSBoundaryChooserControl> control;
    QRectF image;
    double g = 0.0;
};

} // namespace

TEST(TSBoundaryChooserControl, EdgesCornersAndTheMiddleDragAsOneStep)
{
    Boundary b;
    ASSERT_GT(b.g, 100.0);
    SignalLog<TSFullScreenControl, QWidget*> about(b.control.get(), &TSFullScreenControl::aboutToAdjust);
    SignalLog<TSFullScreenControl, QWidget*> adjusted(b.control.get(), &TSFullScreenControl::didAdjust);
    const QRectF r = b.control->boundaryRect();
    EXPECT_NEAR(r.left(), b.image.left() + 0.2 * b.g, 1e-3);

    // The top-left corner, dragged 10 px right and 20 down in two steps.
    b.drag(r.topLeft(), {r.topLeft() + QPointF(5, 10), r.topLeft() + QPointF(10, 20)});
    EXPECT_EQ(b.control->fDragMode, TSBoundaryChooserControl::kDragTopLeft);
    EXPECT_EQ(about.count(), 1u);
    EXPECT_EQ(adjusted.count(), 2u);
    EXPECT_NEAR(b.insets()[0], 0.2 + 10 / b.g, 1e-3);
    EXPECT_NEAR(b.insets()[1], 0.2 + 20 / b.g, 1e-3);
    EXPECT_NEAR(b.insets()[2], 0.2, 1e-6);
    EXPECT_NEAR(b.insets()[3], 0.2, 1e-6);

    // The middle carries the whole rectangle; its size stays.
    const QRectF before = b.control->boundaryRect();
    b.drag(before.center() + QPointF(0, 25), {before.center() + QPointF(-20, 25)});
    EXPECT_EQ(b.control->fDragMode, TSBoundaryChooserControl::kDragWhole);
    const QRectF after = b.control->boundaryRect();
    EXPECT_NEAR(after.left(), before.left() - 20, 1e-3);
    EXPECT_NEAR(after.width(), before.width(), 1e-3);

    // Far outside the rectangle: nothing, and the press goes on to the display.
    const std::vector<float> kept(b.insets(), b.insets() + 4);
    SignalLog<TSMediaWidget> empty(b.display.get(), &TSMediaWidget::emptyClickSignal);
    b.drag(QPointF(3, 3), {QPointF(3, 3)});
    EXPECT_EQ(std::vector<float>(b.insets(), b.insets() + 4), kept);
    EXPECT_EQ(empty.count(), 1u);
}

TEST(TSBoundaryChooserControl, EqualMarginsSnapAndShowARedGuideForThreeSeconds)
{
    Boundary b;
    // Left margin dragged to 5 px more than the right one: it takes the right one's value.
    const QRectF r = b.control->boundaryRect();
    const double rightInset = b.image.right() - r.right();
    const QPointF leftMiddle(r.left(), r.center().y());
    b.drag(leftMiddle, {QPointF(b.image.left() + rightInset + 5, leftMiddle.y())}, false);
    EXPECT_EQ(b.insets()[0], b.insets()[2]);
    EXPECT_TRUE(b.control->fGuidesShown);
    EXPECT_TRUE(b.control->fGuideTimer->isActive());
    EXPECT_EQ(b.control->fGuideTimer->interval(), 3000);
    EXPECT_TRUE(b.redShown());
    // Three seconds later the guide goes.
    testing::internal::CaptureStdout();
    b.control->fGuideTimer->stop();
    b.control->guideTimerFired();
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("timeout ", 0), 0u);
    EXPECT_FALSE(b.redShown());
    sendMouse(b.control.get(), QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);

    // Outside reach the edge follows the pointer: no snap, no guide.
    b.drag(QPointF(b.control->boundaryRect().left(), leftMiddle.y()),
           {QPointF(b.image.left() + rightInset + 20, leftMiddle.y())}, false);
    EXPECT_NEAR(b.insets()[0], (rightInset + 20) / b.g, 1e-3);
    EXPECT_FALSE(b.control->fGuidesShown);
    EXPECT_FALSE(b.redShown());
}

TEST(TSBoundaryChooserControl, EdgesSnapToTheImageAndTheMiddleToItsCentre)
{
    {
        // The top edge dragged within 7 px of the image's top: inset 0, a guide along it.
        Boundary b;
        const QRectF r = b.control->boundaryRect();
        b.drag(QPointF(r.center().x(), r.top()), {QPointF(r.center().x(), b.image.top() + 4)}, false);
        EXPECT_EQ(b.insets()[1], 0.0f);
        ASSERT_EQ(b.control->fGuides.size(), 2u);
        EXPECT_EQ(b.control->fGuides[0], b.image.topLeft());
        EXPECT_EQ(b.control->fGuides[1], b.image.topRight());
    }
    {
        // Moved so that its middle comes 4 px from the image's: centred exactly.
        Boundary b;
        b.insets()[0] = 0.1f;
        b.insets()[2] = 0.3f;
        const QRectF r = b.control->boundaryRect();
        const double off = b.image.center().x() - r.center().x() - 4;
        b.drag(r.center(), {r.center() + QPointF(off, 0)}, false);
        EXPECT_EQ(b.insets()[0], b.insets()[2]);
        EXPECT_NEAR(b.insets()[0], 0.2f, 1e-5);
        EXPECT_TRUE(b.control->fGuidesShown);
        EXPECT_TRUE(b.redShown());
        // The release hides the guides.
        sendMouse(b.control.get(), QEvent::MouseButtonRelease, r.center().toPoint(), Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(b.control->fGuidesShown);
    }
}

TEST(TSBoundaryChooserControl, WithoutAPictureEventsPassAndNothingIsWritten)
{
    Boundary b(false);
    SignalLog<TSFullScreenControl, QWidget*> adjusted(b.control.get(), &TSFullScreenControl::didAdjust);
    b.drag(QPointF(150, 150), {QPointF(160, 160)});
    EXPECT_EQ(adjusted.count(), 0u);
    EXPECT_EQ(b.insets()[0], 0.2f);
    EXPECT_TRUE(paintedBounds(paintedPixels(*b.control)).isEmpty());
}
