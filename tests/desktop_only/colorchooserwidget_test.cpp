/*
 * Sends mouse, wheel and text input to the colour chooser at fixed pixels and checks the hue,
 * saturation, value and amount it derives, the signals it sends and the pixels it paints. The
 * fixture sizes the chooser before any input, because its active areas follow from its size, and
 * the log's take() returns the signals since the previous take. Steps within a test build on each
 * other's state. The final test covers the functions that make, size and read a chooser for a
 * filter setting.
 */
#include "colorchooserwidget.h"

#include "filters/engine/imagemodvariable.h"
#include "widgettesting.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct ChooserFixture
{
    ChooserFixture(int mode, int width, int height)
        : chooser(nullptr, mode), log(chooser, &ColorChooserWidget::colorChanged)
    {
        chooser.resizeControl(width, height);
    }
    void press(QPoint at) { QTest::mousePress(&chooser, Qt::LeftButton, {}, at); }
    void dragTo(QPoint at)
    {
        // A move has no button of its own; the left button in the held-buttons argument is what
        // makes it a drag. Sending it directly also allows positions outside the widget.
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chooser, &move);
    }
    void wheel(QPoint at, QPoint delta)
    {
        QWheelEvent event(at, chooser.mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chooser, &event);
        // Fires the timer's handler by hand, so the movement is applied at once and the test need
        // not wait.
        chooser.scrollTimerFired();
    }
    QStringList fields() const
    {
        return {chooser.redField->text(), chooser.greenField->text(), chooser.blueField->text()};
    }

    // Declared before the log, which is built from it and must be gone before it.
    ColorChooserWidget chooser;
    EditLog<ColorChooserWidget> log;
};

TEST(ColorChooserWidgetTest, SetColorTakesHueSaturationValueAndClampsEachComponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float r, g, b, a;
        // Hue is a fraction of a full turn, so blue is 240 / 360, and the amount is alpha / 255,
        // so 51 gives 0.2. NaN counts as 0: (-20, 300, NaN) becomes (0, 255, 0), pure green.
        float hue, saturation, value, amount;
        QStringList fields;
    };
    const Case cases[] = {
        {255, 0, 0, 255, 0, 1, 1, 1, {"255", "0", "0"}},
        {128, 128, 128, 255, 0, 0, 128.0f / 255, 1, {"128", "128", "128"}},
        {0, 0, 255, 51, 240.0f / 360, 1, 1, 0.2f, {"0", "0", "255"}},
        {-20, 300, nan, 400, 120.0f / 360, 1, 1, 1, {"0", "255", "0"}},
        {nan, nan, nan, -1, 0, 0, 0, 0, {"0", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.join(" ").toStdString());
        ChooserFixture f(ColorChooserWidget::kRectangleMode, 300, 130);
        f.chooser.setColor(c.r, c.g, c.b, c.a);
        EXPECT_NEAR(f.chooser.hue, c.hue, 1e-6);
        EXPECT_FLOAT_EQ(f.chooser.saturation, c.saturation);
        EXPECT_FLOAT_EQ(f.chooser.value, c.value);
        EXPECT_FLOAT_EQ(f.chooser.amount, c.amount);
        EXPECT_EQ(f.fields(), c.fields);
        // Setting a colour from the program is no edit and must stay silent.
        EXPECT_TRUE(f.log.take().empty());
    }

    // The wheel takes only the hue and the amount.
    ChooserFixture wheel(ColorChooserWidget::kWheelMode, 150, 150);
    // This colour has saturation 0.5 and value about 0.25, yet the wheel keeps both at 1.
    wheel.chooser.setColor(64, 32, 32, 255);
    EXPECT_FLOAT_EQ(wheel.chooser.saturation, 1);
    EXPECT_FLOAT_EQ(wheel.chooser.value, 1);
    // A wheel has no text fields, so the pointers must be tested before use in code shared by both
    // modes.
    EXPECT_EQ(wheel.chooser.redField, nullptr);
}

TEST(ColorChooserWidgetTest, NarrowRectanglesHideTheFieldsAndThenTheLabel)
{
    ColorChooserWidget probe(nullptr, ColorChooserWidget::kRectangleMode);
    // The label's width depends on the font, so the limits below are built from the measured
    // width.
    const int label = probe.rgbLabel->width();
    ASSERT_GT(label, 0);
    struct Case
    {
        int width;
        bool fields, label;
    };
    // The cases sit on both sides of each limit: the fields appear at 165, the label at 169 plus
    // its own width. With a label of 30 pixels, 198 hides it and 199 shows it.
    const Case cases[] = {{164, false, false},
                          {165, true, false},
                          {168 + label, true, false},
                          {169 + label, true, true},
                          {300, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ChooserFixture f(ColorChooserWidget::kRectangleMode, c.width, 130);
        EXPECT_EQ(f.chooser.redField->isVisibleTo(&f.chooser), c.fields);
        EXPECT_EQ(f.chooser.blueField->isVisibleTo(&f.chooser), c.fields);
        EXPECT_EQ(f.chooser.rgbLabel->isVisibleTo(&f.chooser), c.label);
        // The field is placed from the right edge even while hidden: at width 300 it starts at 253
        // and ends 11 pixels short of the edge.
        EXPECT_EQ(f.chooser.blueField->geometry(), QRect(c.width - 47, 7, 36, 18));
    }
}

TEST(ColorChooserWidgetTest, WheelTakesHueFromTheAngleAndAmountFromTheRadius)
{
    // A 136-pixel wheel centred at (75, 75): radius 68.
    ChooserFixture f(ColorChooserWidget::kWheelMode, 150, 150);
    // A margin of 7 on both sides leaves 150 - 14 = 136 pixels.
    ASSERT_EQ(f.chooser.hueRect, QRect(7, 7, 136, 136));

    f.press(QPoint(76, 75));
    // One pixel from the centre gives (1 / 68)^1.5, about 0.0018: the power makes the amount grow
    // slowly near the middle.
    EXPECT_NEAR(f.chooser.amount, std::pow(1.0f / 68, 1.5f), 1e-6);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));

    f.press(QPoint(41, 75)); // half the radius to the left
    EXPECT_NEAR(f.chooser.hue, 0.25f, 1e-6);
    EXPECT_NEAR(f.chooser.amount, std::pow(0.5f, 1.5f), 1e-6);
    f.press(QPoint(75, 300)); // below, far outside: full amount
    // Straight down is where the angle changes sign, so the hue may come out as 0.5 or -0.5, which
    // are the same half turn.
    EXPECT_NEAR(std::fabs(f.chooser.hue), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(f.chooser.amount, 1);
    EXPECT_EQ(f.chooser.marker, QPoint(75, 143));

    // Dragged in from outside, the centre dot is no colour at all.
    f.press(QPoint(120, 75));
    // This point is about 4.2 pixels from the centre, and reaching it from outside sets the value
    // to 0 along with the amount.
    f.dragTo(QPoint(78, 78));
    EXPECT_EQ(f.chooser.amount, 0);
    EXPECT_EQ(f.chooser.value, 0);
    // A drag that began inside the dot only comes near it.
    f.press(QPoint(76, 75));
    f.dragTo(QPoint(77, 75));
    EXPECT_GT(f.chooser.amount, 0);
    // A press adds a start and a change, a drag step just a change, so the two drags show as a
    // change without a start.
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "start", "change", "start", "change", "change", "start",
                                    "change", "change"}));
}

TEST(ColorChooserWidgetTest, RectangleDragsStayWithTheAreaTheyBeganIn)
{
    // 300 x 130: saturation-value rectangle (7, 28) 286 x 78, hue strip (7, 109) 286 x 14.
    ChooserFixture f(ColorChooserWidget::kRectangleMode, 300, 130);
    f.chooser.setColor(255, 0, 0, 255);
    ASSERT_EQ(f.chooser.saturationValueRect, QRect(7, 28, 286, 78));
    ASSERT_EQ(f.chooser.hueRect, QRect(7, 109, 286, 14));

    f.press(QPoint(20, 12)); // on the swatch: nothing yet to act on
    // The start is sent on the press itself, even where no area is hit.
    EXPECT_EQ(f.log.take(), (Events{"start"}));
    EXPECT_FLOAT_EQ(f.chooser.hue, 0);

    f.press(QPoint(7 + 95, 115)); // a third along the strip
    // The strip's last pixel is 285 from its first, so dividing by 285 lets the hue reach exactly
    // 1.
    EXPECT_FLOAT_EQ(f.chooser.hue, 95.0f / 285);
    f.dragTo(QPoint(400, 50)); // over the rectangle and beyond: still the hue
    EXPECT_FLOAT_EQ(f.chooser.hue, 1);
    EXPECT_FLOAT_EQ(f.chooser.saturation, 1);
    EXPECT_FLOAT_EQ(f.chooser.value, 1);
    f.press(QPoint(3, 12)); // outside both: the strip again
    EXPECT_FLOAT_EQ(f.chooser.hue, 0);
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "change", "start", "change"}));

    // Value falls from left to right and saturation grows downwards: 143 / 286 and 39 / 78 both
    // give one half.
    f.press(QPoint(7 + 143, 28 + 39));
    EXPECT_FLOAT_EQ(f.chooser.saturation, 0.5f);
    EXPECT_FLOAT_EQ(f.chooser.value, 0.5f);
    // The fields cut off fractions: 0.5 x 255 = 127.5 shows as 127, and 0.25 x 255 = 63.75 as 63.
    EXPECT_EQ(f.fields(), (QStringList{"127", "63", "63"}));
    // Left of the rectangle means full value, below it full saturation.
    f.dragTo(QPoint(-50, 500)); // clamped to the rectangle's edges
    EXPECT_FLOAT_EQ(f.chooser.saturation, 1);
    EXPECT_FLOAT_EQ(f.chooser.value, 1);
    EXPECT_FLOAT_EQ(f.chooser.hue, 0);
}

TEST(ColorChooserWidgetTest, TypedFieldsAreClampedAndSignalTheChangeOnly)
{
    ChooserFixture f(ColorChooserWidget::kRectangleMode, 300, 130);
    f.chooser.setColor(0, 0, 0, 128);
    f.chooser.redField->setText("300");
    f.chooser.greenField->setText("-5");
    f.chooser.blueField->setText("abc");
    // Called by hand because QLineEdit::setText does not send textEdited. "300" is held to 255,
    // while "-5" and "abc" count as 0.
    f.chooser.textEdited();
    EXPECT_FLOAT_EQ(f.chooser.hue, 0);
    EXPECT_FLOAT_EQ(f.chooser.saturation, 1);
    EXPECT_FLOAT_EQ(f.chooser.value, 1);
    // The fields carry no alpha, so the amount stays at 128 / 255 and comes back as 128 below.
    EXPECT_FLOAT_EQ(f.chooser.amount, 128.0f / 255);
    EXPECT_EQ(f.fields(), (QStringList{"255", "0", "0"}));
    EXPECT_EQ(f.log.take(), (Events{"change"}));
    const ColorRGBA chosen = f.chooser.chosenColor();
    EXPECT_FLOAT_EQ(chosen.r, 255);
    EXPECT_FLOAT_EQ(chosen.g, 0);
    EXPECT_FLOAT_EQ(chosen.a, 128);
}

TEST(ColorChooserWidgetTest, WheelStepsNudgeTheColourAsOneEdit)
{
    ChooserFixture f(ColorChooserWidget::kRectangleMode, 300, 130);
    f.chooser.setColor(255, 0, 0, 255);
    // Over the strip k = 0.3 / 2860: five notches up move the hue by 600 k.
    f.wheel(QPoint(100, 115), QPoint(0, 600));
    // This comes to 180 / 2860, about 0.063; the divisor is ten times the strip's width of 286.
    EXPECT_NEAR(f.chooser.hue, 600 * 0.3f / 2860, 1e-6);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    // Over the rectangle the vertical wheel takes saturation away.
    f.wheel(QPoint(100, 50), QPoint(0, 1200));
    // The divisor is ten times the height of 78, so saturation drops by about 0.46 to 0.54.
    EXPECT_NEAR(f.chooser.saturation, 1 - 1200 * 0.3f / 780, 1e-6);
    // No second start: this tick still belongs to the edit the first one began.
    EXPECT_EQ(f.log.take(), (Events{"change"}));
    f.chooser.scrollFinishTimerFired();

    // The wheel's marker moves with the wheel; each tick is one change.
    ChooserFixture wheel(ColorChooserWidget::kWheelMode, 150, 150);
    wheel.chooser.setColor(255, 0, 0, 255); // the top of the rim
    wheel.wheel(QPoint(75, 75), QPoint(0, -400));
    // The marker moves 20 pixels from the rim towards the centre, from radius 68 to 48, which
    // gives an amount of about 0.59.
    EXPECT_NEAR(wheel.chooser.amount, std::pow(48.0f / 68, 1.5f), 1e-5);
    EXPECT_EQ(wheel.log.take(), (Events{"start", "change"}));
}

TEST(ColorChooserWidgetTest, ZeroSizedAreasIgnoreInput)
{
    for (int mode : {ColorChooserWidget::kRectangleMode, ColorChooserWidget::kWheelMode}) {
        SCOPED_TRACE(mode);
        // The margins of 7 need 14 pixels, so at 12 no area is left, and a position divided by
        // such a size would spoil the colour.
        ChooserFixture f(mode, 12, 12);
        f.chooser.setColor(0, 0, 255, 255);
        f.press(QPoint(6, 6));
        f.dragTo(QPoint(7, 7));
        f.wheel(QPoint(6, 6), QPoint(120, 120));
        EXPECT_NEAR(f.chooser.hue, 240.0f / 360, 1e-6);
        EXPECT_FLOAT_EQ(f.chooser.amount, 1);
        paintedPixels(f.chooser); // paints nothing it has no room for
    }
}

TEST(ColorChooserWidgetTest, PaintsTheWheelAndTheRectangleAroundTheCurrentColour)
{
    ChooserFixture wheel(ColorChooserWidget::kWheelMode, 150, 150);
    // An amount of 0 keeps the marker away from the rim, where the pixels are sampled.
    wheel.chooser.setColor(255, 0, 0, 0); // the marker in the middle
    const QImage disc = paintedPixels(wheel.chooser);
    EXPECT_EQ(disc.pixel(75, 8), qRgb(255, 0, 0)) << "red on top";
    const QRgb bottom = disc.pixel(75, 142); // cyan, up to the rounding of hue 180
    EXPECT_EQ(qRed(bottom), 0);
    EXPECT_GE(qGreen(bottom), 254);
    EXPECT_EQ(qBlue(bottom), 255);
    const QRgb left = disc.pixel(8, 75); // hue 90 on the left
    EXPECT_EQ(qGreen(left), 255);
    // Hue 90 lies halfway between yellow and green, so red is at half strength.
    EXPECT_NEAR(qRed(left), 127, 2);
    EXPECT_EQ(qAlpha(disc.pixel(3, 3)), 0);

    ChooserFixture square(ColorChooserWidget::kRectangleMode, 300, 130);
    square.chooser.setColor(0, 0, 255, 255);
    const QImage image = paintedPixels(square.chooser);
    EXPECT_EQ(image.pixel(20, 15), qRgb(0, 0, 255)) << "the swatch";
    EXPECT_EQ(image.pixel(7, 28), qRgb(255, 255, 255)) << "no saturation, full value";
    EXPECT_EQ(image.pixel(292, 80), qRgb(0, 0, 0)) << "no value on the right";
    // Pixel 100 is 93 / 285 along the strip, a hue of about 117 degrees, where green is still at
    // full strength.
    EXPECT_EQ(qGreen(image.pixel(100, 115)), 255) << "green a third along the strip";
    EXPECT_EQ(qAlpha(image.pixel(0, 60)), 0) << "the panel's transparent rim";
}

} // namespace

namespace {

TEST(ColorChooserWidgetTest, AsATileControlItLoadsSizesAndStoresTheSetting)
{
    ImageModVariable colour("Color");
    colour.setColorValue(0, 0, 255, 51);
    // Without a parent widget nothing else deletes the control, so the test owns it.
    std::unique_ptr<ColorChooserWidget> chooser(makeColorControl(nullptr, colour));
    EXPECT_EQ(chooser->mode, ColorChooserWidget::kRectangleMode);
    EXPECT_TRUE(chooser->isHidden());
    EXPECT_NEAR(chooser->hue, 240.0f / 360, 1e-6);
    EXPECT_FLOAT_EQ(chooser->amount, 0.2f);

    // A display area 1000 wide with a colour and a curve: the colour's share is 458.
    struct Size
    {
        int share, width, height;
    };
    // A share above 300 is cut to 300, a smaller one is used as it is, and a negative one becomes
    // 0. The height stays 130.
    for (Size s : {Size{458, 300, 130}, Size{120, 120, 130}, Size{-8, 0, 130}}) {
        sizeColorControl(*chooser, s.share);
        EXPECT_EQ(chooser->size(), QSize(s.width, s.height)) << s.share;
    }
    // The loop ended at width 0, where a press would find no area to act on.
    sizeColorControl(*chooser, 300);

    // An edit stores hsvToRgb of the chooser's hue, saturation and value, and alpha x 255.
    QTest::mousePress(chooser.get(), Qt::LeftButton, {}, QPoint(7 + 143, 28 + 39));
    float expected[3];
    hsvToRgb(expected, chooser->hue * 360, chooser->saturation, chooser->value);
    // Writing must turn the setting back into a colour; if it relied on the old kind, colorData()
    // would be null below.
    colour.setFloat(1, 0, 2, false, false); // replaced meanwhile by another kind
    writeColorControl(*chooser, colour);
    ASSERT_NE(colour.colorData(), nullptr);
    EXPECT_EQ(colour.colorValue().r, expected[0]);
    EXPECT_EQ(colour.colorValue().g, expected[1]);
    EXPECT_EQ(colour.colorValue().b, expected[2]);
    EXPECT_FLOAT_EQ(colour.colorValue().a, 51);

    ImageModVariable hue("Hue");
    hue.setColorValue(255, 0, 0, 255);
    hue.controlStyle = 6;
    std::unique_ptr<ColorChooserWidget> wheel(makeColorControl(nullptr, hue));
    EXPECT_EQ(wheel->mode, ColorChooserWidget::kWheelMode);
    // The wheel stays square: a share of 120 lowers its height too, unlike the rectangle's.
    for (Size s : {Size{458, 150, 150}, Size{120, 120, 120}}) {
        sizeColorControl(*wheel, s.share);
        EXPECT_EQ(wheel->size(), QSize(s.width, s.height)) << s.share;
    }
}

} // namespace
