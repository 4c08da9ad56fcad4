#pragma once

// TSPixelChooserControl: places a filter's points on the photo. Points with handles are
// dragged by their discs; a picker of one point without handles moves it on a plain
// click. Points are stored in source pixels, or as fractions of the media size for the
// variables shown with kPointFractionStyle; (-1, -1) is a point not yet placed, drawn
// at the image's centre.

#include "tsfullscreencontrol.h"

#include <QPoint>

class ImageModVariable;

constexpr int kPointFractionStyle = 15;

class TSPixelChooserControl : public TSFullScreenControl
{
    Q_OBJECT

public:
    TSPixelChooserControl(ImageModVariable* variable, TSMediaWidget* display);

    void refresh() override;
    // Where point i is drawn, in control coordinates.
    QPoint pointPosition(int i) const;

    ImageModVariable* fVariable;
    QPoint fPressPosition;
    bool fMoved = false;
    int fActivePoint = -1;
    bool fHandles = false;       // the points are dragged by their discs
    bool fAllowOutside = false;  // points may lie outside the image
    int fPointCount = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Moves point i to the source pixel under a control position; false (nothing
    // changed) outside the image when outside is not allowed.
    bool setPoint(int i, QPointF position);
    // Whether a control position lies inside the image or may lie outside it.
    bool placeable(QPointF position) const;
};
