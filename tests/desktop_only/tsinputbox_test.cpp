/*
 * Checks the number box: text typed into its field is cut to the precision given by scale, stored
 * in value and written back as text. An edit in the field is announced as a start and then a
 * change, while setting a value without signals and the control row functions stay silent. Those
 * functions build a box from a variable, write the box's value to the variable and bring a changed
 * variable back into the box.
 */
#include "tsinputbox.h"

#include "filters/engine/imagemodvariable.h"
#include "widgettesting.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(TSInputBoxTest, TypedNumbersAreTruncatedToTheScaleAndNotClamped)
{
    struct Case
    {
        float scale;
        const char* typed;
        float stored;
        const char* shown;
    };
    // The number is multiplied by the scale, cut towards zero and divided again: 0.12345 x 1000 =
    // 123.45 becomes 123 and then 0.123. Text that is no number counts as 0.
    const Case cases[] = {
        {1, "12.9", 12, "12"},         // whole numbers
        {1, "-12.9", -12, "-12"},      // towards zero
        {1000, "0.12345", 0.123f, "0.123"},
        {1000, "-0.0019", -0.001f, "-0.001"},
        {1, "500", 500, "500"},        // beyond the range of -100..100
        {1000, "abc", 0, "0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget panel;
        TSInputBox box(&panel);
        box.scale = c.scale;
        // Kind 3 shows whole numbers and kind 4 three decimals, so it has to go with the scale.
        box.displayKind = c.scale == 1 ? 3 : 4;
        EditLog<TSInputBox> log(box, &TSInputBox::sliderChanged);
        box.textField->setText(c.typed);
        // QLineEdit does not emit this signal when code sets its text, so it is raised by hand.
        QMetaObject::invokeMethod(box.textField, "editingFinished");
        EXPECT_FLOAT_EQ(box.value, c.stored);
        EXPECT_EQ(box.textField->text(), c.shown);
        EXPECT_EQ(log.take(), (Events{"start", "change"}));
    }
}

TEST(TSInputBoxTest, SettingWithoutSignalsOnlyShowsTheValue)
{
    QWidget panel;
    TSInputBox box(&panel);
    EditLog<TSInputBox> log(box, &TSInputBox::sliderChanged);
    box.setValue(7.75f, false);
    EXPECT_FLOAT_EQ(box.value, 7);
    EXPECT_EQ(box.textField->text(), "7");
    EXPECT_TRUE(log.events.empty());
}

TEST(TSInputBoxTest, FieldIsCentredAndNarrowerThanTheBox)
{
    // As the control builder lays it out: 48 high, then the field width.
    QWidget panel;
    TSInputBox box(&panel);
    box.resize(200, 48);
    box.setFieldWidth(200);
    EXPECT_EQ(box.background->size(), QSize(200, 48));
    // A margin of 14 stays on each side: 200 - 28 = 172 wide, and (48 - 20) / 2 = 14 from the top.
    EXPECT_EQ(box.textField->size(), QSize(172, 20));
    EXPECT_EQ(box.textField->pos(), QPoint(14, 14));
}

TEST(TSInputBoxTest, ControlRowShowsWholeNumbersOrThreeDecimals)
{
    struct Case
    {
        int kind;
        float value;
        const char* shown;
        float stored;
    } cases[] = {
        {4, 0.12345f, "0.123", 0.123f},
        {3, 41.9f, "41", 41.0f},
    };
    for (const Case& c : cases) {
        ImageModVariable variable("Width");
        variable.setFloat(c.value, -1000, 1000, true, true);
        variable.controlStyle = c.kind;
        TSInputBox* box = makeInputBoxControl(nullptr, variable);
        EditLog<TSInputBox> log(*box, &TSInputBox::sliderChanged);
        EXPECT_TRUE(box->isHidden());
        EXPECT_EQ(box->textField->text(), c.shown);
        EXPECT_FLOAT_EQ(box->minimum, -1000);
        writeInputBoxControl(*box, variable);
        // The variable started at 0.12345 and gets 0.123 back, since building the box has already
        // cut the value.
        EXPECT_FLOAT_EQ(variable.floatValue(), c.stored);
        variable.floatData()->value = 12;
        syncInputBoxControl(*box, variable);
        EXPECT_FLOAT_EQ(box->value, 12);
        EXPECT_TRUE(log.events.empty()) << "set up and refreshed without signals";
        // Made without a parent, so nothing else would delete it.
        delete box;
    }
}

} // namespace
