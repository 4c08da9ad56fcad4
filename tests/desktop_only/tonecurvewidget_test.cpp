#include "tonecurvewidget.h"

#include "filters/engine/imagemodvariable.h"
#include "widgettesting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An editor and a log of its signals. Mode 0 at 250 x 250 has a 230-pixel plot from
// (10, 10), so the curve point (x, y) sits at (10 + 230x, 240 - 230y).
struct CurveFixture
{
    explicit CurveFixture(int mode = ToneCurveWidget::kModeTone, int width = 250, int height = 250)
        : editor(nullptr, mode), log(editor, &ToneCurveWidget::curveChanged)
    {
        editor.resize(width, height);
        QObject::connect(&editor, &ToneCurveWidget::rightClicked, [this](QWidget* sender) {
            log.events.push_back(sender == &editor ? "right" : "right from another");
        });
    }
    void hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &move);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(&editor, button, {}, at); }
    void dragTo(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &move);
    }
    void release(QPoint at) { QTest::mouseRelease(&editor, Qt::LeftButton, {}, at); }
    void key(Qt::Key key) { QTest::keyClick(&editor, key); }
    void wheel(QPoint delta)
    {
        QWheelEvent event(QPointF(125, 125), QPointF(125, 125), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&editor, &event);
        editor.scrollTimerFired();
    }
    void setCurve(const char* text, bool cyclic = false, float hueOffset = 180)
    {
        Curve curve(text);
        curve.cyclic = cyclic;
        curve.hueOffset = hueOffset;
        curve.smooth();
        editor.setCurve(curve);
    }
    CurvePoint point(int i) const { return editor.curve.points[i]; }
    void hoverAndEnter()
    {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&editor, &enter);
    }

    ToneCurveWidget editor;
    EditLog<ToneCurveWidget> log;
};

TEST(ToneCurveWidgetTest, AClickInsertsTheMidpointAndTheDragMovesItWithThePointer)
{
    for (QPoint click : {QPoint(60, 200), QPoint(200, 30), QPoint(125, 125)}) {
        SCOPED_TRACE(click.x());
        CurveFixture f;
        f.press(click);
        ASSERT_EQ(f.editor.curve.points.count, 3);
        EXPECT_FLOAT_EQ(f.point(1).x, 0.5f);
        EXPECT_FLOAT_EQ(f.point(1).y, 0.5f);
        EXPECT_EQ(f.editor.selectedPoint, 1);
        EXPECT_EQ(f.editor.pressedPoint, 1);
        EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
        // Drawn at (125, 125) in the selected point's red.
        const QImage image = paintedPixels(f.editor);
        const QRgb centre = image.pixel(125, 125);
        EXPECT_GT(qRed(centre), 200);
        EXPECT_LT(qGreen(centre), 30);

        f.dragTo(click + QPoint(23, -23));
        EXPECT_NEAR(f.point(1).x, 0.6f, 1e-5);
        EXPECT_NEAR(f.point(1).y, 0.6f, 1e-5);
        EXPECT_NEAR(f.editor.curve.lookup(0.6f), 0.6f, 0.02f);
        f.release(click + QPoint(23, -23));
        EXPECT_EQ(f.editor.pressedPoint, -1);
        EXPECT_EQ(f.log.take(), (Events{"change"}));
    }
}

TEST(ToneCurveWidgetTest, AnInnerPointDraggedFarOffThePlotIsDeletedAndTheDragEnds)
{
    struct Case
    {
        int dy;        // pixels up from (125, 125), where the point is grabbed
        int points;    // after the drag
        float y;       // of the middle point when it stays
    };
    // 0.81 up is 0.31 outside the plot; 0.79 up is 0.29 outside.
    const Case cases[] = {{187, 2, 0}, {182, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        CurveFixture f;
        f.press(QPoint(125, 125));
        f.dragTo(QPoint(125, 125 - c.dy));
        ASSERT_EQ(f.editor.curve.points.count, c.points);
        if (c.points == 3)
            EXPECT_FLOAT_EQ(f.point(1).y, c.y);
        else
            EXPECT_EQ(f.editor.pressedPoint, -1);
        f.dragTo(QPoint(125, 125)); // the pointer comes back; a deleted point stays deleted
        EXPECT_EQ(f.editor.curve.points.count, c.points);
    }
}

TEST(ToneCurveWidgetTest, EndPointsMoveAlongTheirEdgeButAreNeverDeleted)
{
    CurveFixture f;
    f.setCurve("0 0 0.5 0.5 1 1");
    f.hover(QPoint(11, 239)); // near the first point
    ASSERT_EQ(f.editor.selectedPoint, 0);
    f.press(QPoint(11, 239));
    f.dragTo(QPoint(-400, 900));
    EXPECT_EQ(f.editor.curve.points.count, 3);
    EXPECT_FLOAT_EQ(f.point(0).x, 0);
    EXPECT_FLOAT_EQ(f.point(0).y, 0);
    f.dragTo(QPoint(400, 125)); // along x, but not past its neighbour
    EXPECT_FLOAT_EQ(f.point(0).x, 0.5f);
    EXPECT_NEAR(f.point(0).y, 0.5f - 1.0f / 230, 1e-5); // grabbed a pixel off the point
    f.release(QPoint(400, 125));

    f.key(Qt::Key_Delete); // the selected point is the first one: it stays
    EXPECT_EQ(f.editor.curve.points.count, 3);
    f.hover(QPoint(240, 10));
    ASSERT_EQ(f.editor.selectedPoint, 2);
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.editor.curve.points.count, 3);

    f.setCurve("0 0 0.25 0.5 1 1");
    f.hover(QPoint(68, 125));
    ASSERT_EQ(f.editor.selectedPoint, 1);
    f.log.take();
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.editor.curve.points.count, 2);
    EXPECT_EQ(f.editor.selectedPoint, -1);
    EXPECT_EQ(f.log.take(), (Events{"change"}));
}

TEST(ToneCurveWidgetTest, AHueCurveTiesItsEnds)
{
    CurveFixture f(ToneCurveWidget::kModeHue, 420, 210); // a 400 x 178 plot
    f.setCurve("0 0.5 0.5 0.5 1 0.5", true);
    f.hover(QPoint(10, 99));
    ASSERT_EQ(f.editor.selectedPoint, 0);
    f.press(QPoint(10, 99));
    f.dragTo(QPoint(60, 99 - 89)); // up by half the plot, and to the right
    EXPECT_FLOAT_EQ(f.point(0).x, 0);
    EXPECT_NEAR(f.point(0).y, 1, 1e-5);
    EXPECT_NEAR(f.point(2).y, 1, 1e-5);
    EXPECT_FLOAT_EQ(f.point(2).x, 1);
    f.release(QPoint(60, 10));
}

TEST(ToneCurveWidgetTest, TheHueHandleSetsTheHueOffset)
{
    CurveFixture f(ToneCurveWidget::kModeHue, 420, 210);
    f.setCurve("0 0.5 1 0.5", true, 90);
    EXPECT_FLOAT_EQ(f.editor.hueHandlePosition, 0.5f);
    f.setCurve("0 0.5 1 0.5", true, 180);
    // The 30 x 18 handle is centred on the strip, which runs below the plot from y 188.
    ASSERT_EQ(f.editor.hueHandleRect, QRect(196, 185, 30, 18));
    f.press(QPoint(210, 193));
    EXPECT_TRUE(f.editor.draggingHueHandle);
    struct Step
    {
        int x;
        float hueOffset;
    };
    for (Step s : {Step{0, 360}, Step{420, 0}, Step{210, 180}, Step{110, 270}}) {
        f.dragTo(QPoint(s.x, 193));
        EXPECT_FLOAT_EQ(f.editor.curve.hueOffset, s.hueOffset) << s.x;
    }
    f.release(QPoint(110, 193));
    EXPECT_EQ(f.editor.curve.points.count, 2);
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "change", "change", "change"}));

    // Over the strip without a point, the wheel turns the hue.
    f.hover(QPoint(300, 193));
    f.wheel(QPoint(-120, 0));
    EXPECT_NEAR(f.editor.hueHandlePosition, -0.5f + 120 * 210e-6f * 2, 1e-6);
    EXPECT_EQ(f.log.take(), (Events{"change"}));
}

TEST(ToneCurveWidgetTest, GridAndHueHandleShowOnlyWhileHovered)
{
    CurveFixture f(ToneCurveWidget::kModeHue, 420, 210);
    f.setCurve("0 0.2 1 0.2", true);
    const QPoint grid(110, 60);   // the quarter line, above the curve
    const QPoint handle(201, 193); // the handle's white frame
    const QImage away = paintedPixels(f.editor);
    f.hoverAndEnter();
    const QImage over = paintedPixels(f.editor);
    EXPECT_EQ(qAlpha(away.pixel(grid)), 0);
    EXPECT_GT(qAlpha(over.pixel(grid)), 100);
    EXPECT_NE(over.pixel(handle), away.pixel(handle));
    EXPECT_GT(qGray(over.pixel(handle)), 200);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.editor, &leave);
    EXPECT_EQ(paintedPixels(f.editor), away);
}

TEST(ToneCurveWidgetTest, ARightClickOnlyAsksForTheMenu)
{
    CurveFixture f;
    f.setCurve("0 0 0.5 0.5 1 1");
    f.hover(QPoint(125, 125));
    ASSERT_EQ(f.editor.selectedPoint, 1);
    f.press(QPoint(125, 125), Qt::RightButton);
    EXPECT_EQ(f.log.take(), (Events{"start", "right"}));
    // The menu takes the release; moving on afterwards drags nothing.
    f.hover(QPoint(60, 60));
    EXPECT_EQ(f.editor.curve.points.count, 3);
    EXPECT_FLOAT_EQ(f.point(1).y, 0.5f);
    EXPECT_TRUE(f.log.take().empty());
}

TEST(ToneCurveWidgetTest, WheelNudgesKeepThePointBetweenItsNeighbours)
{
    CurveFixture f;
    f.setCurve("0 0 0.4 0.4 0.6 0.6 1 1");
    f.hover(QPoint(10 + 92, 240 - 92));
    ASSERT_EQ(f.editor.selectedPoint, 1);
    // s = 250 x 0.000001: a notch is 0.03.
    f.wheel(QPoint(0, 120));
    EXPECT_NEAR(f.point(1).y, 0.43f, 1e-6);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    f.wheel(QPoint(-120 * 20, 0)); // far to the right: stops at the next point
    EXPECT_FLOAT_EQ(f.point(1).x, 0.6f);
    f.wheel(QPoint(0, 120 * 40));
    EXPECT_FLOAT_EQ(f.point(1).y, 1);
    EXPECT_EQ(f.log.take(), (Events{"change", "change"}));
}

TEST(ToneCurveWidgetTest, SetCurveForgetsThePointsOfTheOldOne)
{
    CurveFixture f;
    f.press(QPoint(125, 125)); // inserts, presses and selects point 1
    Curve two("0 0 1 1");
    f.editor.setCurve(two);
    EXPECT_EQ(f.editor.pressedPoint, -1);
    EXPECT_EQ(f.editor.selectedPoint, -1);
    f.dragTo(QPoint(125, 30)); // a drag that outlived the curve moves nothing
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.editor.curve, two);

    Curve lone;
    lone.points.removeAt(1);
    f.editor.setCurve(lone);
    ASSERT_EQ(f.editor.curve.points.count, 2);
    EXPECT_FLOAT_EQ(f.point(1).x, 1);
    EXPECT_FLOAT_EQ(f.editor.curve.lookup(0.5f), 0.5f);
}

TEST(ToneCurveWidgetTest, WithoutAPlotInputChangesNothing)
{
    CurveFixture f(ToneCurveWidget::kModeTone, 20, 20);
    f.press(QPoint(10, 10));
    f.dragTo(QPoint(12, 8));
    EXPECT_EQ(f.editor.curve.points.count, 2);
    EXPECT_TRUE(f.log.take().empty());
    paintedPixels(f.editor);
}

} // namespace

namespace {

TEST(ToneCurveWidgetTest, AsATileControlItLoadsSizesStoresAndFollowsTheSetting)
{
    struct Case
    {
        int kind, mode;
    };
    for (Case c : {Case{16, 0}, Case{9, 1}, Case{10, 2}, Case{11, 3}}) {
        ImageModVariable variable("Curve");
        variable.setCurve(Curve(GrowString("0 0.5 1 0.5")));
        variable.controlStyle = c.kind;
        std::unique_ptr<ToneCurveWidget> editor(makeCurveControl(nullptr, variable));
        EXPECT_EQ(editor->mode, c.mode) << c.kind;
        EXPECT_TRUE(editor->isHidden());
        EXPECT_EQ(editor->curve, *variable.curve());
    }

    // The setting's own reference line replaces the editor's.
    ImageModVariable tone("Curve");
    tone.setCurve(Curve());
    tone.curveData()->hasReferenceLine = true;
    tone.curveData()->referenceLine = {CurvePoint{0, 0.25f}, CurvePoint{1, 0.75f}};
    std::unique_ptr<ToneCurveWidget> first(makeCurveControl(nullptr, tone));
    ASSERT_EQ(first->referencePoints.count, 2);
    EXPECT_FLOAT_EQ(first->referencePoints[0].y, 0.25f);

    // Shares of a display area 1000 wide holding a colour and a curve, and others.
    struct Size
    {
        int mode, share, width, height;
    };
    for (Size s : {Size{0, 616, 250, 250}, Size{0, 200, 200, 200}, Size{1, 616, 600, 300}, Size{3, 301, 301, 150}}) {
        ToneCurveWidget editor(nullptr, s.mode);
        sizeCurveControl(editor, s.share);
        EXPECT_EQ(editor.size(), QSize(s.width, s.height)) << s.mode << " " << s.share;
    }

    // An edit is stored; a copy pasted into another editor stores the same points.
    sizeCurveControl(*first, 250);
    QTest::mousePress(first.get(), Qt::LeftButton, {}, QPoint(60, 200));
    writeCurveControl(*first, tone);
    EXPECT_EQ(*tone.curve(), first->curve);
    const Curve copied = *tone.curve();
    ImageModVariable other("Other");
    other.setFloat(1, 0, 2, false, false);
    std::unique_ptr<ToneCurveWidget> second(makeCurveControl(nullptr, other));
    second->setCurve(copied);
    writeCurveControl(*second, other);
    ASSERT_NE(other.curve(), nullptr);
    EXPECT_EQ(*other.curve(), copied);

    // Following the setting: an unchanged curve leaves the editor alone.
    first->selectedPoint = 1;
    syncCurveControl(*first, tone);
    EXPECT_EQ(first->selectedPoint, 1);
    tone.setCurve(Curve(GrowString("0 0.1 1 0.9")));
    syncCurveControl(*first, tone);
    EXPECT_EQ(first->curve, *tone.curve());
    EXPECT_EQ(first->selectedPoint, -1);
}

} // namespace
