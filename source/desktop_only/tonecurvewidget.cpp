/*
 * Edits a tone or hue, saturation or brightness curve by mouse, wheel and keyboard, and paints it.
 * Pointer positions are turned into curve units from 0 to 1, with y pointing up, and placePoint
 * applies the limits before the curve's lookup table is rebuilt. Hovering chooses the selected
 * point; pressing, the wheel and the delete keys then act on that choice. The geometry is worked
 * out anew by updatePlotArea at the start of the handlers that need it. The free functions at the
 * end tie an editor to a variable: create, write back, refresh and size.
 */
#include "tonecurvewidget.h"

#include "filters/engine/imagemodvariable.h"
#include "ownedtimer.h"
#include "screendevicepixelratio.h"
#include "utilities/colormath.h"
#include "utilities/sampleconvert.h"
#include "wheeledit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// An inner point dragged this far outside the plot is deleted.
constexpr float kDragOutside = 0.3f;
// Hovering selects the nearest point within this distance, in curve units.
constexpr float kHoverDistance = 0.05f;

QPen widthPen(const QColor& colour, float width)
{
    QPen pen(colour);
    pen.setWidth(saturateToInt(width));
    return pen;
}

} // namespace

ToneCurveWidget::ToneCurveWidget(QWidget* parent, int editorMode)
    : QWidget(parent), mode(editorMode)
{
    const float r = screenDevicePixelRatio;
    curvePen = QPen(Qt::white);
    curvePen.setCosmetic(true);
    shadowPen = QPen(Qt::black);
    shadowPen.setCosmetic(true);
    pointPen = widthPen(QColor(86, 158, 230), r);
    selectedPointPen = widthPen(QColor(255, 0, 0), r);
    gridPen = widthPen(QColor(127, 127, 127, 130), r);
    referencePen = widthPen(QColor(200, 200, 200, 255), r * 1.5f);

    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, moves arrive only while a button is down, and hovering could not select a
    // point.
    setMouseTracking(true);
    scrollTimer = ownedSingleShotTimer(this, &ToneCurveWidget::scrollTimerFired);
    scrollFinishTimer = ownedSingleShotTimer(this, &ToneCurveWidget::scrollFinishTimerFired);

    // The picture is 60 x 36 pixels: a 30 x 18 handle.
    hueHandleImage = QPixmap(":/img/hue_handle.png");
    // With a pixel ratio of 2 the 60 x 36 pixels count as 30 x 18 and keep their detail; at a
    // ratio of 1 the picture itself is scaled down to that size.
    if (r != 1.0f)
        hueHandleImage.setDevicePixelRatio(r);
    else
        hueHandleImage =
            hueHandleImage.scaled(hueHandleImage.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // The tone reference is the diagonal, where output equals input. The other modes use a flat
    // line at 0.5 and give 12 pixels of height to the colour strip.
    if (mode == kModeTone) {
        referencePoints = {CurvePoint{0, 0}, CurvePoint{1, 1}};
    } else {
        stripHeight = 12;
        referencePoints = {CurvePoint{0, 0.5f}, CurvePoint{1, 0.5f}};
    }
}

// Runs before QWidget's destructor. An object that is also a Qt child leaves its parent's list
// when deleted here, so it is not deleted a second time.
ToneCurveWidget::~ToneCurveWidget()
{
    for (QObject* object : ownedObjects)
        delete object;
}

// Emits no curveChanged, so loading a curve is not reported as an edit.
void ToneCurveWidget::setCurve(const Curve& source)
{
    curve.cyclic = source.cyclic;
    curve.points = source.points;
    curve.table = source.table;
    curve.hueOffset = source.hueOffset;
    // An editor needs two end points; a source with fewer gets the diagonal.
    if (curve.points.count < 2)
        curve.points = {CurvePoint{0, 0}, CurvePoint{1, 1}};
    // The source's table is kept if it has the full size and still belongs to the points;
    // otherwise it is rebuilt.
    if (curve.points.count != source.points.count || curve.table.count != kCurveTableSize)
        curve.smooth();
    // Inverse of the formula in mouseMoveEvent: offset 0 puts the handle at 1, 180 at 0 and 360 at
    // -1. Other offsets are clamped for the handle alone.
    setHueHandlePosition((180.0f - curve.hueOffset) / 180.0f);
    // The indexes belonged to the points that were replaced.
    pressedPoint = selectedPoint = -1;
    draggingHueHandle = false;
    update();
}

void ToneCurveWidget::setReferenceLine(const GrowArray<CurvePoint>& points)
{
    referencePoints = points;
    update();
}

// Moves the handle but neither changes the curve's offset nor repaints; callers do both.
void ToneCurveWidget::setHueHandlePosition(float position)
{
    hueHandlePosition = clampFloat(position, -1.0f, 1.0f);
    updatePlotArea();
}

void ToneCurveWidget::updatePlotArea()
{
    plotWidth = float(width()) - 2 * margin;
    plotHeight = float(height()) - 2 * margin - stripHeight;
    const QRect plot(saturateToInt(margin), saturateToInt(margin), saturateToInt(plotWidth), saturateToInt(plotHeight));
    if (mode == kModeTone) {
        // An empty rectangle contains no point, so the handle and strip tests fail in tone mode.
        stripRect = QRect();
        hueHandleRect = QRect();
        return;
    }
    // QRect::bottom() is the last row inside the plot, so one more is the first row below it.
    stripRect = QRect(saturateToInt(margin + 0.5f), plot.bottom() + 1, saturateToInt(plotWidth + 1),
                      saturateToInt(stripHeight));
    if (mode == kModeHue) {
        const qreal ratio = hueHandleImage.devicePixelRatio();
        hueHandleRect = QRect(0, 0, saturateToInt(hueHandleImage.width() / ratio),
                              saturateToInt(hueHandleImage.height() / ratio));
        // Position -1 is the left end of the plot's width, 0 the middle and 1 the right end.
        hueHandleRect.moveCenter(QPoint(stripRect.center().x() + saturateToInt(plotWidth * 0.5f * hueHandlePosition),
                                        stripRect.center().y()));
    }
}

// With margin 10 and a 200 x 200 plot, pixel (60, 60) gives (0.25, 0.75). The result is not
// clamped, since dragging a point out of the plot relies on values beyond 0 and 1. It divides by
// the plot size, so callers check hasPlot() first.
QPointF ToneCurveWidget::curvePosition(const QPoint& at) const
{
    return QPointF((float(at.x()) - margin) / plotWidth, (plotHeight - float(at.y()) + margin) / plotHeight);
}

QPoint ToneCurveWidget::pixelOf(const CurvePoint& p) const
{
    return QPoint(saturateToInt(p.x * plotWidth + margin + 0.5f),
                  saturateToInt(plotHeight - plotHeight * p.y + margin + 0.5f));
}

// Moves one point within its limits and rebuilds the table. An index out of range is ignored.
void ToneCurveWidget::placePoint(int index, float x, float y)
{
    const int n = curve.points.count;
    if (index < 0 || index >= n)
        return;
    if (isEndPoint(index))
        x = clampFloat(x, 0, 1);
    y = clampFloat(y, 0, 1);
    const float low = index > 0 ? curve.points[index - 1].x : 0.0f;
    const float high = index < n - 1 ? curve.points[index + 1].x : 1.0f;
    // Neighbours bound x, so points cannot change order and indexes stay valid during a drag:
    // between 0.2 and 0.5, a wish for 0.7 ends at 0.5.
    x = clampFloat(x, low, high);
    // Hue is a circle, so both ends stand for the same hue: they stay at x 0 and 1 and share one
    // y.
    if (mode == kModeHue && index == 0) {
        x = 0;
        curve.points[n - 1].y = y;
    } else if (mode == kModeHue && index == n - 1) {
        x = 1;
        curve.points[0].y = y;
    }
    curve.points[index] = CurvePoint{x, y};
    curve.smooth();
}

void ToneCurveWidget::mousePressEvent(QMouseEvent* event)
{
    updatePlotArea();
    if (!hasPlot())
        return;
    lastPointerPosition = event->pos();
    // Sent before anything changes, so a listener still finds the curve as it was.
    emit editingStarted(this);
    if (event->button() == Qt::RightButton) {
        // Nothing is pressed: the menu that follows takes the release.
        emit rightClicked(this);
        return;
    }
    // Takes the point that hovering selected; the press does no search of its own.
    pressedPoint = selectedPoint >= 0 && selectedPoint < curve.points.count ? selectedPoint : -1;

    const QPointF at = curvePosition(event->pos());
    if (pressedPoint >= 0) {
        // Keeps the point from jumping to the pointer: a point at 0.50 pressed at 0.48 stores
        // 0.02, and a move to 0.60 then places it at 0.62.
        grabX = curve.points[pressedPoint].x - float(at.x());
        grabY = curve.points[pressedPoint].y - float(at.y());
        return;
    }
    if (hueHandleRect.contains(event->pos())) {
        draggingHueHandle = true;
        return;
    }

    // Finds the first point right of the pointer, from index 1 on so that the first point stays
    // first. With points at 0, 0.4 and 1 and a press at 0.6, g is 2.
    int g = 1;
    for (int i = 1; i < curve.points.count; ++i) {
        if (curve.points[i].x > float(at.x())) {
            g = i;
            break;
        }
    }
    curve.insertPoint(g);
    // The new point counts as pressed, so the same press goes on to drag it.
    pressedPoint = selectedPoint = g;
    grabX = curve.points[g].x - float(at.x());
    grabY = curve.points[g].y - float(at.y());
    update();
    emit curveChanged(this);
}

void ToneCurveWidget::mouseMoveEvent(QMouseEvent* event)
{
    lastPointerPosition = event->pos();
    updatePlotArea();
    if (!hasPlot())
        return;
    const QPointF at = curvePosition(event->pos());

    if (draggingHueHandle) {
        // Distance from the plot's middle as a share of half its width: with margin 10 and width
        // 200, x = 160 gives 0.5, and the offset becomes 90. The offset is read from the clamped
        // position, so it stays within 0 to 360.
        setHueHandlePosition((float(event->x()) - margin - plotWidth * 0.5f) / (plotWidth * 0.5f));
        curve.hueOffset = 180.0f - hueHandlePosition * 180.0f;
        update();
        emit curveChanged(this);
        return;
    }

    if (pressedPoint < 0 || pressedPoint >= curve.points.count) {
        int nearest = -1;
        float nearestDistance = 0;
        for (int i = 0; i < curve.points.count; ++i) {
            const float dx = curve.points[i].x - float(at.x());
            const float dy = curve.points[i].y - float(at.y());
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (nearest < 0 || distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
        // The distance is in curve units, so on a plot that is not square the reach in pixels
        // differs between x and y.
        if (nearestDistance > kHoverDistance)
            nearest = -1;
        if (nearest != selectedPoint) {
            selectedPoint = nearest;
            update();
        }
        return;
    }

    const float fx = float(at.x()) + grabX;
    const float fy = float(at.y()) + grabY;
    // A point dragged to 1.2 is held at 1 by placePoint; at 1.4 it is removed. End points are
    // exempt and always stay.
    auto near = [](float v) { return v >= -kDragOutside && v <= 1 + kDragOutside; };
    if ((near(fx) && near(fy)) || isEndPoint(pressedPoint)) {
        placePoint(pressedPoint, fx, fy);
    } else {
        curve.removePoint(pressedPoint);
        // With no pressed point, further moves of this drag only hover.
        pressedPoint = selectedPoint = -1;
    }
    update();
    emit curveChanged(this);
}

void ToneCurveWidget::mouseReleaseEvent(QMouseEvent* event)
{
    lastPointerPosition = event->pos();
    draggingHueHandle = false;
    // selectedPoint is kept, so the delete keys and the wheel can still act on the point.
    pressedPoint = -1;
}

void ToneCurveWidget::keyPressEvent(QKeyEvent* event)
{
    const bool deleting = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!deleting || selectedPoint < 0 || selectedPoint >= curve.points.count) {
        QWidget::keyPressEvent(event);
        return;
    }
    // On an end point the key is accepted but does nothing.
    if (!isEndPoint(selectedPoint)) {
        curve.removePoint(selectedPoint);
        pressedPoint = selectedPoint = -1;
        update();
        emit curveChanged(this);
    }
    event->accept();
}

// Only adds up the deltas; scrollTimerFired applies the sums in one step.
void ToneCurveWidget::wheelEvent(QWheelEvent* event)
{
    wheelHorizontal += float(event->angleDelta().x());
    wheelVertical += float(event->angleDelta().y());
    gatherWheelSteps(event, scrollTimer);
}

void ToneCurveWidget::scrollTimerFired()
{
    updatePlotArea();
    // Scales the step with the widget: at 250 x 250 a wheel notch of 120 moves a point by 120 *
    // 0.00025 = 0.03.
    const float s = float(std::min(width(), height())) * 0.000001f;
    if (selectedPoint >= 0 && selectedPoint < curve.points.count) {
        // Sent for the first step of a wheel edit; scrollFinishTimerFired sets the flag again when
        // the edit is over.
        if (scrollIdle)
            emit editingStarted(this);
        const CurvePoint& p = curve.points[selectedPoint];
        placePoint(selectedPoint, p.x - wheelHorizontal * s, p.y + wheelVertical * s);
        update();
        emit curveChanged(this);
    } else if (mode == kModeHue && stripRect.contains(lastPointerPosition)) {
        // The handle's range from -1 to 1 is twice as long as a curve axis, hence the factor 2.
        setHueHandlePosition(hueHandlePosition - wheelHorizontal * s * 2);
        curve.hueOffset = 180.0f - 180.0f * hueHandlePosition;
        update();
        emit curveChanged(this);
    }
    // Cleared even when nothing was hit, or the leftover would move the next point selected.
    wheelHorizontal = wheelVertical = 0;
    holdWheelEditOpen(scrollIdle, scrollFinishTimer);
}

void ToneCurveWidget::scrollFinishTimerFired()
{
    scrollIdle = true;
}

void ToneCurveWidget::enterEvent(QEvent*)
{
    hovered = true;
    update();
}

void ToneCurveWidget::leaveEvent(QEvent*)
{
    hovered = false;
    update();
}

void ToneCurveWidget::paintEvent(QPaintEvent*)
{
    updatePlotArea();
    if (!hasPlot())
        return;
    const float r = screenDevicePixelRatio;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect plot(saturateToInt(margin), saturateToInt(margin), saturateToInt(plotWidth), saturateToInt(plotHeight));

    QImage strip;
    if (mode != kModeTone && stripRect.width() > 0 && stripRect.height() > 0) {
        strip = QImage(stripRect.size(), QImage::Format_RGB32);
        const float stripWidth = float(stripRect.width());
        for (int column = 0; column < strip.width(); ++column) {
            const float w = float(column) / stripWidth;
            float rgb[3];
            // In hue mode the offset turns the circle: with offset 90, w = 0.5 shows 270, and w =
            // 0.9 gives 414, which wraps to 54. The saturation strip also brightens from 0.3 to 1.
            if (mode == kModeHue)
                hsvToRgb(rgb, std::fmod(w * 360.0f + curve.hueOffset, 360.0f), 1, 1);
            else if (mode == kModeBrightness)
                hsvToRgb(rgb, 0, 0, w);
            else
                hsvToRgb(rgb, 0, w, 0.3f + 0.7f * w);
            const QRgb colour = qRgb(saturateToByte(rgb[0]), saturateToByte(rgb[1]), saturateToByte(rgb[2]));
            for (int y = 0; y < strip.height(); ++y)
                strip.setPixel(column, y, colour);
        }
    }

    if (hovered) {
        painter.setPen(gridPen);
        painter.drawRect(plot);
        for (int quarter = 1; quarter < 4; ++quarter) {
            const int x = plot.left() + saturateToInt(plotWidth * float(quarter) * 0.25f);
            const int y = plot.top() + saturateToInt(plotHeight * float(quarter) * 0.25f);
            painter.drawLine(x, plot.top(), x, plot.top() + plot.height());
            painter.drawLine(plot.left(), y, plot.left() + plot.width(), y);
        }
    }

    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(referencePen);
    for (int i = 1; i < referencePoints.count; ++i)
        painter.drawLine(pixelOf(referencePoints[i - 1]), pixelOf(referencePoints[i]));

    if (!strip.isNull())
        painter.drawImage(stripRect.topLeft(), strip);
    if (mode == kModeHue && hovered)
        painter.drawPixmap(hueHandleRect, hueHandleImage);

    QPolygonF line;
    const int columns = saturateToInt(plotWidth);
    // One sample per pixel column, both edges included: a width of 200 gives 201. Without a full
    // table the line lies at 0.
    for (int column = 0; column <= columns; ++column) {
        const float y = curve.table.count == kCurveTableSize ? curve.lookup(float(column) / plotWidth) : 0.0f;
        line << QPointF(float(column) + margin, plotHeight - plotHeight * y + margin);
    }
    shadowPen.setColor(QColor(0, 0, 0, 50));
    shadowPen.setWidth(saturateToInt(r * 3));
    curvePen.setWidth(saturateToInt(r));
    // The wide, faint shadow goes first so that the curve lies on top of it.
    painter.setPen(shadowPen);
    painter.drawPolyline(line);
    painter.setPen(curvePen);
    painter.drawPolyline(line);

    for (int i = 0; i < curve.points.count; ++i) {
        const QPointF at = pixelOf(curve.points[i]);
        painter.setPen(shadowPen);
        painter.drawEllipse(at, 2, 2);
        painter.setPen(i == selectedPoint ? selectedPointPen : pointPen);
        painter.drawEllipse(at, 1, 1);
        painter.drawEllipse(at, 2, 2);
    }
}

// Control styles other than the three tested give a tone editor. It is hidden explicitly, so
// showing the parent does not show it; the caller must.
ToneCurveWidget* makeCurveControl(QWidget* parent, const ImageModVariable& variable)
{
    int mode = ToneCurveWidget::kModeTone;
    if (variable.controlStyle == 9)
        mode = ToneCurveWidget::kModeBrightness;
    else if (variable.controlStyle == 10)
        mode = ToneCurveWidget::kModeSaturation;
    else if (variable.controlStyle == 11)
        mode = ToneCurveWidget::kModeHue;
    auto* editor = new ToneCurveWidget(parent, mode);
    editor->hide();
    if (const ImageModVariableDataCurve* data = variable.curveData()) {
        editor->setCurve(data->curve);
        if (data->hasReferenceLine)
            editor->setReferenceLine(data->referenceLine);
    }
    return editor;
}

void writeCurveControl(const ToneCurveWidget& editor, ImageModVariable& variable)
{
    variable.setCurve(editor.curve);
}

void syncCurveControl(ToneCurveWidget& editor, const ImageModVariable& variable)
{
    const Curve* curve = variable.curve();
    // setCurve drops the pressed and selected points, so an equal curve must not be set again, or
    // a refresh would end a drag.
    if (curve && *curve != editor.curve)
        editor.setCurve(*curve);
}

// Tone editors are squares of up to 250 pixels. The others are half as high as wide, up to 600: a
// share of 800 gives 600 x 300. A negative share counts as 0.
void sizeCurveControl(ToneCurveWidget& editor, int share)
{
    share = std::max(share, 0);
    if (editor.mode == ToneCurveWidget::kModeTone) {
        editor.resize(std::min(share, 250), std::min(share, 250));
    } else {
        const int width = std::min(share, 600);
        editor.resize(width, saturateToInt(width * 0.5));
    }
}
