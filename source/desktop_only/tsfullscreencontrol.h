#pragma once

// TSFullScreenControl: the base of the controls laid over a media display to edit one
// filter setting on the image (colour, point and boundary pickers, the mask brush). A
// control is a transparent child of the display covering it exactly; whatever input it
// leaves unconsumed reaches the display behind it, which pans and zooms.
//
// Every edit is bracketed by aboutToAdjust (the main window stores an undo step) and
// didAdjust (the filter hears of it and a preview renders); both carry the control.

#include <QPointF>
#include <QRectF>
#include <QWidget>

class TSMediaWidget;

class TSFullScreenControl : public QWidget
{
    Q_OBJECT

public:
    explicit TSFullScreenControl(TSMediaWidget* display);

    // Called after any on-image control was adjusted or the tray changed.
    virtual void refresh() { }

    int handleRadius = 7; // drawn handles and hit tests, in pixels
    int snapDistance = 7; // how close an edge must come to snap

signals:
    void didAdjust(QWidget* which);
    void aboutToAdjust(QWidget* which);

protected:
    // Positions between this control and the display, through the global positions.
    QPointF toDisplay(QPointF point) const;
    QPointF fromDisplay(QPointF point) const;
    // The display's image rectangle in this control's coordinates.
    QRectF imageRectHere() const;
    // The source pixel under a control position; false outside the image.
    bool controlToImage(QPointF point, float& ix, float& iy) const;
    bool displayHasMedia() const;

    TSMediaWidget* fDisplay;
};
