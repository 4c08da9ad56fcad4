/*
 * Checks a row of colour swatches without showing it on screen: the colours arrive as text, and
 * the tests compare the row's own arrays, the results of simulated clicks and the painted pixels
 * with expected values. The expected rectangles, click positions and pixels share one geometry, so
 * a change to margin, gap or swatch size has to be carried through several tables. The last test
 * goes through the free functions that build the row from a variable, size it and write the
 * selection back.
 */
#include "tscolorchoicewidget.h"

#include "filters/engine/imagemodvariable.h"
#include "stylesheets.h"
#include "widgettesting.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

GrowArray<GrowString> names(std::initializer_list<const char*> texts)
{
    GrowArray<GrowString> list;
    for (const char* text : texts)
        list.append(GrowString(text));
    return list;
}

// Copies the selection into a vector, which gtest can compare and print, keeping its order.
std::vector<int> selectionOf(const TSColorChoiceWidget& row)
{
    return std::vector<int>(row.selection.begin(), row.selection.end());
}

TEST(TSColorChoiceWidgetTest, ColoursComeFromTheNamesAndTheSelectionKeepsOnlyTheirIndexes)
{
    struct Case
    {
        GrowArray<int> given;
        std::vector<int> kept;
    };
    // With two colours only indexes 0 and 1 are valid. When none of the given ones survives, the
    // selection falls back to the first colour; otherwise the valid ones keep their given order,
    // so {1, 0} is not sorted.
    const Case cases[] = {{{}, {0}}, {{7}, {0}}, {{1, 7, -1}, {1}}, {{1, 0}, {1, 0}}};
    for (const Case& c : cases) {
        TSColorChoiceWidget row(nullptr);
        // The second name mixes a leading space, a tab and a fraction, and neither name gives an
        // alpha, which must then come out as 255.
        row.setColors(names({"255 0 0", " 0\t0 255.5"}), c.given);
        EXPECT_EQ(selectionOf(row), c.kept);
        ASSERT_EQ(row.colors.count, 2);
        EXPECT_EQ(row.colors[0].r, 255);
        EXPECT_EQ(row.colors[1].b, 255.5f);
        EXPECT_EQ(row.colors[1].a, 255);
    }

    // No colours: no swatch, nothing selected, and a layout that divides by nothing.
    TSColorChoiceWidget empty(nullptr);
    empty.resize(10, 48);
    empty.setColors(names({}), {2});
    EXPECT_EQ(empty.swatchRects.count, 0);
    EXPECT_TRUE(selectionOf(empty).empty());
    // No expectation follows: the click only has to return without touching a swatch that does not
    // exist.
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(5, 24));
}

TEST(TSColorChoiceWidgetTest, SwatchesStandInOneRowShrunkToFit)
{
    struct Case
    {
        int width, height;
        QRect first;
        int step;
    };
    // At full size three swatches need 12 + 3 * 22 + 2 * 5 + 12 = 100 px. At width 80 that leaves
    // (80 - 24 - 10) / 3 = 15 whole pixels a swatch, a step of 20 and a top of (48 - 15) / 2 = 16.
    // At height 30 only 30 - 24 = 6 px of height remain.
    const Case cases[] = {
        {100, 48, QRect(12, 13, 22, 22), 27}, // room for all three
        {300, 48, QRect(12, 13, 22, 22), 27},
        {80, 48, QRect(12, 16, 15, 15), 20}, // narrower, and as high as wide
        {100, 30, QRect(12, 12, 22, 6), 27}, // no room above and below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TSColorChoiceWidget row(nullptr);
        row.resize(c.width, c.height);
        row.setColors(names({"255 0 0", "0 255 0", "0 0 255"}), {});
        ASSERT_EQ(row.swatchRects.count, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row.swatchRects[i], c.first.translated(i * c.step, 0)) << i;
    }
}

TEST(TSColorChoiceWidgetTest, ClicksChooseOneAndModifiersAddOrRemoveButNeverTheLast)
{
    TSColorChoiceWidget row(nullptr);
    row.resize(100, 48);
    row.setColors(names({"255 0 0", "0 255 0", "0 0 255"}), {});
    int emitted = 0;
    // Connected after setColors, so the count covers clicks alone.
    QObject::connect(&row, &TSColorChoiceWidget::selectionChanged, [&](QWidget* sender) {
        EXPECT_EQ(sender, &row);
        ++emitted;
    });
    struct Step
    {
        int x;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selection;
        int emitted;
    };
    // The steps build on each other, and emitted is a running total. The swatches cover x 12 to
    // 33, 39 to 60 and 66 to 87, so 37 falls in a gap. Added indexes go to the end, hence {2, 0}.
    const Step steps[] = {
        {75, {}, {2}, 1},
        {20, Qt::ShiftModifier, {2, 0}, 2},
        {75, Qt::ControlModifier, {0}, 3},
        {20, Qt::ShiftModifier, {0}, 4}, // the only one stays, and says so
        {37, {}, {0}, 4},                // between two swatches
        {50, {}, {1}, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        QTest::mouseClick(&row, Qt::LeftButton, s.modifiers, QPoint(s.x, 24));
        EXPECT_EQ(selectionOf(row), s.selection);
        EXPECT_EQ(emitted, s.emitted);
    }
}

TEST(TSColorChoiceWidgetTest, OnlyTheSelectedSwatchesWearAWhiteOutline)
{
    TSColorChoiceWidget row(nullptr);
    row.resize(100, 48);
    row.setColors(names({"255 0 0", "0 0 255"}), {1});
    const QImage image = paintedPixels(row);
    const QRgb white = qRgb(255, 255, 255);
    // Swatch 1 is (39, 13) 22 x 22: its two outer rings of pixels are white.
    for (QPoint edge : {QPoint(39, 13), QPoint(40, 14), QPoint(60, 34), QPoint(50, 13), QPoint(39, 24)})
        EXPECT_EQ(image.pixel(edge), white) << edge.x() << "," << edge.y();
    // The first pixel inside the two rings shows the swatch's own colour.
    EXPECT_EQ(image.pixel(41, 15), qRgb(0, 0, 255));
    // One pixel left of the swatch stays transparent, so the outline does not spill outward.
    EXPECT_EQ(image.pixel(38, 24), qRgba(0, 0, 0, 0));
    for (QPoint edge : {QPoint(12, 13), QPoint(13, 14), QPoint(33, 34)})
        EXPECT_EQ(image.pixel(edge), qRgb(255, 0, 0));
}

} // namespace

namespace {

TEST(TSColorChoiceWidgetTest, AsATileControlItLoadsSizesAndStoresTheSelection)
{
    ImageModVariable variable("Colors");
    ImageModVariableDataMultiChoice* data = variable.ensureMultiChoice();
    data->names = names({"255 0 0", "0 255 0", "0 0 255"});
    // Index 7 is out of range for three names, so the new row must start at {0}.
    data->selectedIndices = {7};
    variable.controlStyle = 12;
    std::unique_ptr<TSColorChoiceWidget> row(makeSwatchControl(nullptr, variable));
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(selectionOf(*row), (std::vector<int>{0}));
    EXPECT_EQ(row->styleSheet().toStdString(), genericPanelStyleSheet().c_str());

    struct Size
    {
        int share, width;
    };
    // The width is the share, capped at the 100 px the swatches need and never below 0; the height
    // stays 48.
    for (Size s : {Size{500, 100}, Size{80, 80}, Size{-3, 0}}) {
        sizeSwatchControl(*row, s.share);
        EXPECT_EQ(row->size(), QSize(s.width, 48)) << s.share;
    }
    // Growing again after the width of 0 must lay the swatches out anew: the third starts at 12 +
    // 2 * 27 = 66.
    sizeSwatchControl(*row, 500);
    EXPECT_EQ(row->swatchRects[2], QRect(66, 13, 22, 22));

    QTest::mouseClick(row.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 24));
    variable.setFloat(1, 0, 2, false, false); // replaced meanwhile by another kind
    // The write has to bring multi-choice data back, so the checks fetch it again from the
    // variable instead of using the earlier pointer.
    writeSwatchControl(*row, variable);
    ASSERT_NE(variable.multiChoiceData(), nullptr);
    const GrowArray<int> stored = variable.multiChoiceSelection();
    EXPECT_EQ(std::vector<int>(stored.begin(), stored.end()), (std::vector<int>{0, 1}));

    // No colours, no swatches: the row still has its smallest width.
    ImageModVariable empty("Empty");
    empty.ensureMultiChoice()->names.clear();
    std::unique_ptr<TSColorChoiceWidget> none(makeSwatchControl(nullptr, empty));
    sizeSwatchControl(*none, 500);
    EXPECT_EQ(none->width(), 50);
    EXPECT_EQ(none->swatchRects.count, 0);
}

} // namespace
