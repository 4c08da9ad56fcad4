/*
 * Turns a content range into a draggable capsule, and turns drags and wheel steps back into a
 * position. Range, drag, wheel and resize all end in updateHandle, which derives the handle's
 * length and place from the value. Except after setRange, scrolled then tells the listener where
 * to put its content. The handle is a transparent child that takes the mouse, while the scroller
 * paints the visible shape at the handle's geometry.
 */
#include "tsscroller.h"

#include "utilities/sampleconvert.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// The position's share of the range; an empty range keeps everything at the start.
float shareOf(float position, float range)
{
    return range > 0.0f ? position / range : 0.0f;
}

} // namespace

TSScroller::TSScroller(QWidget* parent)
    : QWidget(parent), activateTimer(new QTimer), handleBrush(QColor(100, 100, 100, 255)), handlePen(QColor(0, 0, 0, 0))
{
    connect(activateTimer, &QTimer::timeout, this, &TSScroller::activateTimerFired);
    background = new QLabel(this);
    background->setStyleSheet("background-color:transparent;"
                              "border-image: none;"
                              "border: 0px;");
    handle = new TSScrollerHandle(this);
    connect(handle, &TSScrollerHandle::dragged, this, &TSScroller::handleDragged);
    ownedObjects.append(activateTimer);
    ownedObjects.append(background);
    ownedObjects.append(handle);
    updateHandle();
}

TSScroller::~TSScroller()
{
    for (QObject* object : ownedObjects)
        delete object;
}

void TSScroller::setRange(float newMaximum, float newPage)
{
    minimum = 0;
    maximum = newMaximum;
    page = newPage;
    // A shorter range could leave the old value past its end, so it is clamped before the handle
    // is placed. No scrolled goes out here; a caller that shrinks the range has to read value
    // itself.
    value = clampFloat(value, 0.0f, std::max(0.0f, maximum));
    handle->setVisible(maximum > page);
    updateHandle();
}

void TSScroller::updateHandle()
{
    background->move(0, 0);
    background->resize(size());
    const float range = maximum - minimum;
    if (!horizontal) {
        // The handle is to the track what the page is to the range, but at least 10 pixels long.
        // With height 200, page 100 and range 400 the length is 50 and freeTrack 150; value 200 is
        // a share of 0.5 and puts the handle at y = 75.
        const float length = range > 0.0f ? std::max(10.0f, height() * page / range) : 10.0f;
        handle->setFixedSize(width(), saturateToInt(length));
        freeTrack = height() - length;
        handle->move(0, saturateToInt(shareOf(value, range) * freeTrack));
    } else {
        const float length = range > 0.0f ? std::max(10.0f, page / range * width()) : 10.0f;
        handle->setFixedSize(saturateToInt(length), height());
        freeTrack = width() - length;
        handle->move(saturateToInt(shareOf(value, range) * freeTrack), 0);
    }
}

void TSScroller::handleDragged(QPoint pixels)
{
    // Without a free track the handle cannot move.
    if (freeTrack != 0.0f) {
        const float moved = float(horizontal ? pixels.x() : pixels.y());
        // The inverse of updateHandle: 15 pixels on a free track of 150 with range 400 add 40 to
        // the value.
        value = clampFloat(value + moved * (maximum - minimum) / freeTrack, minimum, maximum);
    }
    updateHandle();
    emit scrolled(value);
}

void TSScroller::addMomentum(float delta)
{
    const double x = static_cast<float>(delta * 1.6) * 0.3;
    if (maximum - minimum <= page)
        return;
    pendingImpulse += static_cast<float>(x);
    // Steps that arrive while the timer runs only add to pendingImpulse, so a burst becomes one
    // move when activateTimerFired stops the timer and applies the sum.
    if (!activateTimer->isActive())
        activateTimer->start(5);
}

void TSScroller::activateTimerFired()
{
    activateTimer->stop();
    value = clampFloat(value + pendingImpulse, minimum, maximum);
    updateHandle();
    emit scrolled(value);
    pendingImpulse = 0;
}

void TSScroller::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateHandle();
    emit scrolled(value);
}

void TSScroller::paintEvent(QPaintEvent* event)
{
    if (handle->isHidden()) {
        event->accept();
        return;
    }
    QRectF r = handle->geometry();
    if (horizontal)
        r.setHeight(r.height() - 5);
    // The capsule is a rectangle shortened by its thickness, with a circle centred on each end. A
    // vertical handle 10 wide and 50 long at y = 75 gives a rectangle from 80 to 120 and circles
    // that reach 75 and 125.
    const qreal c = horizontal ? r.height() : r.width();
    const qreal d = saturateToInt(c * 0.5);
    if (horizontal) {
        r.setWidth(r.width() - c);
        r.moveLeft(r.x() + d);
    } else {
        r.setHeight(r.height() - c);
        r.moveTop(r.y() + d);
    }
    QPainter painter(this);
    painter.setBrush(handleBrush);
    painter.setPen(handlePen);
    painter.drawRect(r);
    painter.setRenderHint(QPainter::Antialiasing);
    const int diameter = saturateToInt(c);
    if (horizontal) {
        painter.drawEllipse(QRectF(r.x() - d, r.y(), diameter, diameter));
        painter.drawEllipse(QRectF(r.x() + r.width() - d, r.y(), diameter, diameter));
    } else {
        painter.drawEllipse(QRectF(r.x(), r.y() - d, diameter, diameter));
        painter.drawEllipse(QRectF(r.x(), r.y() + r.height() - d, diameter, diameter));
    }
    event->accept();
}

TSScrollerHandle::TSScrollerHandle(QWidget* scroller) : QLabel(scroller)
{
    setMouseTracking(false);
    setStyleSheet("background-color: transparent;"
                  "border-image: none;"
                  "border: 0px;");
}

void TSScrollerHandle::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Kept in the scroller's coordinates: the handle moves during the drag, so positions in its
    // own coordinates would shift with it.
    lastPoint = mapToParent(event->pos());
}

void TSScrollerHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint point = mapToParent(event->pos());
    emit dragged(point - lastPoint);
    lastPoint = point;
}
