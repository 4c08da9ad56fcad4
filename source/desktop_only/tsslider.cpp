/*
 * Implements a slider that paints its own tick marks and handle, and connects it to a filter
 * variable. Pointer, wheel and text input set the value through setValue, which applies the limits
 * but emits nothing; the input handlers emit sliderChanged themselves, so code can set a value
 * silently. An extendable range is recentred around the value after the input ends. The free
 * functions at the end build a slider from a variable, write its value back and bring it up to
 * date when the variable changes elsewhere.
 */
#include "tsslider.h"

#include "ownedtimer.h"
#include "wheeledit.h"
#include "filters/engine/imagemodvariable.h"
#include "utilities/sampleconvert.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// The caller owns the returned picture; the ratio of 2 makes it draw at half its pixel size.
QPixmap* skinPixmap(const char* path)
{
    QPixmap* pixmap = new QPixmap(path);
    pixmap->setDevicePixelRatio(2);
    return pixmap;
}

} // namespace

TSSlider::TSSlider(QWidget* parent) : QLabel(parent)
{
    scrollTimer = ownedSingleShotTimer(this, &TSSlider::scrollTimerFired);
    scrollFinishTimer = ownedSingleShotTimer(this, &TSSlider::scrollFinishTimerFired);
    setMouseTracking(true);

    // The background is 272 x 104 pixels at twice the logical size.
    setStyleSheet("background:none;"
                  "border-image: url(:/img/slider_bg.png) 40 100 40 100;"
                  "border-top: 20px transparent;"
                  "border-bottom: 20px transparent;"
                  "border-right: 50px transparent;"
                  "border-left: 50px transparent;");
    tickPixmap = skinPixmap(":/img/slider_tickmark.png");
    handlePixmap = skinPixmap(":/img/slider_handle.png");

    minimumLabel = new QLabel(QString::number(minimum, 'g', 6), this);
    minimumLabel->setAlignment(Qt::AlignLeft);
    minimumLabel->setStyleSheet("color: #666666;");
    maximumLabel = new QLabel(QString::number(maximum, 'g', 6), this);
    maximumLabel->setAlignment(Qt::AlignRight);
    maximumLabel->setStyleSheet("color: #666666;");

    textField = new QLineEdit(this);
    textField->setAlignment(Qt::AlignHCenter);
    textField->setTextMargins(-2, -2, -2, -2);
    textField->setFocusPolicy(Qt::ClickFocus);
    textField->setStyleSheet("border-image: url(:/img/text_entry_bg.png) 8 8 8 8;"
                             "border-top: 4px transparent;"
                             "border-bottom: 4px transparent;"
                             "border-right: 4px transparent;"
                             "border-left: 4px transparent;"
                             "color: #ffffff;");
    connect(textField, &QLineEdit::editingFinished, this, &TSSlider::textEdited);

    // Comes after the pictures, labels and text field, since the layout reads the pictures' sizes
    // and moves the children.
    setControlSize(200, 54);
    updateDisplay();
    dragging = false;
}

TSSlider::~TSSlider()
{
    for (QObject* object : ownedObjects)
        delete object;
    // A QPixmap is not a QObject, so no parent widget frees these two.
    delete tickPixmap;
    delete handlePixmap;
}

void TSSlider::setControlSize(int w, int h)
{
    setFixedSize(w, h);
    controlWidth = float(w);
    centreX = float(w) * 0.5f;
    trackLeft = float(trackMargin);
    trackRight = float(w - trackMargin);

    // The picture's height is divided by its ratio to get logical pixels: at h = 54, a picture 40
    // pixels high takes 20 and is placed at y = 30, which leaves 4 below it.
    handlePosition.setY(saturateToInt(h - handlePixmap->height() / handlePixmap->devicePixelRatio() - 4));

    const float half = saturateToInt(tickPixmap->width() / tickPixmap->devicePixelRatio()) * 0.5f;
    tickPositions.clear();
    auto addTick = [&](float position) {
        tickPositions.append(QPoint(saturateToInt((position - half) + 0.5f), handlePosition.y()));
    };
    addTick(trackLeft);
    addTick(trackRight);
    // The two ends already have their ticks, so this adds only the tickCount - 1 inner ones. On a
    // track from 10 to 190, a count of 4 adds 55, 100 and 145. A count of 0 or 1 adds none and
    // never reaches the division.
    for (int i = 1; i < tickCount; ++i)
        addTick(trackLeft + (float(i) / float(tickCount)) * (trackRight - trackLeft));

    minimumLabel->setAlignment(Qt::AlignLeft);
    minimumLabel->move(saturateToInt(trackLeft - minimumLabel->width() + 58), h - 37);
    minimumLabel->setFixedSize(60, 20);
    maximumLabel->setAlignment(Qt::AlignRight);
    maximumLabel->move(saturateToInt(trackRight - 58), h - 37);
    maximumLabel->setFixedSize(60, 20);

    textField->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    textField->move(saturateToInt(centreX - textField->width() / 2), 5);
    textField->setFixedSize(70, 18);

    minimumLabel->hide();
    maximumLabel->hide();
    updateDisplay();
}

void TSSlider::setValue(float v)
{
    value = limited(v);
    // An extendable range is left undrawn, because its callers either draw or recentre it next. A
    // new caller has to do one of the two, or the handle and the text stay at the old value.
    if (!extendable)
        updateDisplay();
}

void TSSlider::setValueFromPosition(float x)
{
    const float fraction = trackFraction(x - 1, trackLeft, trackRight);
    setValue((maximum - minimum) * fraction + minimum);
    // Emitted here and not in setValue, so that syncSliderControl can take over a variable's value
    // without reporting it as the user's change.
    emit sliderChanged(this);
}

void TSSlider::recenterRange()
{
    if (recentreWindow())
        updateDisplay();
}

void TSSlider::updateDisplay()
{
    const float handleHalf = saturateToInt(handlePixmap->width() / handlePixmap->devicePixelRatio()) * 0.5f;
    // Centres the handle on the value's place on the track; paintEvent uses the stored position,
    // so a change of value shows only after this has run.
    handlePosition.setX(saturateToInt(
        (fractionOf(value) * (trackRight - trackLeft) + trackLeft - handleHalf) + 0.5f));

    minimumLabel->setText(minimumText());
    maximumLabel->setText(maximumText());
    textField->setText(valueText());
    update();
}

void TSSlider::mousePressEvent(QMouseEvent* event)
{
    emit editingStarted(this);
    dragging = true;
    setValueFromPosition(float(event->x()));
    updateDisplay();
}

void TSSlider::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves come without a pressed button too, and those must not change
    // the value.
    if (!dragging)
        return;
    setValueFromPosition(float(event->x()));
    updateDisplay();
}

void TSSlider::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
    // Waits for the release because recentring moves minimum and maximum, the very range the
    // pointer is mapped through; done during the drag, the value would run away under a still
    // pointer.
    recenterRange();
}

void TSSlider::wheelEvent(QWheelEvent* event)
{
    gatherWheel(event->angleDelta().x(), event->angleDelta().y());
    gatherWheelSteps(event, scrollTimer);
}

void TSSlider::scrollTimerFired()
{
    // Opens an edit only for the first batch of a wheel burst. Later batches belong to the same
    // edit until scrollFinishTimerFired sets scrollIdle again.
    if (scrollIdle)
        emit editingStarted(this);
    // A slider without width has no scale for the wheel: nothing moves.
    setValue(takeWheelValue(controlWidth));
    emit sliderChanged(this);
    recenterRange();
    holdWheelEditOpen(scrollIdle, scrollFinishTimer);
}

void TSSlider::scrollFinishTimerFired()
{
    scrollIdle = true;
}

void TSSlider::textEdited()
{
    emit editingStarted(this);
    // toFloat gives 0 for text that is not a number, and that 0 is handled like a typed one. Typed
    // values are in the shown range and are mapped back to the slider's own range when
    // mapToShownRange is on.
    const float typed = textField->text().toFloat();
    setValue(mapToShownRange ? fromShown(typed) : typed);
    emit sliderChanged(this);
    recenterRange();
}

void TSSlider::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event keeps the key from travelling on to the parent widget.
    event->accept();
}

void TSSlider::paintEvent(QPaintEvent* event)
{
    // The style sheet's background comes first, then the ticks, and the handle last so that it
    // covers a tick it stands on.
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QPoint& tick : tickPositions)
        painter.drawPixmap(tick, *tickPixmap);
    painter.drawPixmap(handlePosition, *handlePixmap);
}

namespace {

// A window that recentring can move: a finite value in a finite range with width.
bool canRecentre(const TSSlider& slider)
{
    return std::isfinite(slider.value) && std::isfinite(slider.minimum) && std::isfinite(slider.maximum)
        && slider.maximum != slider.minimum;
}

} // namespace

// Returns a hidden slider owned by parent. A variable without float data leaves it with its
// default range and value. The fields are written directly, so nothing is emitted while the slider
// is set up.
TSSlider* makeSliderControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* slider = new TSSlider(parent);
    slider->hide();
    const ImageModVariableDataFloat* data = variable.floatData();
    if (!data)
        return slider;
    slider->minimum = data->sliderMinimum;
    slider->maximum = data->sliderMaximum;
    slider->lowerLimit = data->minimum;
    slider->lowerLimitOn = data->clampMinimum;
    slider->upperLimit = data->maximum;
    slider->upperLimitOn = data->clampMaximum;
    slider->shownMinimum = data->useDisplayRange ? data->displayMinimum : data->sliderMinimum;
    slider->shownMaximum = data->useDisplayRange ? data->displayMaximum : data->sliderMaximum;
    slider->mapToShownRange = true;
    // Only a variable clamped on both sides has a fixed range; with one open side the value may
    // leave the slider's range, which then has to move along.
    slider->extendable = !(data->clampMinimum && data->clampMaximum);
    slider->displayKind = variable.controlStyle;
    // The tick places are computed in setControlSize, so a new count takes effect with the next
    // call of it.
    slider->tickCount = data->tickDivisions;
    // Has to follow the limits above, which limited applies to the value.
    slider->value = slider->limited(data->value);
    if (slider->extendable && canRecentre(*slider))
        slider->recenterRange();
    else
        slider->updateDisplay();
    return slider;
}

void writeSliderControl(const TSSlider& slider, ImageModVariable& variable)
{
    variable.ensureFloat()->value = slider.value;
}

void syncSliderControl(TSSlider& slider, const ImageModVariable& variable)
{
    const ImageModVariableDataFloat* data = variable.floatData();
    // Equal values end here, so a value just written by writeSliderControl does not come back and
    // recentre the range in the middle of a drag.
    if (!data || data->value == slider.value)
        return;
    slider.setValue(data->value);
    if (canRecentre(slider))
        slider.recenterRange();
    else if (slider.extendable)
        slider.updateDisplay();
}
