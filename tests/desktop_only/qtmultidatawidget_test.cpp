/*
 * Builds small forms from MultiData rows, then checks pixel positions and the values that
 * simulated clicks and keys write back. The rows are local variables of each test and the form
 * works on pointers to them, so they are declared before the form and outlive it. An edit goes
 * into its row first and dataEdited follows with that row's pointer. formOf() shows every form at
 * one fixed width, which lets the tests state exact coordinates; they reach the widgets through
 * the form's rows, in the order given.
 */
#include "qtmultidatawidget.h"

#include "widgettesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kFormWidth = 300;

// The form inside a window, as the choice dialog holds it, at the test's width.
struct Form
{
    // The window is the form's Qt parent and deletes it, so form below is a plain pointer valid as
    // long as the window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    qtMultiDataWidget* form = nullptr;

    qtMultiDataWidget* operator->() const { return form; }
    qtMultiDataWidget* get() const { return form; }
};

Form formOf(std::vector<MultiData*> rows)
{
    Form f;
    f.form = new qtMultiDataWidget(f.window.get(), std::move(rows));
    f.form->resize(kFormWidth, 400);
    f.window->resize(kFormWidth + 20, 500);
    // isVisible() is true only when the parents are shown too, which the collapsing test relies
    // on.
    f.window->show();
    return f;
}

MultiData buttonRow(const char* label)
{
    MultiData row(label);
    // An empty action is enough to make a button row, as these rows are never pressed.
    row.setButtonAction({});
    return row;
}

MultiData integerRow(const char* label, int value)
{
    MultiData row(label);
    row.value = MultiDataInteger{value, 0, 100};
    return row;
}

TEST(qtMultiDataWidget, ButtonRowsAreCentredAndKeptApartFromOtherRows)
{
    MultiData only = buttonRow("Add Images...");
    auto one = formOf({&only});
    const QWidget* button = one->rows[0].widgets[0];
    EXPECT_EQ(one->minimumHeight(), 45);
    EXPECT_EQ(button->y(), 0);
    EXPECT_EQ(button->height(), 30);
    EXPECT_GE(button->width(), 100);
    // With equal margins x * 2 + width is the form's width; an odd remainder costs one pixel: a
    // button 101 wide sits at 99, and 198 + 101 is 299.
    EXPECT_LE(std::abs(button->x() * 2 + button->width() - kFormWidth), 1);
    // The right edge plus 10, but at least 200. A button 100 wide at x 100 has its right edge at
    // 199 and gives 209.
    EXPECT_EQ(one->minimumWidth(), std::max(200, button->geometry().right() + 10));

    MultiData choice("Order Of Images");
    choice.setChoices({"By Name", "By Date"});
    MultiData first = buttonRow("Add Images...");
    MultiData second = buttonRow("Remove");
    auto mixed = formOf({&choice, &first, &second});
    // The box ends at 24 + 26 = 50, and 5 more bring the next row to 55. A button after another
    // kind of row gets 10 extra, one after a button none.
    EXPECT_EQ(mixed->rows[0].widgets[0]->geometry(), QRect(10, 24, kFormWidth - 20, 26));
    EXPECT_EQ(mixed->rows[1].widgets[0]->y(), 55 + 10); // after a choice row
    EXPECT_EQ(mixed->rows[2].widgets[0]->y(), 65 + 45); // after a button row
    EXPECT_EQ(mixed->minimumHeight(), 65 + 45 + 45);
    EXPECT_EQ(mixed->minimumWidth(), kFormWidth - 1); // the choice box's right edge + 10
}

TEST(qtMultiDataWidget, HiddenRowsMakeNothingAndNullRowsAreSkipped)
{
    MultiData shortCaption = integerRow("Size", 5);
    MultiData hidden = integerRow("A caption far longer than any other in the form", 1);
    hidden.hidden = true;
    auto form = formOf({&shortCaption, nullptr, &hidden});
    // Null and hidden rows leave no entry, so an index into rows can differ from the place in the
    // given list.
    ASSERT_EQ(form->rows.size(), 1u);
    EXPECT_EQ(form->findChildren<QLineEdit*>().size(), 1);
    EXPECT_EQ(form->findChildren<QLabel*>().size(), 1);
    const QLabel* caption = form->rows[0].caption;
    const QWidget* field = form->rows[0].widgets[0];
    EXPECT_EQ(caption->text(), "Size");
    // The field starts 15 past the caption's width and stops 10 short of the form's edge: a
    // caption 40 wide gives x 55 and width 235, ending at 290.
    EXPECT_EQ(field->geometry(), QRect(caption->width() + 15, 0, kFormWidth - caption->width() - 25, 24));
    EXPECT_EQ(caption->y(), (24 - caption->height()) / 2);
    EXPECT_EQ(form->minimumHeight(), 29);
}

TEST(qtMultiDataWidget, TextRowsWrapBesideTheCaptions)
{
    MultiData camera("Camera");
    camera.setText("A long description of the camera that made the picture, long enough to wrap in the column");
    auto form = formOf({&camera});
    const QLabel* caption = form->rows[0].caption;
    const QLabel* text = static_cast<QLabel*>(form->rows[0].widgets[0]);
    EXPECT_TRUE(text->wordWrap());
    EXPECT_EQ(text->x(), caption->width() + 15);
    EXPECT_EQ(text->width(), kFormWidth - caption->width() - 25);
    EXPECT_GT(text->height(), caption->height()); // more than one line
    // The offset that centres a caption on a 24 pixel line also counts in the row's height: a
    // caption 16 high and a text 48 high need 48 + 4 + 5 = 57.
    const int offset = (24 - caption->height()) / 2;
    EXPECT_EQ(form->minimumHeight(), text->height() + offset + 5);
}

TEST(qtMultiDataWidget, CollapsingAHeaderHidesItsSection)
{
    MultiData header("Advanced");
    header.value = MultiDataSectionHeader{"advanced", true};
    MultiData inside = integerRow("Quality", 85);
    // The row belongs to the header whose key it names, not to the one it happens to follow.
    inside.sections = {"advanced"};
    MultiData after = buttonRow("Start");
    auto form = formOf({&header, &inside, &after});
    SignalLog<qtMultiDataWidget, MultiData*> edits(form.get(), &qtMultiDataWidget::dataEdited);
    auto* arrow = static_cast<QToolButton*>(form->rows[0].widgets[0]);
    EXPECT_EQ(arrow->arrowType(), Qt::DownArrow);
    EXPECT_EQ(arrow->pos(), QPoint(10, 3));
    EXPECT_EQ(form->rows[0].widgets[1]->pos(), QPoint(14, -2));
    // Header and integer row take 29 each, and the button after them 10 extra: 68, which drops to
    // 39 once the section is collapsed.
    EXPECT_EQ(form->rows[2].widgets[0]->y(), 29 + 29 + 10);

    // Toggling prints a line; capturing it checks the text and keeps it out of the test's output.
    testing::internal::CaptureStdout();
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nsectionHeaderToggled");
    EXPECT_FALSE(std::get<MultiDataSectionHeader>(header.value).expanded);
    EXPECT_EQ(arrow->arrowType(), Qt::RightArrow);
    EXPECT_TRUE(arrow->isVisible());
    // The section's widgets are hidden, not removed, so rows keeps its indexes.
    EXPECT_FALSE(form->rows[1].caption->isVisible());
    EXPECT_FALSE(form->rows[1].widgets[0]->isVisible());
    EXPECT_EQ(form->rows[2].widgets[0]->y(), 29 + 10); // the section takes no room
    ASSERT_EQ(edits.count(), 1u);
    EXPECT_EQ(std::get<0>(edits.calls[0]), &header);

    // The header's second widget toggles the section as the arrow does, and sends its own signal.
    QTest::mouseClick(static_cast<QPushButton*>(form->rows[0].widgets[1]), Qt::LeftButton);
    EXPECT_TRUE(std::get<MultiDataSectionHeader>(header.value).expanded);
    EXPECT_TRUE(form->rows[1].widgets[0]->isVisible());
    EXPECT_EQ(edits.count(), 2u);
}

TEST(qtMultiDataWidget, EditsAreWrittenIntoTheirRowsBeforeTheSignal)
{
    MultiData order("Order Of Images");
    order.setChoices({"By Name", "By Date", "Random"});
    MultiData count = integerRow("Images Per Row", 4);
    int pressed = 0;
    MultiData button("Preview");
    button.setButtonAction([&] { ++pressed; });
    auto form = formOf({&order, &count, &button});
    std::vector<std::string> seen; // each row's value as the signal arrives
    // Reads the row from inside the slot: a signal sent before the value was stored would record
    // the old value, and one sent before the action ran would record "button 0".
    QObject::connect(form.get(), &qtMultiDataWidget::dataEdited, [&](MultiData* row) {
        if (row == &order)
            seen.push_back("order " + std::to_string(std::get<MultiDataChoice>(order.value).selected));
        else if (row == &count)
            seen.push_back("count " + std::to_string(std::get<MultiDataInteger>(count.value).value));
        else
            seen.push_back("button " + std::to_string(pressed));
    });

    auto* box = static_cast<QComboBox*>(form->rows[0].widgets[0]);
    EXPECT_EQ(box->currentIndex(), 0);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    auto* field = static_cast<QLineEdit*>(form->rows[1].widgets[0]);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "12");
    // Return commits the number. Typing the 1 and the 2 sends nothing, so "count 12" is the only
    // entry for this row.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(static_cast<QPushButton*>(form->rows[2].widgets[0]), Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<std::string>{"order 1", "order 2", "count 12", "button 1"}));
}

TEST(qtMultiDataWidget, DecimalFieldsUseThePointWhateverTheLocale)
{
    // A default QLocale is the current one, kept because setDefault() changes the whole process
    // and later tests would inherit German, where the decimal sign is a comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MultiData duration("Duration Per Image (Seconds)");
    duration.value = MultiDataDecimal{1.5, 1.0, 1000.0};
    auto form = formOf({&duration});
    auto* field = static_cast<QLineEdit*>(form->rows[0].widgets[0]);
    EXPECT_EQ(field->text(), "1.5");
    EXPECT_TRUE(field->hasAcceptableInput());

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "2.5");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "2.5");
    EXPECT_EQ(std::get<MultiDataDecimal>(duration.value).value, 2.5);
    QLocale::setDefault(before);
}

} // namespace
