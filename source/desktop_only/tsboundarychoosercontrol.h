#pragma once

// TSBoundaryChooserControl: drags a filter's rectangle over the photo by its edges, its
// corners or its middle. The rectangle is stored as four insets from the image's edges
// (left, top, right, bottom) in units of the image rectangle's mean side, so it keeps
// its place at any zoom. While dragging, edges snap to the image's edges, to equal
// margins and to the centre, and red guides show the snap for three seconds.

#include "tsfullscreencontrol.h"

#include <QPointF>
#include <QRectF>
#include <vector>

class ImageModVariable;
class QTimer;

class TSBoundaryChooserControl : public TSFullScreenControl
{
    Q_OBJECT

public:
    enum DragMode : int {
        kDragNone = 0,
        kDragLeft = 1,
        kDragTop = 2,
        kDragRight = 3,
        kDragBottom = 4,
        kDragTopLeft = 5,
        kDragTopRight = 6,
        kDragBottomRight = 7,
        kDragBottomLeft = 8,
        kDragWhole = 9,
    };

    TSBoundaryChooserControl(ImageModVariable* variable, TSMediaWidget* display);

    void refresh() override;
    // The rectangle the variable's insets describe, in control coordinates.
    QRectF boundaryRect() const;

    ImageModVariable* fVariable;
    int fDragMode = kDragNone;
    double fLastX = 0.0;
    double fLastY = 0.0;
    // The image rectangle and the snap distance the current drag works with.
    float fSnapDistance = 7.0f;
    QRectF fSnapImage;
    // The insets the pointer drives, in the order left, right, top, bottom.
    float fLeft = 0.0f, fRight = 0.0f, fTop = 0.0f, fBottom = 0.0f;
    QTimer* fGuideTimer;
    bool fGuidesShown = false;
    std::vector<QPointF> fGuides; // two points per segment

public slots:
    void guideTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float* insets() const; // the Boundary value's four floats, or null
    void snapMovedRectangle(float* value, const QRectF& moved, double g);
    // before: the stored insets ahead of this move, in the Boundary value's order.
    void snapEdges(float* value, const float* before, const QRectF& moved, double g);
    void hideGuides();
};
