/*
 * Checks how a pixel inspector turns colour samples into label text, label positions and painted
 * swatches, and how its window holds it. The tests hand the widget a current sample or a list of
 * recent ones and then call updateLabels themselves before reading the labels. Swatches are
 * checked by painting the widget into an image and reading single pixels.
 */
#include "tspixelinfowidget.h"
#include "tspixelinfowindow.h"

#include "widgettesting.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

PixelSample sampleOf(float r, float g, float b, float a, int x = 0, int y = 0)
{
    PixelSample s;
    s.valid = true;
    s.x = x;
    s.y = y;
    s.r = r;
    s.g = g;
    s.b = b;
    s.a = a;
    return s;
}

} // namespace

// Rounding comes before the split, so a carry reaches the whole part: 123.9996 becomes 124.000 and
// splits into "124." and "000". The sign stays with the whole part, as -1.25 shows.
TEST(TSPixelInfoWidget, ValuesSplitIntoTheWholePartAndThreeRoundedDecimals)
{
    struct Case
    {
        float value;
        const char* whole;
        const char* decimals;
    } cases[] = {
        {123.05f, "123.", "050"}, {123.9996f, "124.", "000"}, {0.0f, "0.", "000"},
        {255.0f, "255.", "000"},  {0.0005f, "0.", "001"},      {-1.25f, "-1.", "250"},
    };
    for (const Case& c : cases) {
        QString whole;
        QString decimals;
        splitInspectorValue(c.value, whole, decimals);
        EXPECT_EQ(whole.toStdString(), c.whole) << c.value;
        EXPECT_EQ(decimals.toStdString(), c.decimals) << c.value;
    }
}

TEST(TSPixelInfoWidget, LabelsShowTheCurrentSampleOrTheirBareNames)
{
    TSPixelInfoWidget widget(nullptr);
    widget.resize(280, 190);
    EXPECT_EQ(widget.titleLabels[0]->text().toStdString(), "Red:");
    EXPECT_EQ(widget.positionLabel->text().toStdString(), "Position:");
    EXPECT_EQ(widget.recentTitle->text().toStdString(), "Recent Pixels:");
    EXPECT_EQ(widget.recentTitle->pos(), QPoint(66, 100));

    widget.setCurrentSample(sampleOf(123.05f, 7.5f, 255.0f, 123.9996f));
    widget.updateLabels();
    EXPECT_EQ(widget.titleLabels[0]->text().toStdString(), "Red: 123.");
    EXPECT_EQ(widget.valueLabels[0]->text().toStdString(), "050");
    EXPECT_EQ(widget.titleLabels[1]->text().toStdString(), "Green: 7.");
    EXPECT_EQ(widget.valueLabels[1]->text().toStdString(), "500");
    EXPECT_EQ(widget.titleLabels[3]->text().toStdString(), "Alpha: 124.");
    EXPECT_EQ(widget.valueLabels[3]->text().toStdString(), "000");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(widget.titleLabels[i]->pos(), QPoint(66, 10 + 18 * i));
        // The decimals sit 2 pixels after the end of their title, so they have to be placed again
        // whenever the title's text changes its width.
        EXPECT_EQ(widget.valueLabels[i]->x(), widget.titleLabels[i]->x() + widget.titleLabels[i]->width() + 2);
    }
    // The sample lies at x 0, y 0; the label counts from 1.
    EXPECT_EQ(widget.positionLabel->text().toStdString(), "Position: 1, 1");

    // The large swatch shows the sample's colour; without a sample it goes.
    QImage shown = paintedPixels(widget);
    // The swatch drops the decimals, so green 7.5 is painted as 7. It is opaque although the
    // sample's alpha is about 124.
    EXPECT_EQ(shown.pixel(33, 33), qRgb(123, 7, 255));
    widget.clearCurrentSample();
    widget.updateLabels();
    EXPECT_EQ(widget.valueLabels[0]->text().toStdString(), "");
    EXPECT_EQ(widget.titleLabels[2]->text().toStdString(), "Blue:");
    shown = paintedPixels(widget);
    // Zero alpha shows that nothing is painted there any more, not even a black swatch.
    EXPECT_EQ(qAlpha(shown.pixel(33, 33)), 0);
}

TEST(TSPixelInfoWidget, RecentLinesShowOneDecimalAndHideWhatIsMissing)
{
    TSPixelInfoWidget widget(nullptr);
    widget.resize(280, 190);
    GrowArray<TSPixelInfoWidget::RecentSample> recent;
    // The first two values are the position, followed by red, green, blue and alpha.
    recent.append({0, 0, 10.0f, 20.0f, 30.0f, 255.0f});
    recent.append({3, 4, 1.24f, 2.0f, 3.0f, 255.0f});
    widget.setRecentSamples(recent);
    widget.updateLabels();
    // Qt reports a child as visible only when its parents are shown too, so the isVisible checks
    // need this call.
    widget.show();
    EXPECT_EQ(widget.recentLabels[0]->text().toStdString(), "10.0, 20.0, 30.0, 255.0");
    EXPECT_EQ(widget.recentLabels[1]->text().toStdString(), "1.2, 2.0, 3.0, 255.0");
    // Lines are 18 pixels apart and start one line below the title at y 100: 118, 136, 154.
    EXPECT_EQ(widget.recentLabels[1]->pos(), QPoint(84, 136));
    EXPECT_TRUE(widget.recentLabels[1]->isVisible());
    EXPECT_FALSE(widget.recentLabels[2]->isVisible());
    // Each recent line has its small swatch at x 66, level with the line.
    const QImage shown = paintedPixels(widget);
    EXPECT_EQ(shown.pixel(72, 118 + 6), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(72, 136 + 6), qRgb(1, 2, 3));
    EXPECT_EQ(qAlpha(shown.pixel(72, 154 + 6)), 0);
}

TEST(TSPixelInfoWindow, IsTheTitledSubWindowAroundTheWidget)
{
    TSPixelInfoWindow window(nullptr);
    ASSERT_NE(window.titleLabel, nullptr);
    EXPECT_EQ(window.titleLabel->text().toStdString(), "Pixel Inspector");
    EXPECT_EQ(window.height(), 222);
    // The window's content is the inspector itself. As a child of the window it is deleted along
    // with it, following Qt's parent rule.
    EXPECT_EQ(window.content, window.fInfoWidget);
    EXPECT_EQ(window.fInfoWidget->parentWidget(), &window);
}
