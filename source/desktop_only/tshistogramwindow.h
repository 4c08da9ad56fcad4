#pragma once

// TSHistogramWindow: the display's small floating window around its histogram graph,
// 300 x 200, untitled and hidden at first. The render worker asks fShown, kept by the
// window's own show and hide events, whether to compute the graph at all.

#include "tssubwindow.h"

#include <atomic>

class TSHistogramWidget;

class TSHistogramWindow : public TSSubWindow
{
    Q_OBJECT

public:
    explicit TSHistogramWindow(QWidget* parent);

    TSHistogramWidget* fHistogram; // the content
    std::atomic<bool> fShown{false};

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
