#pragma once

// TSPixelInfoWidget: the content of the pixel inspector: the colour under the pointer as
// numbers and a large swatch, and the last pixels the user clicked (newest first) as a
// line of numbers each with a small swatch. The main window feeds it the samples and
// then calls updateLabels and repaints; values are on the 0..255 scale.

#include "tsmediawidget.h"

#include "utilities/growarray.h"

#include <QWidget>

class QLabel;

class TSPixelInfoWidget : public QWidget
{
    Q_OBJECT

public:
    struct RecentSample
    {
        int x = 0;
        int y = 0;
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 255.0f;
    };

    explicit TSPixelInfoWidget(QWidget* parent);

    void setCurrentSample(const PixelSample& sample);
    void clearCurrentSample();
    void setRecentSamples(const GrowArray<RecentSample>& samples);
    // Rewrites every label from the stored samples; the caller repaints.
    void updateLabels();

    int marginX = 10;
    int marginY = 10;
    int largeSwatchSize = 46;
    int smallSwatchSize = 12;
    int recentIndent = 18;
    int recentSwatchOffset = 0;
    int gap = 10;
    int lineHeight = 18;
    int recentLineCount = 3;

    PixelSample currentSample;
    QLabel* titleLabels[4];
    QLabel* valueLabels[4];
    QLabel* positionLabel;
    QLabel* recentTitle;
    GrowArray<QLabel*> recentLabels;
    GrowArray<RecentSample> recentSamples;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int labelX() const { return marginX + largeSwatchSize + gap; }
};

// The value's whole part followed by "." and its three decimals, rounded half up, for
// the inspector's title and value labels ("123." and "050" for 123.05).
void splitInspectorValue(float value, QString& whole, QString& decimals);
