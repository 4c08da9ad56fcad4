/*
 * Turns a drag on the bar into new sizes and positions for the widgets beside it. A press stores
 * its point, each move passes the distance from that point to adjustBy, and adjustBy cuts the
 * distance to the minimums before it touches a widget, so all of them and the bar shift by the
 * same amount.
 */
#include "qtwidgetdivider.h"

#include <QMouseEvent>

qtWidgetDivider::qtWidgetDivider(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    resize(thickness, thickness);
}

void qtWidgetDivider::mousePressEvent(QMouseEvent* event)
{
    pressPosition = event->pos();
}

void qtWidgetDivider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Positions are relative to the bar, which follows the drag, so the press point stays valid
    // and the difference is just the distance still to go.
    adjustBy(event->pos() - pressPosition);
}

void qtWidgetDivider::adjustBy(QPoint delta)
{
    if (leftWidgets.count > 0 || rightWidgets.count > 0) {
        int dx = delta.x();
        // With a width of 100, a minimum of 80 and dx 30, 70 would be left, so dx becomes 20.
        for (QWidget* w : rightWidgets)
            if (w->width() - dx < minimumRightWidth)
                dx = w->width() - minimumRightWidth;
        // The left minimum comes last, so it wins when both cannot hold.
        for (QWidget* w : leftWidgets)
            if (w->width() + dx < minimumLeftWidth)
                dx = minimumLeftWidth - w->width();
        for (QWidget* w : leftWidgets)
            w->resize(w->width() + dx, w->height());
        for (QWidget* w : rightWidgets) {
            w->resize(w->width() - dx, w->height());
            w->move(w->x() + dx, w->y());
        }
        move(x() + dx, y());
    } else if (topWidgets.count > 0 || bottomWidgets.count > 0) {
        int dy = delta.y();
        for (QWidget* w : bottomWidgets)
            if (w->height() - dy < minimumBottomHeight)
                dy = w->height() - minimumBottomHeight;
        for (QWidget* w : topWidgets)
            if (w->height() + dy < minimumTopHeight)
                dy = minimumTopHeight - w->height();
        for (QWidget* w : topWidgets)
            w->resize(w->width(), w->height() + dy);
        for (QWidget* w : bottomWidgets) {
            w->resize(w->width(), w->height() - dy);
            w->move(w->x(), w->y() + dy);
        }
        move(x(), y() + dy);
    } else {
        // Without neighbours nothing moves and widgetsAdjusted is not emitted.
        update();
        return;
    }
    emit widgetsAdjusted(this);
    update();
}
