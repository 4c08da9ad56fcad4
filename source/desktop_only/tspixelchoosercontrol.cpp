/*
 * Lays a filter's points over the photo and turns mouse input into new point values. The values
 * live in the variable's pixel data, not here: pointPosition converts a stored point to control
 * coordinates for painting and hit testing, and setPoint converts a control position back and
 * stores it. A press picks the active point, moves drag it and the release clears it.
 * aboutToAdjust is emitted before a press or click stores anything, didAdjust after each stored
 * change.
 */
#include "tspixelchoosercontrol.h"

#include "tsmediawidget.h"

#include "filters/engine/imagemodvariable.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool sameText(const GrowString& a, const char* b)
{
    return std::strcmp(a.c_str(), b) == 0;
}

} // namespace

// The flags are read once, so the code here does not pick up a later change of draggable or
// allowOutside in the variable. Without pixel data they keep their defaults from the header.
TSPixelChooserControl::TSPixelChooserControl(ImageModVariable* variable, TSMediaWidget* display)
    : TSFullScreenControl(display)
    , fVariable(variable)
{
    if (const ImageModVariableDataPixel* pixel = variable ? variable->pixelData() : nullptr) {
        fHandles = pixel->draggable;
        fAllowOutside = pixel->allowOutside;
        fPointCount = pixel->points.count;
    }
}

void TSPixelChooserControl::refresh()
{
    update();
}

void TSPixelChooserControl::showEvent(QShowEvent* event)
{
    TSFullScreenControl::showEvent(event);
    update();
}

QPoint TSPixelChooserControl::pointPosition(int i) const
{
    const ImageModVariableDataPixel* pixel = fVariable ? fVariable->pixelData() : nullptr;
    const QPointF centre = imageRectHere().center();
    if (!pixel || i < 0 || i >= pixel->points.count)
        return centre.toPoint();
    float x = pixel->points[i].x;
    float y = pixel->points[i].y;
    // Only pixel values use (-1, -1) as the mark of an unplaced point; as fractions that pair is
    // converted like any other.
    const bool fractions = fVariable->controlStyle == kPointFractionStyle;
    // A point not placed, or not a number, is drawn at the centre.
    if (!std::isfinite(x) || !std::isfinite(y) || (!fractions && x == -1.0f && y == -1.0f))
        return QPoint(static_cast<int>(centre.x()), static_cast<int>(centre.y()));
    // A fraction of 0.25 in a medium 4000 pixels wide becomes x = 1000 before it is mapped to the
    // widget.
    if (fractions) {
        const QSize media = fDisplay->mediaSize();
        x *= static_cast<float>(media.width());
        y *= static_cast<float>(media.height());
    }
    float wx = 0.0f;
    float wy = 0.0f;
    fDisplay->imageToWidget(x, y, wx, wy);
    // Casting a float beyond the range of int is undefined, so non-finite and huge results fall
    // back to the centre before the casts below.
    if (!std::isfinite(wx) || !std::isfinite(wy) || std::fabs(wx) > 1e8f || std::fabs(wy) > 1e8f)
        return QPoint(static_cast<int>(centre.x()), static_cast<int>(centre.y()));
    const QPointF at = fromDisplay(QPointF(static_cast<int>(wx + 0.5f), static_cast<int>(wy + 0.5f)));
    return QPoint(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

bool TSPixelChooserControl::placeable(QPointF position) const
{
    float ix = 0.0f;
    float iy = 0.0f;
    return controlToImage(position, ix, iy) || fAllowOutside;
}

bool TSPixelChooserControl::setPoint(int i, QPointF position)
{
    ImageModVariableDataPixel* pixel = fVariable ? fVariable->pixelData() : nullptr;
    if (!pixel || i < 0 || i >= pixel->points.count)
        return false;
    float ix = 0.0f;
    float iy = 0.0f;
    const bool inside = controlToImage(position, ix, iy);
    if (!inside && !fAllowOutside)
        return false;
    // The inverse of the scaling in pointPosition: x = 1000 in a medium 4000 wide is stored as
    // 0.25. A medium without a size is refused, as it cannot be divided by.
    if (fVariable->controlStyle == kPointFractionStyle) {
        const QSize media = fDisplay->mediaSize();
        if (media.width() < 1 || media.height() < 1)
            return false;
        ix /= static_cast<float>(media.width());
        iy /= static_cast<float>(media.height());
    }
    pixel->points[i].x = ix;
    pixel->points[i].y = iy;
    emit didAdjust(this);
    return true;
}

void TSPixelChooserControl::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
    // Set before the early return, because mouseReleaseEvent needs them to tell a click from a
    // drag even when no disc can be dragged.
    fMoved = false;
    fPressPosition = event->pos();
    if (!displayHasMedia() || !fHandles || !fVariable || !fVariable->pixelData())
        return;
    const int count = fVariable->pixelData()->points.count;
    for (int i = 0; i < count; ++i) {
        const QPoint at = pointPosition(i);
        const double dx = at.x() - event->pos().x();
        const double dy = at.y() - event->pos().y();
        // The hit area is the drawn disc; a press exactly handleRadius from its centre still
        // counts.
        if (std::sqrt(dx * dx + dy * dy) > handleRadius)
            continue;
        fActivePoint = i;
        emit aboutToAdjust(this);
        setPoint(i, event->pos());
    }
}

void TSPixelChooserControl::mouseMoveEvent(QMouseEvent* event)
{
    // Once set, fMoved stays set until the next press, so a drag that returns to its start is not
    // taken for a click.
    if (event->pos() != fPressPosition)
        fMoved = true;
    if (fActivePoint < 0 || !displayHasMedia()) {
        event->ignore();
        return;
    }
    setPoint(fActivePoint, event->pos());
    event->accept();
}

void TSPixelChooserControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
    const ImageModVariableDataPixel* pixel = fVariable ? fVariable->pixelData() : nullptr;
    // placeable is asked first so that aboutToAdjust is not sent for a click that setPoint would
    // refuse for lying outside the image.
    if (!fMoved && pixel && pixel->points.count == 1 && displayHasMedia() && placeable(event->pos())) {
        emit aboutToAdjust(this);
        setPoint(0, event->pos());
        event->accept();
    }
    fActivePoint = -1;
}

void TSPixelChooserControl::paintEvent(QPaintEvent*)
{
    const ImageModVariableDataPixel* pixel = fVariable ? fVariable->pixelData() : nullptr;
    if (!pixel || !displayHasMedia())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto pen = [](const QColor& colour, qreal width) {
        QPen p(colour, width);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };
    const QColor white(255, 255, 255, 200);
    const QColor blue(114, 187, 255);
    bool lines = false;
    for (const GrowString& hint : fVariable->displayHints)
        lines = lines || sameText(hint, "drawpointswithline");
    // The lines go down first so that the discs or crosses cover their ends. Three points give two
    // lines; the path is not closed.
    if (lines && pixel->points.count >= 2) {
        painter.setPen(pen(white, 1));
        for (int i = 0; i + 1 < pixel->points.count; ++i)
            painter.drawLine(pointPosition(i), pointPosition(i + 1));
    }
    for (int i = 0; i < pixel->points.count; ++i) {
        const QPoint at = pointPosition(i);
        if (fHandles) {
            painter.setPen(pen(white, 1));
            painter.setBrush(QColor(55, 133, 205));
            painter.drawEllipse(QPointF(at), handleRadius, handleRadius);
            continue;
        }
        // The wider white cross is drawn first and the thin blue one over it, which leaves a light
        // edge around the blue.
        for (const auto& [colour, width] : {std::pair{white, 2.0}, std::pair{blue, 1.0}}) {
            painter.setPen(pen(colour, width));
            painter.drawLine(at.x() - 10, at.y(), at.x() + 10, at.y());
            painter.drawLine(at.x(), at.y() - 10, at.x(), at.y() + 10);
        }
    }
}
