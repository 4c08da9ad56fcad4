#pragma once

// qtWidgetDivider: the thin bar between the panes of a document. Dragging it resizes
// the widgets on both sides (moving those right of or below it) as long as each keeps
// its side's minimum. It works horizontally when it has left or right widgets, else
// vertically; the owner fills the lists and places the bar.

#include "utilities/growarray.h"

#include <QPoint>
#include <QWidget>

class qtWidgetDivider : public QWidget
{
    Q_OBJECT

public:
    explicit qtWidgetDivider(QWidget* parent);

    // Moves the bar by the pointer's offset from the press, within the minimums.
    void adjustBy(QPoint delta);

    int thickness = 6;
    GrowArray<QWidget*> leftWidgets;
    GrowArray<QWidget*> rightWidgets;
    GrowArray<QWidget*> topWidgets;
    GrowArray<QWidget*> bottomWidgets;
    int minimumLeftWidth = 0;
    int minimumRightWidth = 0;
    int minimumTopHeight = 0;
    int minimumBottomHeight = 0;
    QPoint pressPosition;

signals:
    void widgetsAdjusted(qtWidgetDivider* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
