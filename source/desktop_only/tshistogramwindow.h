#pragma once

// TSHistogramWindow: the display's small floating window around its histogram graph,
// 300 x 200 and hidden at first. The render worker asks fShown, kept by the window's
// own show and hide events, whether to compute the graph at all.

#include <QWidget>

#include <atomic>

class TSHistogramWidget;

class TSHistogramWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TSHistogramWindow(QWidget* parent);

    TSHistogramWidget* fHistogram; // the content, a child of the window
    std::atomic<bool> fShown{false};

signals:
    void windowResized(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
