/*
 * Maps pointer, wheel and text input to one value, and draws that value as a handle on a track
 * with an in and an out marker. Input passes through setValue, which applies the limits, carries a
 * dragged marker along, writes the bubble's text and emits sliderChanged on request; updateDisplay
 * then places the child labels. editingStarted goes out before the first change of a press, a
 * wheel burst or a text entry. An extendable range is recentred only once the input is over, so
 * setValue leaves its redraw to the caller. The bubble lives in the parent widget and can
 * disappear before the shuttle, so it is checked before use.
 */
#include "tsshuttlecontrol.h"

#include "ownedtimer.h"
#include "platform/numbertext.h"
#include "utilities/sampleconvert.h"
#include "wheeledit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <utility>

TSShuttleInfoWidget::TSShuttleInfoWidget(QWidget* parent) : QWidget(parent)
{
    setStyleSheet("background:transparent;"
                  "background-image:none;"
                  "border-image: url(:/img/shuttle_time_bg.png) 32 32 32 32;"
                  "border-top: 16px transparent;"
                  "border-bottom: 16px transparent;"
                  "border-right: 16px transparent;"
                  "border-left: 16px transparent;");
    resize(infoWidth, infoHeight);
}

void TSShuttleInfoWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect().translated(0, -3), Qt::AlignHCenter | Qt::AlignVCenter, text.c_str());
}

namespace {

// A marker or the handle: the picture at twice its logical size.
QLabel* handleLabel(QWidget* parent, const char* path)
{
    QLabel* label = new QLabel(parent);
    QPixmap pixmap(path);
    // width() still counts the picture's own pixels after the ratio is set, so the label's size
    // below is half of it: a picture 40 pixels wide gets a label 20 wide.
    pixmap.setDevicePixelRatio(2);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignHCenter);
    label->setFixedSize(pixmap.width() / 2, pixmap.height() / 2);
    return label;
}

QLabel* rangeLabel(QWidget* parent, Qt::Alignment alignment, float number)
{
    QLabel* label = new QLabel(QString::number(number, 'g', 6), parent);
    label->setStyleSheet("color: #666666;");
    label->setAlignment(alignment);
    return label;
}

} // namespace

TSShuttleControl::TSShuttleControl(QWidget* parent) : QWidget(parent)
{
    scrollTimer = ownedSingleShotTimer(this, &TSShuttleControl::scrollTimerFired);
    scrollFinishTimer = ownedSingleShotTimer(this, &TSShuttleControl::scrollFinishTimerFired);
    bubbleHideTimer = ownedSingleShotTimer(this, &TSShuttleControl::hideInfoTimerFired);
    setMouseTracking(true);

    background = new QLabel(this);
    background->setStyleSheet("background:transparent;"
                              "background-image:none;"
                              "border-image: url(:/img/shuttle_bg.png) 16 100 16 100;"
                              "border-top: 8px transparent;"
                              "border-bottom: 8px transparent;"
                              "border-right: 50px transparent;"
                              "border-left: 50px transparent;");
    inMarker = handleLabel(this, ":/img/shuttle_handle_left.png");
    outMarker = handleLabel(this, ":/img/shuttle_handle_right.png");
    handle = handleLabel(this, ":/img/shuttle_handle.png");

    // Without a parent there is nothing to float over; the bubble then stays inside.
    bubble = new TSShuttleInfoWidget(parent ? parent : this);
    bubble->hide();

    minimumLabel = rangeLabel(this, Qt::AlignLeft, minimum);
    maximumLabel = rangeLabel(this, Qt::AlignRight, maximum);
    textField = new QLineEdit(this);
    textField->setAlignment(Qt::AlignHCenter);
    textField->setStyleSheet("border-image: url(:/img/text_entry_bg.png) 4 4 4 4;"
                             "border-top: 4px transparent;"
                             "border-bottom: 4px transparent;"
                             "border-right: 4px transparent;"
                             "border-left: 4px transparent;"
                             "color: #ffffff;");
    textField->setTextMargins(-2, -2, -2, -2);
    connect(textField, &QLineEdit::editingFinished, this, &TSShuttleControl::textEdited);
    for (QObject* child : std::initializer_list<QObject*>{background, inMarker, outMarker, handle, minimumLabel,
                                                           maximumLabel, textField})
        ownedObjects.append(child);

    // Has to follow the creation of the labels, the text field and the bubble, because it sizes
    // them and runs updateDisplay, which reads them.
    setControlSize(200, 36);
    setMaximumHeight(36);
    setMinimumHeight(36);
    updateDisplay(false);
    dragging = false;
    textField->hide();
    minimumLabel->hide();
    maximumLabel->hide();
}

TSShuttleControl::~TSShuttleControl()
{
    // The bubble belongs to the parent; a tab closed right after a drag must not leave
    // it standing there.
    delete bubble.data();
    for (QObject* object : ownedObjects)
        delete object;
}

void TSShuttleControl::setControlSize(int w, int h)
{
    setFixedSize(w, h);
    controlWidth = float(w);
    centreX = float(w) * 0.5f;
    // The track is inset by the margin on both sides: a width of 200 with a margin of 10 gives a
    // track from 10 to 190.
    trackLeft = float(trackMargin);
    trackRight = float(w - trackMargin);
    background->resize(w, h);

    minimumLabel->setAlignment(Qt::AlignLeft);
    minimumLabel->move(saturateToInt(trackLeft - minimumLabel->width() + 58), h - 37);
    minimumLabel->setFixedSize(60, 20);
    maximumLabel->setAlignment(Qt::AlignRight);
    maximumLabel->move(saturateToInt(trackRight - 58), h - 37);
    maximumLabel->setFixedSize(60, 20);

    textField->move(saturateToInt(centreX - textField->width() / 2), 7);
    textField->setFixedSize(70, 18);
    textField->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    updateDisplay(false);
}

void TSShuttleControl::showBubble()
{
    if (bubble) {
        bubble->show();
        bubble->raise();
    }
}

void TSShuttleControl::setValue(float x, bool emitSignal)
{
    if (!std::isfinite(x))
        return;
    // Compared before the limits are applied, so pushing against a limit that is on still shows
    // the bubble and restarts its delay.
    if (x != value) {
        bubbleHideTimer->stop();
        bubbleHideTimer->start(bubbleHideDelay);
        showBubble();
    }
    value = limited(x);
    // During a marker drag the value and the marker's point are the same number, so the marker
    // follows any change made through here, not only the pointer's.
    if (markerDragged == kMarkerIn)
        inPoint = value;
    else if (markerDragged == kMarkerOut)
        outPoint = value;
    // When the dragged point passes the other one, the two swap and the drag changes sides, which
    // keeps inPoint <= outPoint. With in 0.2 and out 0.6, dragging in to 0.7 gives in 0.6 and out
    // 0.7; the drag now holds the out marker, so the next move changes out and leaves in at 0.6.
    if (inPoint > outPoint) {
        std::swap(inPoint, outPoint);
        if (markerDragged != kMarkerNone)
            markerDragged = markerDragged == kMarkerIn ? kMarkerOut : kMarkerIn;
    }

    // The bubble always reads through the shown range.
    const float t = fractionOf(value) * (shownMaximum - shownMinimum) + shownMinimum;
    // Splits the shown seconds: 75.25 gives 1 minute, 15 seconds and 250 milliseconds, printed as
    // 01:15:250. The clamps keep a rounding error from producing a negative part.
    const int minutes = saturateToInt(t) / 60;
    const int seconds = saturateToInt(clampFloat(t - float(minutes) * 60.0f, 0.0f, 60.0f));
    const int milliseconds = saturateToInt(clampFloat((t - float(saturateToInt(t))) * 1000.0f, 0.0f, 1000.0f));
    if (bubble) {
        bubble->text = GrowString(formatC("%02i:%02i:%03i", minutes, seconds, milliseconds).c_str());
        bubble->update();
    }

    // An extendable range is not drawn here. The pointer handlers call updateDisplay themselves,
    // and the wheel and text handlers rely on recenterRange.
    if (!extendable)
        updateDisplay(false);
    if (emitSignal)
        emit sliderChanged(this);
}

void TSShuttleControl::recenterRange()
{
    if (recentreWindow())
        updateDisplay(true);
}

void TSShuttleControl::updateDisplay(bool centred)
{
    const float track = trackRight - trackLeft;
    // A marker or the handle centred over the track's place of a value.
    auto left = [&](float fraction, const QLabel* label) {
        // The label's middle goes to the value's place. On a track from 10 to 190, fraction 0.5 is
        // at 100, so a label 20 wide has its left edge at 90 before the added half that serves the
        // conversion to whole pixels.
        return saturateToInt((track * fraction + trackLeft - float(label->width()) * 0.5f) + 0.5f);
    };
    const int y = (height() - handle->height()) / 2;
    // An empty range has no middle: everything stands at its start.
    handle->move(left(centred && maximum != minimum ? 0.5f : fractionOf(value), handle), y);

    if (bubble) {
        // The bubble is a child of another widget, so the handle's position is mapped into that
        // widget first. The bubble is then centred on the handle and its lower edge overlaps the
        // handle's top by 4 pixels.
        QPoint at = mapTo(bubble->parentWidget(), handle->pos());
        at += QPoint(handle->width() / 2 - bubble->width() / 2, -(bubble->height() - 4));
        bubble->move(at);
    }

    inMarker->move(left(fractionOf(inPoint), inMarker), y);
    outMarker->move(left(fractionOf(outPoint), outMarker), y);

    minimumLabel->setText(minimumText());
    maximumLabel->setText(maximumText());
    textField->setText(valueText());
    update();
}

void TSShuttleControl::setValueFromPointer(int x)
{
    setValue(minimum + (maximum - minimum) * trackFraction(float(x), trackLeft, trackRight), true);
    // Needed for an extendable range, which setValue does not draw. The range itself stays put
    // until the release, so the pointer keeps the same scale throughout the drag.
    updateDisplay(false);
}

void TSShuttleControl::mousePressEvent(QMouseEvent* event)
{
    bubbleHideTimer->stop();
    showBubble();
    emit editingStarted(this);
    dragging = true;

    // The handle is tested first: where it covers a marker, the play position moves.
    const QPoint at = event->pos();
    if (!handle->geometry().contains(at) && inMarker->geometry().contains(at)) {
        markerDragged = kMarkerIn;
        // The play position jumps to the marker's point, not to the pointer, so the press alone
        // leaves the marker where it was. The pointer's own x counts from the first move on.
        setValue(inPoint, true);
        updateDisplay(false);
    } else if (!handle->geometry().contains(at) && outMarker->geometry().contains(at)) {
        markerDragged = kMarkerOut;
        setValue(outPoint, true);
        updateDisplay(false);
    } else {
        markerDragged = kMarkerNone;
        setValueFromPointer(at.x());
    }
}

void TSShuttleControl::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so moves also arrive with no button down; only those between a press
    // and its release may change the value.
    if (dragging)
        setValueFromPointer(event->pos().x());
}

void TSShuttleControl::mouseReleaseEvent(QMouseEvent*)
{
    // The drag ends here: later frame steps, playback, wheel or text move the play position only.
    dragging = false;
    markerDragged = kMarkerNone;
    // Runs after the marker is let go. From here the bubble stays for the full delay, counted from
    // the release even if the last change was earlier.
    recenterRange();
    bubbleHideTimer->start(bubbleHideDelay);
}

void TSShuttleControl::wheelEvent(QWheelEvent* event)
{
    gatherWheel(event->angleDelta().x(), event->angleDelta().y());
    gatherWheelSteps(event, scrollTimer);
}

void TSShuttleControl::scrollTimerFired()
{
    // One burst of wheel steps is one edit: editingStarted goes out only while scrollIdle is set,
    // and scrollFinishTimerFired sets it again once the wheel has rested.
    if (scrollIdle)
        emit editingStarted(this);
    setValue(takeWheelValue(controlWidth), true);
    recenterRange();
    holdWheelEditOpen(scrollIdle, scrollFinishTimer);
}

void TSShuttleControl::scrollFinishTimerFired()
{
    scrollIdle = true;
}

void TSShuttleControl::hideInfoTimerFired()
{
    if (bubble)
        bubble->hide();
}

void TSShuttleControl::textEdited()
{
    emit editingStarted(this);
    const float typed = float(parseDoubleC(textField->text().toUtf8().constData()));
    // The field shows values of the shown range, so typed text goes back through fromShown when
    // that mapping is on. The setText in updateDisplay does not emit editingFinished, so the
    // redraw cannot start another edit.
    setValue(mapToShownRange ? fromShown(typed) : typed, true);
    recenterRange();
}

void TSShuttleControl::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void TSShuttleControl::paintEvent(QPaintEvent*) {}
