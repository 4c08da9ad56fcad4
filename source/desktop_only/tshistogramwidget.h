#pragma once

// TSHistogramWidget: the graph of what a display shows, after all filters and before the
// display colour transform: a luminance or RGB histogram, a luminance or RGB waveform,
// or a chrominance chart. The display's render worker hands it the filtered visible
// image after each pass while the histogram window is shown, and a null image when the
// display is cleared.
//
// Threads: computeGraph runs on the render worker and holds the mutex for the whole
// computation; paint runs on the GUI thread under the same mutex, so it never sees
// half-made bins or a half-drawn graph. The worker never asks the widget for its size:
// the GUI thread stores it under the mutex whenever it changes. The repaint after a
// computation is queued to the GUI thread.

#include "utilities/growarray.h"

#include <QImage>
#include <QPen>
#include <QWidget>

#include <atomic>
#include <mutex>

class FloatImage;

class TSHistogramWidget : public QWidget
{
    Q_OBJECT

public:
    enum HistogramWidgetGraph : int {
        kLuminanceHistogram = 0,
        kRgbHistogram = 1,
        kLuminanceWaveform = 2,
        kRgbWaveform = 3,
        kChrominanceChart = 4,
    };

    explicit TSHistogramWidget(QWidget* parent);

    // The render worker's call (null: there is no picture any more, only the flag changes).
    void computeGraph(const FloatImage* image);

    // GUI thread; the main window sets it before it shows the window.
    void setGraphType(int type);
    int graphType();

    // What the last computation left, for the tests and the benchmarks (under the mutex).
    struct Bins
    {
        GrowArray<int> luminance, red, green, blue;
        int scaleCount = 0;
    };
    Bins bins();
    QImage graphImage();

    std::atomic<bool> fHasData{false};

signals:
    // After every computation, on the computing thread; connected queued to update().
    void graphComputed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void storeSize();
    void computeHistograms(const FloatImage& image, bool rgb);
    void computeWaveform(const FloatImage& image, bool rgb);
    void computeChart(const FloatImage& image);
    void drawHistograms(int width, int height);

    QImage fGraphImage; // ARGB32
    QPen fGridPen;
    std::mutex fMutex; // everything below and the graph image
    Bins fBins;
    int fGraphType = kLuminanceHistogram;
    // The widget's size and integer device pixel ratio, as the GUI thread last saw them.
    int fWidth = 0;
    int fHeight = 0;
    int fPixelRatio = 1;
};
