#include "tshistogramwidget.h"
#include "tshistogramwindow.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "filters/tone/imagemodexposure.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A picture of one row of the given pixels (each `channels` samples).
FloatImage rowOf(int channels, const std::vector<float>& samples)
{
    FloatImage image(static_cast<int>(samples.size()) / channels, 1, channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        image.row(0)[i] = samples[i];
    return image;
}

FloatImage flat(int width, int height, float r, float g, float b)
{
    FloatImage image(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.row(y) + x * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return image;
}

int total(const GrowArray<int>& bins)
{
    int n = 0;
    for (const int b : bins)
        n += b;
    return n;
}

struct Graph
{
    explicit Graph(int type, int width = 36, int height = 20) : widget(nullptr)
    {
        widget.resize(width, height);
        widget.setGraphType(type);
        widget.show(); // the size reaches the widget with its first resize event
        QCoreApplication::processEvents();
    }
    QRgb at(int x, int y) { return widget.graphImage().pixel(x, y); }
    TSHistogramWidget widget;
};

} // namespace

TEST(TSHistogramWidget, BinsTruncateTowardZeroAndSkipWhatLiesOutside)
{
    // 255.9 counts in 255, 256.0 nowhere, -0.5 in 0 (truncation toward zero); NaN nowhere.
    Graph luminance(TSHistogramWidget::kLuminanceHistogram);
    FloatImage grey = rowOf(1, {255.9f, 256.0f, -0.5f, kNaN, 17.0f});
    luminance.widget.computeGraph(&grey);
    TSHistogramWidget::Bins bins = luminance.widget.bins();
    ASSERT_EQ(bins.luminance.count, 256);
    EXPECT_EQ(bins.luminance[255], 1);
    EXPECT_EQ(bins.luminance[0], 1);
    EXPECT_EQ(bins.luminance[17], 1);
    EXPECT_EQ(total(bins.luminance), 3);
    EXPECT_EQ(bins.scaleCount, 0); // fewer than 255 pixels

    Graph rgb(TSHistogramWidget::kRgbHistogram);
    FloatImage colour = rowOf(3, {255.9f, 256.0f, -0.5f, 10.0f, kNaN, 200.0f});
    rgb.widget.computeGraph(&colour);
    bins = rgb.widget.bins();
    EXPECT_EQ(bins.red[255], 1);
    EXPECT_EQ(bins.red[10], 1);
    EXPECT_EQ(total(bins.green), 0);
    EXPECT_EQ(bins.blue[0], 1);
    EXPECT_EQ(bins.blue[200], 1);
    EXPECT_TRUE(rgb.widget.fHasData);

    // Two channels read as grey: the first one in all three lists.
    FloatImage twoChannels = rowOf(2, {40.0f, 90.0f});
    rgb.widget.computeGraph(&twoChannels);
    bins = rgb.widget.bins();
    EXPECT_EQ(bins.red[40], 1);
    EXPECT_EQ(bins.green[40], 1);
    EXPECT_EQ(bins.blue[40], 1);

    // (w x h div 255) x 4.
    FloatImage larger = flat(51, 10, 5, 5, 5);
    luminance.widget.computeGraph(&larger);
    EXPECT_EQ(luminance.widget.bins().scaleCount, 8);

    luminance.widget.computeGraph(nullptr);
    EXPECT_FALSE(luminance.widget.fHasData);
}

TEST(TSHistogramWidget, FewerThan255PixelsDrawEveryPointOnTheTopEdge)
{
    Graph graph(TSHistogramWidget::kLuminanceHistogram, 60, 40);
    FloatImage few = flat(4, 4, 100, 100, 100);
    graph.widget.computeGraph(&few);
    const QImage shown = grabImage(graph.widget);
    // The polygon reaches the top along its whole width: filled just below the top edge.
    for (const int x : {5, 30, 54})
        EXPECT_EQ(qRed(shown.pixel(x, 2)), 160) << x;

    // With a scale the same picture fills one narrow peak only.
    FloatImage many = flat(60, 17, 100, 100, 100);
    graph.widget.computeGraph(&many);
    const QImage peak = grabImage(graph.widget);
    EXPECT_NE(qRed(peak.pixel(5, 2)), 160);
}

TEST(TSHistogramWidget, WaveformHitsAddUpToWhite)
{
    // Luminance: first hit grey 20, each further +20, up to 255. RGB: 20, then +10 a channel.
    struct Case
    {
        int type;
        int rows;
        int expected;
    } cases[] = {
        {TSHistogramWidget::kLuminanceWaveform, 1, 20},  {TSHistogramWidget::kLuminanceWaveform, 2, 40},
        {TSHistogramWidget::kLuminanceWaveform, 13, 255}, {TSHistogramWidget::kRgbWaveform, 1, 20},
        {TSHistogramWidget::kRgbWaveform, 2, 30},        {TSHistogramWidget::kRgbWaveform, 3, 40},
    };
    for (const Case& c : cases) {
        Graph graph(c.type, 4, 30);
        FloatImage image = flat(8, c.rows, 100.0f, 100.0f, 100.0f);
        graph.widget.computeGraph(&image);
        const QImage wave = graph.widget.graphImage();
        ASSERT_EQ(wave.size(), QSize(4, 256));
        const QRgb hit = wave.pixel(2, 155);
        EXPECT_EQ(qRed(hit), c.expected) << c.type << " " << c.rows;
        EXPECT_EQ(qAlpha(hit), 255);
        EXPECT_EQ(qAlpha(wave.pixel(2, 154)), 0);
    }
}

TEST(TSHistogramWidget, WaveformColumnsAndSamplesThatAreNotNumbers)
{
    // A graph one column wide reads picture column 0; NaN lands at 0 (the bottom row).
    Graph narrow(TSHistogramWidget::kLuminanceWaveform, 1, 30);
    FloatImage image = rowOf(1, {100.0f, 200.0f, 250.0f});
    narrow.widget.computeGraph(&image);
    EXPECT_EQ(qRed(narrow.at(0, 155)), 20);
    EXPECT_EQ(qAlpha(narrow.at(0, 55)), 0);

    Graph wide(TSHistogramWidget::kRgbWaveform, 3, 30);
    FloatImage mixed = rowOf(3, {kNaN, 255.0f, 300.0f, 0, 0, 0, 10, 10, 10});
    wide.widget.computeGraph(&mixed);
    EXPECT_EQ(qRed(wide.at(0, 255)), 20);   // red NaN at the bottom
    EXPECT_EQ(qGreen(wide.at(0, 0)), 20);   // green 255 at the top
    EXPECT_EQ(qBlue(wide.at(0, 0)), 20);    // blue 300 held to 255
    EXPECT_EQ(qGreen(wide.at(2, 245)), 20); // the last graph column reads the last picture column
}

TEST(TSHistogramWidget, ChromaPlacesGreyRedAndCyan)
{
    struct Case
    {
        float r, g, b;
        int x, y;
    } cases[] = {
        {100, 100, 100, 18, 19}, // grey: middle column, bottom row
        {255, 0, 0, 18, 0},      // saturated red: middle, top
        {0, 255, 255, 35, 0},    // cyan, hue exactly 180: the last column
    };
    for (const Case& c : cases) {
        Graph graph(TSHistogramWidget::kChrominanceChart);
        FloatImage one = flat(1, 1, c.r, c.g, c.b);
        graph.widget.computeGraph(&one);
        const QImage chart = graph.widget.graphImage();
        ASSERT_EQ(chart.size(), QSize(36, 20));
        const QRgb hit = chart.pixel(c.x, c.y);
        EXPECT_EQ(qAlpha(hit), 127) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(qRed(hit), static_cast<int>(0.4 * c.r));
        EXPECT_EQ(qBlue(hit), static_cast<int>(0.4 * c.b));
    }
    // An over-bright red blends with its channel capped; NaN counts as black (grey, bottom).
    Graph graph(TSHistogramWidget::kChrominanceChart);
    FloatImage bright = rowOf(3, {400, 0, 0, 400, 0, 0, kNaN, kNaN, kNaN});
    graph.widget.computeGraph(&bright);
    EXPECT_EQ(qRed(graph.at(18, 0)), 255);
    EXPECT_EQ(qAlpha(graph.at(18, 0)), 191);
    EXPECT_EQ(qAlpha(graph.at(18, 19)), 127);
}

TEST(TSHistogramWidget, TheDisplaysWorkerComputesOnlyWhileTheWindowIsShown)
{
    auto display = quietDisplay(220, 120);
    display->show();
    TSHistogramWindow* window = display->fHistogramWindow;
    TSHistogramWidget* histogram = window->fHistogram;
    histogram->setGraphType(TSHistogramWidget::kRgbHistogram);
    std::thread::id computedOn;
    QObject::connect(histogram, &TSHistogramWidget::graphComputed, histogram,
                     [&] { computedOn = std::this_thread::get_id(); }, Qt::DirectConnection);
    window->show();
    display->setImage(flatPhoto(200, 100, 30, 60, 90), nullptr);
    ASSERT_TRUE(settle(*display));
    ASSERT_NE(computedOn, std::thread::id());
    EXPECT_NE(computedOn, std::this_thread::get_id());
    TSHistogramWidget::Bins shown = histogram->bins();
    EXPECT_EQ(shown.red[30], 200 * 100);
    EXPECT_EQ(shown.blue[90], 200 * 100);

    // Hidden: the next renders leave the bins alone.
    window->hide();
    ImageModExposure brighter(1.0f);
    display->setFilters(listOf({&brighter}), false);
    ASSERT_TRUE(settle(*display));
    EXPECT_EQ(histogram->bins().red[30], 200 * 100);

    display->closeMedia();
    EXPECT_FALSE(histogram->fHasData);
}
