/*
 * Tests a slider with a text field, first by itself and then as the control of a variable. Mouse,
 * wheel and text input end in a value held within the limits that are switched on, and an edit is
 * logged as "start" before its first "change". An extendable range stays still during a drag and
 * recentres on the value at the release. The last tests build a slider from a variable, refresh it
 * from there and write its value back, which is where clamps, display range and non-finite values
 * meet.
 */
#include "tsslider.h"

#include "filters/engine/imagemodvariable.h"
#include "widgettesting.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// A slider over 0..100 whose track runs from 18 to width - 18.
struct SliderFixture
{
    explicit SliderFixture(int width = 200, int height = 48) : slider(nullptr), log(slider, &TSSlider::sliderChanged)
    {
        slider.setControlSize(width, height);
        slider.updateDisplay();
    }
    void press(int x) { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 30)); }
    void dragTo(int x)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
    }
    void release(int x) { QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, 30)); }
    void type(const QString& text)
    {
        slider.textField->setText(text);
        // Setting the text alone does not finish the edit, so the signal that makes the slider
        // read its field is raised by hand.
        QMetaObject::invokeMethod(slider.textField, "editingFinished");
    }
    void wheel(int notches)
    {
        // A delta of 120 is one wheel notch. Unlike a press, this changes no value until
        // scrollTimerFired runs, so tests can look at the state in between.
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(100, 30), QPointF(100, 30), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&slider, &event);
        }
    }

    TSSlider slider;
    EditLog<TSSlider> log;
};

TEST(TSSliderTest, APressSetsTheValueUnderThePointerAfterStartingTheEdit)
{
    struct Case
    {
        int x;
        float value;
    };
    // The track is 164 pixels from x = 19 (one pixel in from the track's left end).
    const Case cases[] = {{19, 0}, {183, 100}, {101, 50}, {2, 0}, {199, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SliderFixture f;
        f.press(c.x);
        EXPECT_FLOAT_EQ(f.slider.value, c.value);
        EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
        f.release(c.x);
    }
}

TEST(TSSliderTest, HandleStandsAtTheValueOnTheGroove)
{
    SliderFixture f;
    f.slider.setValue(50);
    // The handle's left edge runs from 11 to 175, so half of 100 lies at 11 + 82 = 93.
    EXPECT_EQ(f.slider.handlePosition, QPoint(93, 21));
    EXPECT_EQ(f.slider.tickPositions.count, 11);
    EXPECT_EQ(f.slider.tickPositions[0], QPoint(11, 21));
    EXPECT_EQ(f.slider.tickPositions[1], QPoint(175, 21));
    // The handle's knob is light where the groove under it is dark.
    const QRgb atHandle = paintedPixels(f.slider).pixel(100, 32);
    f.slider.setValue(0);
    const QRgb atGroove = paintedPixels(f.slider).pixel(100, 32);
    EXPECT_GT(qGray(atHandle), 180);
    EXPECT_LT(qGray(atGroove), 40);
    EXPECT_EQ(qAlpha(atGroove), 255);
}

TEST(TSSliderTest, AnExtendableRangeRecentresOnTheValueAndStopsAtItsLimit)
{
    // A track of 200 pixels, so x = 179 is 80 % of the way.
    SliderFixture f(236);
    f.slider.lowerLimitOn = true;
    f.slider.lowerLimit = 0;
    f.slider.extendable = true;
    f.slider.recenterRange();
    // Recentring on the initial value of 0 gives -50 to 50. The range may reach below the lower
    // limit of 0, because the limit holds the value and not the ends of the range.
    ASSERT_FLOAT_EQ(f.slider.minimum, -50);
    f.slider.minimum = 0;
    f.slider.maximum = 100;
    f.slider.updateDisplay();

    f.press(19);
    // This reads as 80 only because the range is still 0 to 100 while the button is down; moving
    // it earlier would shift the value under a resting pointer.
    f.dragTo(179);
    f.release(179);
    EXPECT_FLOAT_EQ(f.slider.value, 80);
    // The width of 100 is kept and centred on 80, which gives 30 to 130.
    EXPECT_FLOAT_EQ(f.slider.minimum, 30);
    EXPECT_FLOAT_EQ(f.slider.maximum, 130);
    // The ends of a movable range are not fixed numbers, so the labels show signs instead.
    EXPECT_EQ(f.slider.minimumLabel->text(), "-");
    EXPECT_EQ(f.slider.maximumLabel->text(), "+");
    EXPECT_EQ(f.log.take(), (Events{"start", "change", "change"}));

    // The left end of the track now stands for 30, where it stood for 0 before the release.
    f.press(0);
    EXPECT_FLOAT_EQ(f.slider.value, 30);
    f.release(0); // the window moves to -20..80
    f.press(0);
    EXPECT_FLOAT_EQ(f.slider.value, 0); // the lower limit holds
    f.release(0);
}

TEST(TSSliderTest, BothLimitsKeepTheValueInsideAndTheLabelsShowNumbers)
{
    SliderFixture f;
    f.slider.minimum = 0;
    f.slider.maximum = 1;
    f.slider.lowerLimitOn = f.slider.upperLimitOn = true;
    f.slider.lowerLimit = 0;
    f.slider.upperLimit = 1;
    f.slider.updateDisplay();
    f.type("7");
    // The limits also apply to typed numbers: 7 is cut to 1, and -3 below to 0.
    EXPECT_FLOAT_EQ(f.slider.value, 1);
    f.type("-3");
    EXPECT_FLOAT_EQ(f.slider.value, 0);
    EXPECT_EQ(f.slider.minimumLabel->text(), "0");
    EXPECT_EQ(f.slider.maximumLabel->text(), "1");
}

TEST(TSSliderTest, TextShowsAndTakesTheShownRange)
{
    SliderFixture f;
    f.slider.minimum = 0;
    f.slider.maximum = 1;
    f.slider.mapToShownRange = true;
    f.slider.shownMinimum = 0;
    f.slider.shownMaximum = 100;
    f.slider.displayKind = 1;
    // The field shows the value's share of its range applied to 0..100, so 0.5 reads 50; typing
    // goes the other way and 25 becomes 0.25.
    f.slider.setValue(0.5f);
    EXPECT_EQ(f.slider.textField->text(), "50");
    EXPECT_EQ(f.slider.maximumLabel->text(), "100");

    f.type("25");
    EXPECT_FLOAT_EQ(f.slider.value, 0.25f);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    f.type("abc");
    // Text that does not parse counts as 0 and is taken as a value, so the field is rewritten too.
    EXPECT_FLOAT_EQ(f.slider.value, 0);
    EXPECT_EQ(f.slider.textField->text(), "0");
}

TEST(TSSliderTest, NumbersIgnoreTheCommaLocale)
{
    // With a decimal comma in force, number routines that follow the locale would print "0,50" and
    // stop reading "0.75" at the dot. The whole process changes its locale here, so both results
    // are stored first and the locale is set back before they are checked.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    SliderFixture f;
    f.slider.minimum = 0;
    f.slider.maximum = 1;
    f.slider.setValue(0.5f);
    const QString shown = f.slider.textField->text();
    f.type("0.75");
    const float typed = f.slider.value;
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(shown, "0.50");
    EXPECT_FLOAT_EQ(typed, 0.75f);
}

TEST(TSSliderTest, AWheelBurstIsOneEditAndASecondLaterANewOne)
{
    SliderFixture f;
    f.slider.setValue(10);
    f.wheel(1);
    EXPECT_TRUE(f.slider.scrollTimer->isActive());
    EXPECT_EQ(f.slider.scrollTimer->interval(), 30);
    f.slider.scrollTimerFired();
    EXPECT_FLOAT_EQ(f.slider.value, 16); // a notch over 200 pixels moves 6 of 100
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
    EXPECT_TRUE(f.slider.scrollFinishTimer->isActive());
    EXPECT_EQ(f.slider.scrollFinishTimer->interval(), 1000);

    f.wheel(3); // quick notches gather until the next tick
    EXPECT_FLOAT_EQ(f.slider.value, 16);
    f.slider.scrollTimerFired();
    // Three gathered notches move 3 * 6 = 18 in one step, from 16 to 34.
    EXPECT_FLOAT_EQ(f.slider.value, 34);
    EXPECT_EQ(f.log.take(), (Events{"change"}));

    // Only this handler closes the wheel edit; without it the next notch would log a "change" but
    // no "start".
    f.slider.scrollFinishTimerFired();
    f.wheel(1);
    f.slider.scrollTimerFired();
    EXPECT_FLOAT_EQ(f.slider.value, 40);
    EXPECT_EQ(f.log.take(), (Events{"start", "change"}));
}

TEST(TSSliderTest, ZeroSpansKeepEverythingAtTheStart)
{
    // An empty range: the value stays, the handle stands at the track's start.
    SliderFixture f;
    f.slider.minimum = f.slider.maximum = 5;
    f.slider.extendable = true;
    f.press(150);
    f.release(150);
    EXPECT_FLOAT_EQ(f.slider.value, 5);
    EXPECT_EQ(f.slider.handlePosition.x(), 11);
    EXPECT_FLOAT_EQ(f.slider.minimum, 5);

    // No track: every press is the start; no width: the wheel moves nothing.
    SliderFixture narrow(36);
    // A width of 36 less 18 at either side leaves no track.
    narrow.press(30);
    EXPECT_FLOAT_EQ(narrow.slider.value, 0);
    narrow.release(30);
    narrow.slider.setControlSize(0, 48);
    narrow.slider.setValue(40);
    // The wheel step depends on the control's width, so a width of 0 must give no movement rather
    // than a division by zero.
    narrow.wheel(2);
    narrow.slider.scrollTimerFired();
    EXPECT_FLOAT_EQ(narrow.slider.value, 40);
}

TEST(TSSliderTest, TickCountDividesTheTrack)
{
    TSSlider slider(nullptr);
    slider.tickCount = 4;
    slider.setControlSize(200, 48);
    ASSERT_EQ(slider.tickPositions.count, 5);
    const int expected[5] = {11, 175, 52, 93, 134}; // the ends first, then 1/4, 1/2, 3/4
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slider.tickPositions[i].x(), expected[i]) << i;
}

} // namespace

TEST(TSSliderControlRow, OpensWithTheValueInTheMiddleUnlessClampedOrUnmovable)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float value;
        float minimum;
        float maximum;
        bool clampLow;
        bool clampHigh;
        float openMinimum;
        float openMaximum;
        float openValue;
    } cases[] = {
        {"no clamps", 80, 0, 100, false, false, 30, 130, 80},
        {"one clamp", 80, 0, 100, true, false, 30, 130, 80},
        {"both clamps", 80, 0, 100, true, true, 0, 100, 80},
        {"below the clamped lower limit", -5, 0, 100, true, true, 0, 100, 0},
        {"a range without width", 3, 5, 5, false, false, 5, 5, 3},
    };
    // Unless both clamps are on, the range opens centred: 80 with a width of 100 gives 30 to 130.
    // A range without width is left alone, so the value 3 stays outside 5..5 instead of dragging
    // the range to itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageModVariable variable("Amount");
        variable.setFloat(c.value, c.minimum, c.maximum, c.clampLow, c.clampHigh);
        TSSlider* slider = makeSliderControl(nullptr, variable);
        EXPECT_TRUE(slider->isHidden());
        EXPECT_FLOAT_EQ(slider->minimum, c.openMinimum);
        EXPECT_FLOAT_EQ(slider->maximum, c.openMaximum);
        EXPECT_FLOAT_EQ(slider->value, c.openValue);
        EXPECT_EQ(slider->extendable, !(c.clampLow && c.clampHigh));
        delete slider;
    }
    // A value that is no number leaves the range where it is, also when refreshed.
    ImageModVariable broken("Amount");
    // Centring on NaN would turn both ends into NaN and leave the slider without a usable range.
    broken.setFloat(nan, 0, 100, false, false);
    TSSlider* slider = makeSliderControl(nullptr, broken);
    EXPECT_FLOAT_EQ(slider->minimum, 0);
    EXPECT_FLOAT_EQ(slider->maximum, 100);
    broken.floatData()->value = 40;
    syncSliderControl(*slider, broken);
    EXPECT_FLOAT_EQ(slider->value, 40);
    EXPECT_FLOAT_EQ(slider->minimum, -10) << "a number again: recentred";
    broken.floatData()->value = std::numeric_limits<float>::infinity();
    syncSliderControl(*slider, broken);
    // Infinity is refused like NaN, so the range centred on 40 stays at -10 to 90.
    EXPECT_FLOAT_EQ(slider->minimum, -10);
    EXPECT_FLOAT_EQ(slider->maximum, 90);
    delete slider;
}

TEST(TSSliderControlRow, ShowsTheDisplayRangeAndWritesIntoAFloat)
{
    ImageModVariable variable("Amount");
    variable.setFloat(1, 0, 2, true, true).setDisplayRange(0, 100);
    variable.controlStyle = 1;
    variable.floatData()->tickDivisions = 4;
    TSSlider* slider = makeSliderControl(nullptr, variable);
    EXPECT_TRUE(slider->mapToShownRange);
    EXPECT_FLOAT_EQ(slider->shownMaximum, 100);
    EXPECT_EQ(slider->displayKind, 1);
    EXPECT_EQ(slider->tickCount, 4);
    // The value 1 is halfway through 0..2, which is 50 on the display range 0..100.
    EXPECT_EQ(slider->textField->text(), "50");

    slider->setValue(1.5f);
    ImageModVariable replaced("Amount");
    replaced.setChoice({GrowString("a")}, 0); // replaced by another kind meanwhile
    writeSliderControl(*slider, replaced);
    // The write has to turn a choice back into a float before it stores 1.5; the pointer is
    // checked because a variable of another kind may have no float data.
    ASSERT_NE(replaced.floatData(), nullptr);
    EXPECT_FLOAT_EQ(replaced.floatValue(), 1.5f);

    // Refreshing keeps the clamps.
    variable.floatData()->value = 7;
    syncSliderControl(*slider, variable);
    // The variable holds 7, but the clamp at the maximum of 2 still applies on a refresh.
    EXPECT_FLOAT_EQ(slider->value, 2);
    delete slider;
}
