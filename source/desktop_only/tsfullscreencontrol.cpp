/*
 * Translates positions between a control and its display by the difference of their global
 * origins, then asks the display about media and pixels. A control whose corner lies at (10, 20)
 * in the display maps its point (5, 5) to (15, 25).
 */
#include "tsfullscreencontrol.h"

#include "tsmediawidget.h"

TSFullScreenControl::TSFullScreenControl(TSMediaWidget* display)
    : QWidget(display)
    , fDisplay(display)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPointF TSFullScreenControl::toDisplay(QPointF point) const
{
    return point + QPointF(mapToGlobal(QPoint(0, 0)) - fDisplay->mapToGlobal(QPoint(0, 0)));
}

QPointF TSFullScreenControl::fromDisplay(QPointF point) const
{
    return point - QPointF(mapToGlobal(QPoint(0, 0)) - fDisplay->mapToGlobal(QPoint(0, 0)));
}

QRectF TSFullScreenControl::imageRectHere() const
{
    const QRectF rect = fDisplay->imageRect();
    // Only the corner needs converting, since the translation leaves sizes unchanged.
    return QRectF(fromDisplay(rect.topLeft()), rect.size());
}

bool TSFullScreenControl::controlToImage(QPointF point, float& ix, float& iy) const
{
    const QPointF at = toDisplay(point);
    return fDisplay->widgetToImage(static_cast<float>(at.x()), static_cast<float>(at.y()), ix, iy);
}

bool TSFullScreenControl::displayHasMedia() const
{
    return fDisplay->hasMedia();
}
