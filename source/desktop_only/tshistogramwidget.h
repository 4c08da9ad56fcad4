#pragma once

// TSHistogramWidget: the graph of what a display shows (histograms, waveforms, the
// chrominance chart). The display's render worker hands it the filtered visible image
// after each pass while the histogram window is shown, and a null image when the
// display is cleared. The graphs themselves are not drawn yet: computeGraph only
// keeps whether there is data.

#include <QWidget>

#include <atomic>

class FloatImage;

class TSHistogramWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TSHistogramWidget(QWidget* parent);

    // Called on the render worker's thread, or with null on the GUI thread.
    void computeGraph(const FloatImage* image);

    std::atomic<bool> fHasData{false};
};
