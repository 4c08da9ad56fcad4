/*
 * Drives a TSMediaWidget through its public calls, synthetic mouse and wheel events and direct
 * calls of its timer handlers, and checks layout, coordinate mapping, render passes and painted
 * pixels. A typical test builds a display, gives it filters and a photo, and waits in settle for
 * the background worker before it reads results. Checks placed before settle concern what must
 * change at once on the GUI thread. Tests about overlapping work hold the worker inside a gated
 * filter, so the order of events does not depend on timing. The pixel ratio is a global shared by
 * all widgets, so tests change it through a scope guard.
 */
#include "tsmediawidget.h"

#include "mediawidgettesting.h"
#include "screendevicepixelratio.h"
#include "tshistogramwidget.h"
#include "tshistogramwindow.h"

#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "utilities/sampleconvert.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Overrides the global pixel ratio for one scope. The initializer saves the old value before the
// constructor body overwrites it, and the destructor puts it back even when an ASSERT leaves the
// test early. Declare it before the widget it is meant for: locals are destroyed in reverse order,
// so the widget then lives entirely under the new ratio.
class ScopedPixelRatio
{
public:
    explicit ScopedPixelRatio(float ratio) : fOld(screenDevicePixelRatio) { screenDevicePixelRatio = ratio; }
    ~ScopedPixelRatio() { screenDevicePixelRatio = fOld; }

private:
    float fOld;
};

// The filter takes its target size from variables 0 and 1, in output pixels. The caller owns the
// result and passes the raw pointer on through listOf.
std::unique_ptr<ImageModExactSize> exactSize(float width, float height)
{
    auto size = std::make_unique<ImageModExactSize>();
    size->variableAt(0)->ensureFloat()->value = width;
    size->variableAt(1)->ensureFloat()->value = height;
    return size;
}

// Margins are fractions of the source size cut from each side, stored in variables 1 to 4 in the
// order left, right, top, bottom. For example, left = 0.25 on a photo 1000 wide removes 250
// columns and leaves 750.
std::unique_ptr<ImageModCrop> cropOf(float left, float right, float top, float bottom)
{
    auto crop = std::make_unique<ImageModCrop>();
    const float m[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i)
        crop->variableAt(1 + i)->ensureFloat()->value = m[i];
    return crop;
}

// A small photo shown at the output size the exact-size filter gives, so that large
// outputs cost nothing to render.
void showOutput(TSMediaWidget& widget, int width, int height)
{
    // The filter goes in before the photo, so the photo's first pass already has the requested
    // output size.
    auto size = exactSize(float(width), float(height));
    widget.setFilters(listOf({size.get()}), false);
    widget.setImage(flatPhoto(40, 30, 90, 90, 90), nullptr);
    // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(settle(widget));
}

void expectRect(const QRectF& rect, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(rect.x(), x);
    EXPECT_DOUBLE_EQ(rect.y(), y);
    EXPECT_DOUBLE_EQ(rect.width(), w);
    EXPECT_DOUBLE_EQ(rect.height(), h);
}

// Sends the event synchronously, so its effects can be checked as soon as this returns. A move
// reports no changed button and carries the held ones in buttons, as Qt does, which is how a drag
// differs from plain hovering. The position may lie far outside the widget.
void send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// The delta goes into the vertical angle delta, where 120 is one notch of an ordinary wheel; the
// pixel delta stays empty. Delivery is synchronous.
void wheel(QWidget& widget, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

// QImage::pixel converts from whatever format the image has to QRgb. Comparing with qRgb, whose
// alpha is 255, therefore also requires an opaque pixel.
QRgb pixelOf(const QImage& image, QPoint at)
{
    return image.pixel(at);
}

// ---- Layout and zoom ------------------------------------------------------------------

TEST(MediaDisplayLayout, FitsIntoTheWidgetWithoutEnlarging)
{
    // One output size and pixel ratio, with the logical rectangle and the zoom expected from the
    // fit.
    struct Case
    {
        int width, height;
        float ratio;
        double x, y, w, h;
        float zoom;
    };
    // In the first case the width limits: 980 / 4000 = 0.245, which leaves 10 pixels on either
    // side, and 3000 * 0.245 = 735 leaves (800 - 735) / 2 = 32.5 above. The second would fit
    // enlarged but stays at zoom 1, centred at (1000 - 200) / 2 = 400. The third gives the same
    // rectangle at twice the zoom, because zoom relates to physical pixels.
    const Case cases[] = {
        {4000, 3000, 1.0f, 10, 32.5, 980, 735, 0.245f},
        {200, 100, 1.0f, 400, 350, 200, 100, 1.0f},
        // At pixel ratio 2 the output counts as 2000 x 1500 logical pixels.
        {4000, 3000, 2.0f, 10, 32.5, 980, 735, 0.49f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.ratio);
        ScopedPixelRatio ratio(c.ratio);
        auto widget = quietDisplay(1000, 800);
        showOutput(*widget, c.width, c.height);
        expectRect(widget->imageRect(), c.x, c.y, c.w, c.h);
        EXPECT_FLOAT_EQ(widget->zoom(), c.zoom);
        EXPECT_TRUE(widget->fitMode());
    }
    // Zoom 1 shows one output pixel per physical pixel.
    ScopedPixelRatio ratio(2.0f);
    auto widget = quietDisplay(1000, 800);
    showOutput(*widget, 4000, 3000);
    widget->setZoom(1.0f, 500, 400);
    // 4000 output pixels at two physical pixels per logical one make 2000 logical pixels, and 3000
    // make 1500.
    EXPECT_DOUBLE_EQ(widget->imageRect().width(), 2000.0);
    EXPECT_DOUBLE_EQ(widget->imageRect().height(), 1500.0);
}

TEST(MediaDisplayLayout, ZoomHasAFloorAndWheelStepsMultiply)
{
    auto widget = quietDisplay(1000, 800);
    showOutput(*widget, 4000, 3000);
    // A tenth of the whole-widget fit min(800 / 3000, 1000 / 4000) = 0.25.
    widget->setZoom(0.001f, 500, 400);
    // The floor is 0.25 / 10. It is based on the full widget size, without the border that makes
    // the fit itself 0.245.
    EXPECT_FLOAT_EQ(widget->zoom(), 0.025f);
    EXPECT_FALSE(widget->fitMode());

    widget->setZoom(0.5f, 500, 400);
    wheel(*widget, QPoint(500, 400), 120);
    // A notch up multiplies by 1.084 and a notch down by 0.916. These are not reciprocal: their
    // product is about 0.993, so one step each way ends near 0.4965 and not at 0.5.
    EXPECT_FLOAT_EQ(widget->zoom(), 0.5f * 1.084f);
    wheel(*widget, QPoint(500, 400), -120);
    EXPECT_FLOAT_EQ(widget->zoom(), 0.5f * 1.084f * 0.916f);
    const QRectF before = widget->imageRect();
    wheel(*widget, QPoint(500, 400), 0);
    EXPECT_EQ(widget->imageRect(), before) << "a step that changes nothing does nothing";

    // Zooming without end stays a finite, exact rectangle.
    for (int i = 0; i < 600; ++i)
        wheel(*widget, QPoint(500, 400), 120);
    // The bound is 2 to the power of 24, up to which a float holds whole numbers exactly.
    // Unlimited, 600 steps of 1.084 would multiply the width by roughly 10 to the power of 21.
    EXPECT_LE(widget->imageRect().width(), 16777216.0);
    EXPECT_GT(widget->imageRect().width(), 1000.0);
    int x0, y0, x1, y1;
    // Even at this extreme zoom the visible part must come out ordered, not inverted by an
    // overflow.
    widget->visibleRect(x0, y0, x1, y1);
    EXPECT_LE(x0, x1);
    EXPECT_LE(y0, y1);
}

TEST(MediaDisplayLayout, DoubleClickZoomsToOnePixelAndBack)
{
    auto widget = quietDisplay(1000, 800);
    showOutput(*widget, 4000, 3000);
    widget->setZoom(0.5f, 500, 400);
    const QPoint at(600, 450);
    const QRectF before = widget->imageRect();
    // u and v are the clicked point as fractions of the image rectangle, which do not depend on
    // the zoom. If the 2000 pixel wide picture is centred, its left edge is at -500 and u = (600 +
    // 500) / 2000 = 0.55. The same fractions of the new rectangle must land on the pointer again.
    const double u = (at.x() - before.x()) / before.width();
    const double v = (at.y() - before.y()) / before.height();
    QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FLOAT_EQ(widget->zoom(), 1.0f);
    const QRectF after = widget->imageRect();
    EXPECT_NEAR(after.x() + u * after.width(), at.x(), 1.0) << "the clicked point stays under the pointer";
    EXPECT_NEAR(after.y() + v * after.height(), at.y(), 1.0);

    // At zoom 1 the same gesture goes back to the fit, so the rectangle is the one from the first
    // fit case above.
    QTest::mouseDClick(widget.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(widget->fitMode());
    expectRect(widget->imageRect(), 10, 32.5, 980, 735);
}

// In a 900 x 600 widget a third is 300 x 200. The left edge may therefore go no further right than
// 900 - 300 = 600, the right edge no further left than 300, and the bottom edge no higher than
// 200. The moves of 20000 pixels are far beyond what these limits allow.
TEST(MediaDisplayLayout, DraggingKeepsAThirdOfTheWidgetCovered)
{
    auto widget = quietDisplay(900, 600);
    showOutput(*widget, 4000, 3000);
    QSignalSpy clicks(widget.get(), &TSMediaWidget::emptyClickSignal);
    for (const float zoom : {0.0f, 1.0f}) {
        SCOPED_TRACE(zoom);
        widget->setZoom(zoom, 450, 300);
        QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 300));
        send(*widget, QEvent::MouseMove, QPoint(20000, 300), Qt::LeftButton);
        EXPECT_FALSE(widget->fitMode());
        EXPECT_LE(widget->imageRect().x(), 600.0);
        send(*widget, QEvent::MouseMove, QPoint(-20000, -20000), Qt::LeftButton);
        EXPECT_GE(widget->imageRect().x() + widget->imageRect().width(), 300.0);
        EXPECT_GE(widget->imageRect().y() + widget->imageRect().height(), 200.0);
        QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        EXPECT_TRUE(widget->fUpdateDisplayTimer->isActive()) << "the render waits for the pause";
    }
    // One signal for each of the two rounds, even though the pointer was dragged between press and
    // release.
    EXPECT_EQ(clicks.count(), 2);

    // A move without a button held is no drag.
    const QRectF before = widget->imageRect();
    send(*widget, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(widget->imageRect(), before);
}

TEST(MediaDisplayLayout, NothingToPlaceGivesAnEmptyRectangle)
{
    auto widget = quietDisplay(1000, 800);
    // Layout has to cope with a widget that has no medium yet.
    widget->updateLayout();
    EXPECT_TRUE(widget->imageRect().isEmpty()) << "no medium";
    widget->setZoom(2.0f, 10, 10);
    EXPECT_FLOAT_EQ(widget->zoom(), 1.0f) << "no output: the zoom is kept";

    showOutput(*widget, 4000, 3000);
    widget->setZoom(0.5f, 500, 400);
    widget->resize(15, 15);
    // Called by hand because Qt holds back resize events for a hidden widget, so resize alone need
    // not lay out again.
    widget->updateLayout();
    EXPECT_TRUE(widget->imageRect().isEmpty()) << "a widget under 20 pixels";
    // The zoom must survive the time without a rectangle, so that growing back gives 4000 * 0.5 =
    // 2000 again.
    EXPECT_FLOAT_EQ(widget->zoom(), 0.5f);
    widget->resize(1000, 800);
    widget->updateLayout();
    EXPECT_DOUBLE_EQ(widget->imageRect().width(), 2000.0);

    // An output under one logical pixel.
    ScopedPixelRatio ratio(4.0f);
    // At ratio 4 the single output pixel covers a quarter of a logical pixel, which counts as
    // nothing to show.
    auto tiny = quietDisplay(1000, 800);
    showOutput(*tiny, 1, 1);
    EXPECT_TRUE(tiny->imageRect().isEmpty());
    tiny->setZoom(0.001f, 10, 10);
    // The zoom floor is derived from a size, so this tiny output must not turn it into infinity or
    // NaN.
    EXPECT_TRUE(std::isfinite(tiny->zoom()));
}

// ---- Coordinates --------------------------------------------------------------------

TEST(MediaDisplayCoordinates, CropMarginsMapBothWays)
{
    auto widget = quietDisplay(1000, 800);
    auto crop = cropOf(0.25f, 0.0f, 0.0f, 0.0f);
    widget->setFilters(listOf({crop.get()}), false);
    widget->setImage(positionPhoto(1000, 10), nullptr);
    ASSERT_TRUE(settle(*widget));
    // A quarter of 1000 columns is cut away, which leaves 750; the height stays at 10.
    EXPECT_EQ(widget->outputSize(true, true, true), QSize(750, 10));
    int l, r, t, b;
    widget->cropMarginsInPixels(l, r, t, b);
    EXPECT_EQ(l, 250);
    EXPECT_EQ(r + t + b, 0);

    const QRectF rect = widget->imageRect();
    float ix = 0, iy = 0;
    // Image coordinates are those of the uncropped source, so the left edge of the shown picture
    // is column 250 and not 0. The return value says whether the point lies inside.
    EXPECT_TRUE(widget->widgetToImage(float(rect.x()), float(rect.y()), ix, iy));
    EXPECT_FLOAT_EQ(ix, 250.0f);
    EXPECT_FLOAT_EQ(iy, 0.0f);
    float wx = 0, wy = 0;
    EXPECT_TRUE(widget->imageToWidget(250.0f, 0.0f, wx, wy));
    EXPECT_FLOAT_EQ(wx, float(rect.x()));
    EXPECT_FLOAT_EQ(wy, float(rect.y()));
    EXPECT_FALSE(widget->widgetToImage(float(rect.x()) - 1.0f, float(rect.y()), ix, iy)) << "left of the image";
    EXPECT_FALSE(widget->imageToWidget(-100000.0f, 0.0f, wx, wy)) << "left of the widget";

    // What lies under a widget position is the rendered colour of that source pixel.
    const PixelSample sample = widget->pixelAtWidgetPos(int(rect.x()) + 100, int(rect.y()) + 5);
    ASSERT_TRUE(sample.valid);
    // The sample's position counts from the corner of the cropped output, while its colour comes
    // from the source. The 750 x 10 output is shown unscaled, so 100 pixels to the right is output
    // column 100 and source column 350, whose red value is 350 % 256 = 94.
    EXPECT_EQ(sample.x, 100);
    EXPECT_EQ(sample.y, 5);
    EXPECT_FLOAT_EQ(sample.r, float((250 + 100) % 256));
    EXPECT_FLOAT_EQ(sample.g, 5.0f);
    EXPECT_FLOAT_EQ(sample.a, 255.0f);
    EXPECT_FALSE(widget->pixelAtWidgetPos(0, 0).valid);

    // Closing the medium must make all three lookups fail, even at positions that worked a moment
    // ago.
    widget->closeMedia();
    EXPECT_FALSE(widget->widgetToImage(float(rect.x()), float(rect.y()), ix, iy));
    EXPECT_FALSE(widget->imageToWidget(250.0f, 0.0f, wx, wy));
    EXPECT_FALSE(widget->pixelAtWidgetPos(int(rect.x()) + 100, int(rect.y()) + 5).valid);
}

TEST(MediaDisplayCoordinates, SamplesBeforeAFilter)
{
    auto widget = quietDisplay(200, 150);
    ImageModExposure exposure(1.5f);
    widget->setFilters(listOf({&exposure}), false);
    auto* photo = new FloatImage(20, 10, 4);
    // Every fourth sample is alpha. Its value of 128 differs from both the colour and full
    // opacity, so a mix-up would show.
    for (std::size_t i = 0; i < photo->sampleCount(); ++i)
        photo->buffer[i] = (i % 4 == 3) ? 128.0f : 100.0f;
    widget->setImage(photo, nullptr);
    ASSERT_TRUE(settle(*widget));
    const QPoint centre(100, 75);

    const PixelSample shown = widget->pixelAtWidgetPos(centre.x(), centre.y());
    ASSERT_TRUE(shown.valid);
    EXPECT_FLOAT_EQ(shown.a, 128.0f) << "a four-channel image gives its own alpha";
    const PixelSample before = widget->sampleBeforeFilter(centre.x(), centre.y(), GrowArray<ImageMod*>());
    ASSERT_TRUE(before.valid);
    EXPECT_FLOAT_EQ(before.r, 100.0f) << "no filters: the unfiltered colour";
    // Unlike pixelAtWidgetPos, this reports full opacity even though the photo's alpha is 128.
    EXPECT_FLOAT_EQ(before.a, 255.0f);
    ImageModExposure same(1.5f);
    const PixelSample through = widget->sampleBeforeFilter(centre.x(), centre.y(), listOf({&same}));
    ASSERT_TRUE(through.valid);
    EXPECT_FLOAT_EQ(through.r, shown.r);
    // Without this, the comparison before it would also pass if neither sample had gone through
    // the exposure.
    EXPECT_NE(through.r, 100.0f);
    EXPECT_FALSE(widget->sampleBeforeFilter(0, 0, GrowArray<ImageMod*>()).valid);
}

TEST(MediaDisplayMedia, RotatingAStillTurnsItsPixelsAndSize)
{
    // Where two marked corners must land. Clockwise, source pixel (x, y) of the 400 x 300 photo
    // goes to (299 - y, x), so (399, 299) lands on (0, 399). Counter-clockwise it goes to (y, 399
    // - x).
    struct Case
    {
        bool clockwise;
        QPoint topLeftGoesTo;
        QPoint bottomRightGoesTo;
    };
    for (const Case c : {Case{true, {299, 0}, {0, 399}}, Case{false, {0, 399}, {299, 0}}}) {
        SCOPED_TRACE(c.clockwise);
        auto widget = quietDisplay(600, 500);
        FloatImage* photo = positionPhoto(400, 300);
        // One mark is in the red channel and the other in the blue, with different values, so
        // swapped corners or channels cannot pass unnoticed.
        photo->row(0)[0] = 250.0f;             // top left
        photo->row(299)[399 * 3 + 2] = 251.0f; // bottom right
        widget->setImage(photo, nullptr);
        ASSERT_TRUE(settle(*widget));
        const std::uint64_t generation = widget->mediaGeneration();
        widget->rotateImage90(c.clockwise);
        EXPECT_EQ(widget->mediaSize(), QSize(300, 400));
        EXPECT_NE(widget->mediaGeneration(), generation);
        // The pixels are read between lockImage and unlockImage, which keeps the worker out
        // meanwhile.
        FloatImage* turned = widget->lockImage();
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->width, 300);
        EXPECT_EQ(turned->height, 400);
        EXPECT_EQ(turned->row(c.topLeftGoesTo.y())[c.topLeftGoesTo.x() * 3], 250.0f);
        EXPECT_EQ(turned->row(c.bottomRightGoesTo.y())[c.bottomRightGoesTo.x() * 3 + 2], 251.0f);
        widget->unlockImage();
        EXPECT_EQ(widget->outputSize(true, true, true), QSize(300, 400));
    }
}

// ---- The render loop ------------------------------------------------------------------

TEST(MediaDisplayRender, RequestsDuringAPassMergeIntoOneMore)
{
    auto widget = displayShowing(200, 150, flatPhoto(20, 10, 50, 60, 70));
    WorkerSignals worker(*widget);

    auto gate = std::make_shared<PassGate>();
    GateFilter filter(gate);
    // The gate has to be closed before setFilters starts the pass, or the pass could run through
    // before the extra requests arrive.
    gate->close();
    worker.reset();
    widget->setFilters(listOf({&filter}), false);
    // Waits until the worker is inside the filter, so that the ten requests below really fall into
    // a running pass.
    ASSERT_TRUE(gate->waitEntered(1));
    for (int i = 0; i < 10; ++i)
        widget->requestRender(false, false);
    gate->release();
    ASSERT_TRUE(settle(*widget));
    // The blocked pass plus one for all ten requests together.
    EXPECT_EQ(gate->enteredCount(), 2);
    EXPECT_EQ(worker.passes, 2);
    EXPECT_EQ(gate->mostRunning, 1);
    EXPECT_EQ(gate->threads.size(), 1u) << "the further pass ran on the same worker";
}

TEST(MediaDisplayRender, AFullResolutionFilterForcesTheSharpPass)
{
    auto widget = displayShowing(400, 300, flatPhoto(300, 200, 50, 60, 70));
    WorkerSignals worker(*widget);
    auto gate = std::make_shared<PassGate>();
    GateFilter plain(gate);
    widget->setFilters(listOf({&plain}), true);
    ASSERT_TRUE(settle(*widget));
    EXPECT_FLOAT_EQ(widget->shownDivisor(), 1.4f);
    const QSize proxySize = widget->displayImage().size();
    worker.reset();

    GateFilter full(gate, /*fullResolution*/ true);
    full.enabled = false;
    widget->setFilters(listOf({&full}), true);
    // Read before settle: the divisor must follow from the filter list at once, not from a
    // finished pass.
    EXPECT_FLOAT_EQ(widget->previewDivisor(), 1.4f) << "a disabled filter asks for nothing";
    ASSERT_TRUE(settle(*widget));
    worker.reset();

    full.enabled = true;
    widget->setFilters(listOf({&full}), true);
    EXPECT_FLOAT_EQ(widget->previewDivisor(), 1.0f) << "switched at once";
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(worker.passes, 1);
    // The frame is already at full resolution, so no sharp pass may be asked for afterwards.
    EXPECT_EQ(worker.hiRes, 0);
    EXPECT_FLOAT_EQ(widget->shownDivisor(), 1.0f);
    EXPECT_EQ(widget->displayImage().size(), QSize(300, 200)) << "the geometry was made again, sharp";
    EXPECT_LT(proxySize.width(), 300);
}

TEST(MediaDisplayRender, TheSharpPassFollowsTheLastProxy)
{
    auto widget = displayShowing(400, 300, flatPhoto(300, 200, 50, 60, 70));
    WorkerSignals worker(*widget);
    ImageModExposure exposure(1.2f);
    worker.reset();

    widget->setFilters(listOf({&exposure}), true);
    ASSERT_TRUE(settle(*widget));
    EXPECT_TRUE(widget->fHiResRefreshTimer->isActive());
    // The second drag step, later: a new worker stops the timer, its frame starts it again.
    exposure.variableAt(0)->ensureFloat()->value = 1.3f;
    widget->setFilters(listOf({&exposure}), true);
    // Checked before settle, while the new proxy pass has not yet delivered its frame. A timer
    // left running could start a sharp pass in the middle of a drag.
    EXPECT_FALSE(widget->fHiResRefreshTimer->isActive());
    ASSERT_TRUE(settle(*widget));
    EXPECT_TRUE(widget->fHiResRefreshTimer->isActive());
    EXPECT_EQ(widget->fHiResRefreshTimer->interval(), widget->fHiResInterval);
    EXPECT_EQ(worker.passes, 2);
    EXPECT_EQ(worker.hiRes, 2);
    EXPECT_FLOAT_EQ(widget->shownDivisor(), 1.4f);

    // The timer's timeout.
    widget->fHiResRefreshTimer->stop();
    // Calling the handler directly avoids waiting for the interval; the timer is stopped first so
    // that it cannot fire a second time by itself.
    widget->hiResRefreshTimerFired();
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(worker.passes, 3);
    EXPECT_EQ(worker.hiRes, 2) << "the sharp pass asks for no further one";
    EXPECT_FALSE(widget->fHiResRefreshTimer->isActive());
    EXPECT_FLOAT_EQ(widget->shownDivisor(), 1.0f);
    EXPECT_EQ(widget->displayImage().size(), QSize(300, 200));
}

TEST(MediaDisplayRender, ZoomPanAndResizeOnlyLayOutAgain)
{
    auto widget = displayShowing(400, 300, flatPhoto(300, 200, 50, 60, 70));
    WorkerSignals worker(*widget);
    worker.reset();
    widget->setZoom(0.5f, 200, 150);
    wheel(*widget, QPoint(200, 150), 120);
    QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    send(*widget, QEvent::MouseMove, QPoint(220, 160), Qt::LeftButton);
    widget->resize(420, 320);
    // The resize event is sent explicitly, as a hidden widget would not get one from resize at
    // this point.
    QResizeEvent resize(QSize(420, 320), QSize(400, 300));
    QCoreApplication::sendEvent(widget.get(), &resize);
    QCoreApplication::processEvents();
    EXPECT_FALSE(widget->isRendering());
    EXPECT_EQ(worker.passes, 0);
    EXPECT_TRUE(widget->fUpdateDisplayTimer->isActive());
    widget->fUpdateDisplayTimer->stop();
    widget->updateDisplayTimerFired();
    ASSERT_TRUE(settle(*widget));
    // Zoom, wheel, drag and resize together cost a single pass once the pause is over.
    EXPECT_EQ(worker.passes, 1);
}

TEST(MediaDisplayRender, AnOutputSizeChangeLaysOutAgain)
{
    auto widget = displayShowing(400, 300, positionPhoto(300, 200));
    QSignalSpy laidOut(widget.get(), &TSMediaWidget::imageRepositionedSignal);
    ImageModExposure exposure(1.2f);
    widget->setFilters(listOf({&exposure}), false);
    EXPECT_EQ(laidOut.count(), 0) << "the same output size";
    auto crop = cropOf(0.5f, 0.0f, 0.0f, 0.0f);
    widget->setFilters(listOf({crop.get(), &exposure}), false);
    EXPECT_EQ(laidOut.count(), 1);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(widget->displayImage().size(), QSize(150, 200));

    // The crop moved to the other side, or straightened, at the same size.
    const QRgb leftHalf = widget->displayImage().pixel(10, 10);
    crop->variableAt(1)->ensureFloat()->value = 0.0f;
    crop->variableAt(2)->ensureFloat()->value = 0.5f;
    widget->setFilters(listOf({crop.get(), &exposure}), false);
    // The size is still 150 x 200, so no new layout is due, but the pixels must change: display
    // column 10 showed source column 160 and now shows source column 10. Comparing sizes alone
    // would miss this.
    EXPECT_EQ(laidOut.count(), 1);
    ASSERT_TRUE(settle(*widget));
    EXPECT_NE(widget->displayImage().pixel(10, 10), leftHalf);
    const QImage straight = widget->displayImage();
    crop->straightenVariable->ensureFloat()->value = 5.0f;
    widget->setFilters(listOf({crop.get(), &exposure}), false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_NE(widget->displayImage(), straight);

    // Without the geometry filters (the spot heal tool) the whole source shows.
    widget->setShowGeometryFilters(false);
    EXPECT_EQ(widget->outputSize(false, false, false), QSize(300, 200));
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(widget->displayImage().size(), QSize(300, 200));
}

TEST(MediaDisplayRender, TheAnalysisCopyKeepsOnePixel)
{
    auto widget = quietDisplay(400, 300);
    auto gate = std::make_shared<PassGate>();
    GateFilter analyses(gate, false, /*analysis*/ true);
    widget->setFilters(listOf({&analyses}), false);
    widget->setImage(flatPhoto(1000, 2, 50, 60, 70), nullptr);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(gate->analysisWidth, 200);
    // The width shrinks from 1000 to 200, a fifth. The height of 2 would become 0.4 and round to
    // nothing, so it is held at 1.
    EXPECT_EQ(gate->analysisHeight, 1);
}

TEST(MediaDisplayRender, SuspendedFiltersShowTheGeometry)
{
    auto widget = quietDisplay(200, 150);
    ImageModExposure exposure(1.5f);
    widget->setFilters(listOf({&exposure}), false);
    widget->setImage(flatPhoto(40, 30, 100, 100, 100), nullptr);
    ASSERT_TRUE(settle(*widget));
    EXPECT_NE(qRed(widget->displayImage().pixel(20, 15)), 100);
    widget->setFiltersSuspended(true);
    widget->requestRender(false, false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(qRed(widget->displayImage().pixel(20, 15)), 100);
}

// A quarter turn of a square photo keeps every size the same; the cached prefix of the
// stack must not bring the old orientation back.
TEST(MediaDisplayRender, TurningASquarePhotoDropsTheCache)
{
    ImageModExposure first(1.2f);
    ImageModExposure second(0.9f);
    auto render = [&](TSMediaWidget& widget) {
        widget.setFilters(listOf({&first, &second}), false);
        EXPECT_TRUE(settle(widget));
    };
    auto widget = quietDisplay(200, 200);
    widget->setImage(positionPhoto(64, 64), nullptr);
    render(*widget);
    second.variableAt(0)->ensureFloat()->value = 0.8f; // a change at the end stores the prefix
    render(*widget);
    widget->rotateImage90(true);
    render(*widget);

    // The reference is a widget that has not rendered the old orientation and so has no stale
    // prefix to reuse.
    auto fresh = quietDisplay(200, 200);
    FloatImage* turned = positionPhoto(64, 64);
    fresh->setImage(turned, nullptr);
    fresh->rotateImage90(true);
    render(*fresh);
    EXPECT_EQ(widget->displayImage(), fresh->displayImage());
}

TEST(MediaDisplayRender, GeometryPreviewOnlyWhenSomethingChanged)
{
    auto widget = displayShowing(400, 300, flatPhoto(300, 200, 50, 60, 70));
    FloatImage preview;
    EXPECT_TRUE(widget->renderGeometryPreview(&preview, 100, 100));
    EXPECT_EQ(preview.width, 100);
    // The scale is 100 / 300, and 200 / 3 is cut down to 66.
    EXPECT_EQ(preview.height, 66);
    // A marker value: if the next call wrote anything to the buffer, this would be gone.
    preview.buffer[0] = -7.0f;
    EXPECT_FALSE(widget->renderGeometryPreview(&preview, 100, 100));
    EXPECT_EQ(preview.buffer[0], -7.0f) << "left untouched";

    auto crop = cropOf(0.0f, 0.5f, 0.0f, 0.0f);
    widget->setFilters(listOf({crop.get()}), false);
    EXPECT_TRUE(widget->renderGeometryPreview(&preview, 100, 100)) << "another size";
    // The crop leaves 150 x 200, and fitting the height into 100 halves both sides.
    EXPECT_EQ(preview.width, 75);
    widget->invalidateGeometryPreview();
    EXPECT_TRUE(widget->renderGeometryPreview(&preview, 100, 100));
    EXPECT_FALSE(widget->renderGeometryPreview(&preview, 100, 100));
    auto otherHalf = cropOf(0.5f, 0.0f, 0.0f, 0.0f);
    widget->setFilters(listOf({otherHalf.get()}), false);
    EXPECT_TRUE(widget->renderGeometryPreview(&preview, 100, 100)) << "another crop of the same size";
    EXPECT_EQ(preview.width, 75);

    widget->closeMedia();
    EXPECT_TRUE(widget->renderGeometryPreview(&preview, 100, 100));
    // Half of 800 x 600 is 400 x 600, so the height limits the scale to a sixth and 400 / 6 is cut
    // down to 66. The crop applies to the default picture too.
    EXPECT_EQ(preview.width, 66) << "the default picture, 800 x 600, cropped to its left half";
    EXPECT_EQ(preview.height, 100);
}

TEST(MediaDisplayRender, ClosingWaitsForThePassAndShowsNothing)
{
    auto widget = quietDisplay(200, 150);
    auto gate = std::make_shared<PassGate>();
    GateFilter filter(gate);
    widget->setFilters(listOf({&filter}), false);
    gate->close();
    widget->setImage(flatPhoto(40, 30, 50, 60, 70), nullptr);
    ASSERT_TRUE(gate->waitEntered(1));
    // Let the pass go while the GUI thread waits in closeMedia.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    // closeMedia blocks until the pass ends, and the pass is stuck at the gate. The other thread
    // has to be running already to open it, or the test would hang here.
    widget->closeMedia();
    opener.join();
    widget->requestRender(false, false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_FALSE(widget->hasMedia());
    EXPECT_TRUE(widget->displayImage().isNull());
    EXPECT_TRUE(widget->grab().toImage().pixel(100, 75) == widget->grab().toImage().pixel(0, 0))
        << "nothing is drawn";
    // The request after closing must not have started another pass through the filter.
    EXPECT_EQ(gate->enteredCount(), 1);
}

TEST(MediaDisplayRender, TheHistogramIsComputedOnlyWhileShown)
{
    auto widget = displayShowing(400, 300, flatPhoto(300, 200, 50, 60, 70));
    TSHistogramWindow& window = *widget->fHistogramWindow;
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_TRUE(window.isHidden());
    EXPECT_FALSE(window.fHistogram->fHasData) << "hidden: no graph";

    widget->show();
    ASSERT_TRUE(settle(*widget));
    EXPECT_FALSE(window.fShown);
    // Clears a timer left active by earlier steps, so that it cannot satisfy the check after the
    // window is resized.
    widget->fUpdateDisplayTimer->stop();
    window.show();
    EXPECT_TRUE(window.fShown);
    widget->requestRender(false, false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_TRUE(window.fHistogram->fHasData);
    window.resize(320, 220);
    EXPECT_TRUE(widget->fUpdateDisplayTimer->isActive()) << "a new size renders the graph again";

    widget->clearDisplay();
    EXPECT_FALSE(window.fHistogram->fHasData);
    window.hide();
    EXPECT_FALSE(window.fShown);
}

// ---- What the user sees ---------------------------------------------------------------

TEST(MediaDisplayPixels, TheCentreShowsTheStacksValue)
{
    auto widget = quietDisplay(200, 150);
    ImageModExposure exposure(1.3f);
    widget->setFilters(listOf({&exposure}), false);
    widget->setImage(flatPhoto(40, 30, 100, 100, 100), nullptr);
    ASSERT_TRUE(settle(*widget));

    // The expected value comes from running an equal filter on a single pixel, without a render
    // context, and rounding it to a byte as for display.
    FloatImage expected(1, 1, 3);
    expected.buffer[0] = expected.buffer[1] = expected.buffer[2] = 100.0f;
    ImageModExposure reference(1.3f);
    reference.processFloat(expected, nullptr);
    const int value = saturateToByte(expected.buffer[0]);
    ASSERT_NE(value, 100);

    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(pixelOf(shot, QPoint(100, 75)), qRgb(value, value, value));
    // The 40 x 30 picture is centred at (80, 60), so this point is just inside its top left
    // corner, and (5, 5) below is well outside.
    EXPECT_EQ(pixelOf(shot, QPoint(81, 61)), qRgb(value, value, value));
    EXPECT_NE(pixelOf(shot, QPoint(5, 5)), qRgb(value, value, value)) << "the image lies inside its rectangle";
}

TEST(MediaDisplayPixels, AColourSpaceFilterConvertsForTheDisplay)
{
    // The expected colour is computed for an sRGB target, which holds only if the display uses
    // that profile.
    if (getDisplayIccProfile() != getSrgbIccProfile())
        GTEST_SKIP() << "the display has a profile of its own";
    auto widget = quietDisplay(200, 150);
    ImageModColorProfile adobe(kColorSpaceAdobeRgb);
    widget->setFilters(listOf({&adobe}), false);
    widget->setImage(flatPhoto(40, 30, 200, 120, 40), nullptr);
    ASSERT_TRUE(settle(*widget));

    const std::vector<uint8_t> from = getAdobeRgbIccProfile();
    const std::vector<uint8_t> to = getSrgbIccProfile();
    cmsHPROFILE source = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE target = cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    // The exact comparison below needs the same rendering intent and precision as the widget's own
    // conversion.
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(transform, nullptr);
    uint8_t rgb[3] = {200, 120, 40};
    cmsDoTransform(transform, rgb, rgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    // Makes sure the conversion really changes this colour; otherwise an unconverted picture would
    // pass as well.
    ASSERT_NE(rgb[1], 120);

    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(pixelOf(shot, QPoint(100, 75)), qRgb(rgb[0], rgb[1], rgb[2]));
    EXPECT_EQ(widget->pixelAtWidgetPos(100, 75).g, 120.0f) << "samples are taken before the conversion";

    // With no colour space chosen, the photo's values must reach the screen unchanged.
    ImageModColorProfile none(kColorSpaceNone);
    widget->setFilters(listOf({&none}), false);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(pixelOf(widget->grab().toImage(), QPoint(100, 75)), qRgb(200, 120, 40));
}

TEST(MediaDisplayPixels, TheDisplayRotationTurnsThePicture)
{
    auto widget = quietDisplay(300, 300);
    auto* photo = flatPhoto(200, 100, 200, 200, 200);
    widget->setImage(photo, nullptr);
    ASSERT_TRUE(settle(*widget));
    // Straight, a point above the picture shows the background; turned by 90 degrees
    // (filling its rectangle again) the picture reaches it.
    const QPoint above(150, 95);
    const QRgb background = widget->grab().toImage().pixel(above);
    EXPECT_NE(background, qRgb(200, 200, 200));
    widget->setDisplayRotation(90.0f);
    // No settle comes before this grab: the rotation has to take effect when painting, without
    // waiting for a pass. The unrotated picture starts at y = 100, 5 pixels below the probed
    // point.
    EXPECT_EQ(widget->grab().toImage().pixel(above), qRgb(200, 200, 200));
}

} // namespace
