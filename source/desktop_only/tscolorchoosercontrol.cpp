/*
 * Tells a click from a drag over the photo and turns the click into a colour for the setting. The
 * press clears fMoved, a move with a button held sets it, and the release samples only if it is
 * still clear. Press and move events are ignored after use, so Qt passes them on to the parent
 * display. The disc and the click use different lookups: pixelAtWidgetPos for the hover,
 * sampleBeforeFilter for the stored colour.
 */
#include "tscolorchoosercontrol.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodvariable.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TSColorChooserControl::TSColorChooserControl(ImageModVariable* variable, TSMediaWidget* display,
                                             GrowArray<ImageMod*> precedingFilters, bool ownsFilters)
    : TSFullScreenControl(display)
    , fVariable(variable)
    , fPrecedingFilters(std::move(precedingFilters))
    , fOwnsFilters(ownsFilters)
{
    // Without tracking, Qt reports moves only while a button is down, which is just when the disc
    // is hidden.
    setMouseTracking(true);
}

TSColorChooserControl::~TSColorChooserControl()
{
    if (fOwnsFilters)
        for (ImageMod* filter : fPrecedingFilters)
            delete filter;
}

void TSColorChooserControl::mousePressEvent(QMouseEvent* event)
{
    fMoved = false;
    fPointer = event->pos();
    fPointerInside = true;
    fButtons = event->buttons();
    update();
    event->ignore();
}

void TSColorChooserControl::mouseMoveEvent(QMouseEvent* event)
{
    fPointer = event->pos();
    fPointerInside = true;
    fButtons = event->buttons();
    // There is no distance threshold: one move event with a button held makes the gesture a drag.
    if (event->buttons() != Qt::NoButton)
        fMoved = true;
    if (displayHasMedia()) {
        const QPointF at = toDisplay(event->pos());
        fHoverSample = fDisplay->pixelAtWidgetPos(static_cast<int>(at.x()), static_cast<int>(at.y()));
    }
    update();
    event->ignore();
}

void TSColorChooserControl::mouseReleaseEvent(QMouseEvent* event)
{
    fPointer = event->pos();
    fButtons = event->buttons();
    ImageModVariableDataColor* colour = fVariable ? fVariable->colorData() : nullptr;
    // A drag's release is ignored too, so the display also receives the end of the pan.
    if (fMoved || !colour || !displayHasMedia() || !imageRectHere().contains(event->pos())) {
        event->ignore();
        return;
    }
    const QPointF at = toDisplay(event->pos());
    GrowArray<ImageMod*> filters = fPrecedingFilters; // the display consumes the list, not the filters
    const PixelSample sample =
        fDisplay->sampleBeforeFilter(static_cast<int>(at.x()), static_cast<int>(at.y()), std::move(filters));
    if (!sample.valid) {
        event->ignore();
        return;
    }
    // Must precede the writes, so that the undo step holds the old colour.
    emit aboutToAdjust(this);
    colour->red = sample.r;
    colour->green = sample.g;
    colour->blue = sample.b;
    emit didAdjust(this);
    update();
    event->accept();
}

void TSColorChooserControl::leaveEvent(QEvent* event)
{
    fPointerInside = false;
    update();
    TSFullScreenControl::leaveEvent(event);
}

void TSColorChooserControl::paintEvent(QPaintEvent*)
{
    if (!fPointerInside || fButtons != Qt::NoButton || !imageRectHere().contains(fPointer))
        return;
    // NaN and infinity become 0 before the integer conversion, which is undefined for them.
    const auto channel = [](float v) { return std::isfinite(v) ? std::clamp(static_cast<int>(v), 0, 255) : 0; };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(114, 187, 255), 1);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(QColor(channel(fHoverSample.r), channel(fHoverSample.g), channel(fHoverSample.b)));
    // Beside the pointer, up and to the left unless that would leave the control.
    const int dx = fPointer.x() < 30 ? 16 : -16;
    // The limit of 30 is the offset 16 plus the radius 14, so at 30 the disc just touches the
    // edge. A pointer at (10, 100) puts the centre at (26, 84).
    const int dy = fPointer.y() < 30 ? 16 : -16;
    painter.drawEllipse(QPointF(fPointer.x() + dx, fPointer.y() + dy), 14, 14);
}
