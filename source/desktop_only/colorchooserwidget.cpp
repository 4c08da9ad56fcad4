/*
 * Lets the user pick a colour on a hue wheel or on a saturation/value square with a hue strip and
 * RGB fields. The state is hue as a fraction of a turn plus saturation, value and amount; areas,
 * markers and field texts are derived from it and from the widget's size. Mouse, scroll wheel and
 * typed numbers each change that state, then emit colorChanged and ask for a repaint. Areas must
 * be current before a position is read or a marker placed, so the handlers call updateAreas first.
 * In wheel mode the distance from the centre sets amount, while saturation and value stay at 1
 * except after a drag into the centre dot.
 */
#include "colorchooserwidget.h"

#include "filters/engine/imagemodvariable.h"
#include "ownedtimer.h"
#include "platform/numbertext.h"
#include "screendevicepixelratio.h"
#include "stylesheets.h"
#include "utilities/sampleconvert.h"
#include "wheeledit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;

// hsvToRgb works on a 0..255 scale here, so its results are rounded straight to bytes. The alpha
// is not multiplied in, which suits the Format_ARGB32 wheel image.
QRgb rgbOf(float hueDegrees, float saturation, float value, int alpha = 255)
{
    float rgb[3];
    hsvToRgb(rgb, hueDegrees, saturation, value);
    return qRgba(saturateToByte(rgb[0]), saturateToByte(rgb[1]), saturateToByte(rgb[2]), alpha);
}

float clampUnit(float x)
{
    return clampFloat(x, 0.0f, 1.0f);
}

// Whether the point lies in an area that has room for one (QRect::contains accepts
// points of an inverted rectangle).
bool inArea(const QRect& area, const QPoint& at)
{
    return area.width() > 0 && area.height() > 0 && area.contains(at);
}

} // namespace

// The wheel needs no child widgets, so its constructor ends early and textFields stays empty;
// updateRgbFields and textEdited test the count for that reason.
ColorChooserWidget::ColorChooserWidget(QWidget* parent, int chooserMode)
    : QLabel(parent), mode(chooserMode)
{
    scrollTimer = ownedSingleShotTimer(this, &ColorChooserWidget::scrollTimerFired);
    scrollFinishTimer = ownedSingleShotTimer(this, &ColorChooserWidget::scrollFinishTimerFired);
    if (mode == kWheelMode)
        return;

    for (int i = 0; i < 3; ++i) {
        QLineEdit* field = new QLineEdit(this);
        field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        field->setStyleSheet("border-image: url(:/img/text_entry_bg.png) 8 8 8 8;"
                             "border-top: 4px transparent;"
                             "border-bottom: 4px transparent;"
                             "border-right: 4px transparent;"
                             "border-left: 4px transparent;"
                             "color: #ffffff;");
        field->setTextMargins(-2, -2, -2, -2);
        field->setFixedSize(36, 18);
        connect(field, &QLineEdit::editingFinished, this, &ColorChooserWidget::textEdited);
        textFields.append(field);
        ownedObjects.append(field);
    }
    redField = textFields[0];
    greenField = textFields[1];
    blueField = textFields[2];
    setStyleSheet(genericPanelStyleSheet().c_str());

    rgbLabel = new QLabel("RGB", this);
    rgbLabel->setFixedHeight(rowHeight);
    rgbLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rgbLabel->setStyleSheet("border-image: none;"
                            "border: 0px;"
                            "color: #666666;"
                            "font-size: 12px;");
    rgbLabel->setFixedWidth(rgbLabel->sizeHint().width());
    ownedObjects.append(rgbLabel);
    updateRgbFields();
}

// The children are deleted while this object still exists. Each one leaves its parent's child list
// as it dies, so the QWidget base destructor does not delete it again.
ColorChooserWidget::~ColorChooserWidget()
{
    for (QObject* object : ownedObjects)
        delete object;
}

void ColorChooserWidget::setFromRgb(const float* rgb)
{
    // A typed or stored number outside 0..255 (or none at all) must not become NaN.
    const float clamped[3] = {clampFloat(rgb[0], 0.0f, 255.0f), clampFloat(rgb[1], 0.0f, 255.0f),
                              clampFloat(rgb[2], 0.0f, 255.0f)};
    float degrees;
    rgbToHsv(clamped, degrees, saturation, value);
    hue = degrees / 360.0f;
}

// In wheel mode the first three numbers contribute just their hue: (128, 64, 64) becomes hue 0 at
// full saturation and value, which chosenColor returns as (255, 0, 0). The fourth becomes amount
// in both modes, so the rectangle carries it through although it has no control for it. No signal
// is emitted, so loading a value does not look like an edit.
void ColorChooserWidget::setColor(float red, float green, float blue, float fourth)
{
    const float rgb[3] = {red, green, blue};
    setFromRgb(rgb);
    amount = clampFloat(fourth, 0.0f, 255.0f) / 255.0f;
    if (mode == kWheelMode) {
        saturation = value = 1;
        updateMarkers();
    } else {
        updateRgbFields();
    }
}

ColorRGBA ColorChooserWidget::chosenColor() const
{
    ColorRGBA colour;
    // Writes three floats starting at r, which relies on r, g and b lying next to each other in
    // ColorRGBA.
    hsvToRgb(&colour.r, hue * 360.0f, saturation, value);
    colour.a = amount * 255.0f;
    return colour;
}

// The wheel previews amount as saturation, matching its own picture, so this differs from
// chosenColor: amount 0 shows white here, whereas there it is the fourth component.
QColor ColorChooserWidget::currentColor() const
{
    return QColor::fromRgba(
        mode == kWheelMode ? rgbOf(hue * 360.0f, amount, 1) : rgbOf(hue * 360.0f, saturation, value));
}

// The fields are laid out from the right edge: at w = 300 and a field width of 36, blue starts at
// 253, green at 213 and red at 173. The label is left of red, so as the widget narrows it is
// hidden before the fields are.
void ColorChooserWidget::resizeControl(int w, int h)
{
    resize(w, h);
    if (mode == kRectangleMode) {
        swatchRect = QRect(QPoint(inset, inset),
                           QPoint(inset + saturateToInt(rowHeight * 1.5) - 1, inset + rowHeight - 1));
        blueField->move(w - blueField->width() - 11, inset);
        greenField->move(blueField->x() - 4 - greenField->width(), inset);
        redField->move(greenField->x() - 4 - redField->width(), inset);
        rgbLabel->move(redField->x() - 4 - rgbLabel->width(), inset);
        const int e = swatchRect.right() + 4;
        rgbLabel->setVisible(e < rgbLabel->x());
        for (QLineEdit* field : textFields)
            field->setVisible(e < redField->x());
    }
    updateAreas();
    updateMarkers();
}

void ColorChooserWidget::updateAreas()
{
    const int w = width();
    const int h = height();
    if (mode == kWheelMode) {
        // Leaves 14 pixels of margin in total and rounds down to an even side, so the centre falls
        // on a whole pixel offset: 150 × 150 gives a side of 136 at (7, 7). A tiny widget gives 0,
        // never a negative side.
        const int side = std::max(0, std::min(w - 14, h - 14) / 2 * 2);
        hueRect = QRect((w - side) / 2, (h - side) / 2, side, side);
    } else {
        const int top = rowHeight + gap + inset;
        // The height comes out as h - 52, or 78 at h = 130. A small widget makes this rectangle
        // inverted, so users of it check width and height before dividing or hit testing.
        saturationValueRect = QRect(QPoint(inset, top), QPoint(w - 8, top + (h - 52) - 1));
        hueRect = QRect(inset, saturationValueRect.bottom() + 1 + gap, saturationValueRect.width(), hueStripHeight);
    }
}

void ColorChooserWidget::updateMarkers()
{
    if (mode == kWheelMode) {
        const QPointF at = wheelPosition(hue, amount);
        marker = QPoint(saturateToInt(at.x()), saturateToInt(at.y()));
        return;
    }
    const QRect& sv = saturationValueRect;
    // Value falls from left to right and saturation grows downwards, so white is at the top left.
    // The painted square and applyPosition use the same directions and have to change together
    // with this.
    marker = QPoint(saturateToInt((1 - value) * float(sv.width()) + float(sv.left())),
                    saturateToInt(float(sv.height()) * saturation + float(sv.top())));
    hueMarker = QPoint(saturateToInt(float(hueRect.right() - hueRect.left()) * hue + float(hueRect.left())),
                       hueRect.top() + hueRect.height() / 2);
}

void ColorChooserWidget::updateRgbFields()
{
    if (textFields.count < 3)
        return;
    float rgb[3];
    hsvToRgb(rgb, hue * 360.0f, saturation, value);
    for (int i = 0; i < 3; ++i)
        textFields[i]->setText(QString::number(saturateToInt(rgb[i])));
}

// Size is in device pixels. The disc's radius d is one pixel short of half the size, and the pixel
// beyond it fades out to smooth the rim: at r = d + 0.25 alpha is 0.75 × 255, about 191. The test
// on d avoids a division by zero for sizes up to 2. Raising r / d to radiusPower must match
// applyPosition, or the colour under the pointer would not be the one picked.
QImage ColorChooserWidget::renderWheelImage(int size) const
{
    QImage image(std::max(size, 0), std::max(size, 0), QImage::Format_ARGB32);
    const float c = float(size) / 2.0f;
    const float d = c - 1.0f;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float dx = c - float(x);
            const float dy = c - float(y);
            const float degrees = std::atan2(dx, dy) * (360.0f / kTwoPi);
            const float r = std::sqrt(dx * dx + dy * dy);
            if (d > 0.0f && r <= d)
                row[x] = rgbOf(degrees, std::pow(r / d, radiusPower), 1);
            else if (r - d < 1.0f)
                row[x] = rgbOf(degrees, 1, 1, saturateToInt((1.0f - (r - d)) * 255.0f));
            else
                row[x] = qRgba(0, 0, 0, 0);
        }
    }
    image.setDevicePixelRatio(screenDevicePixelRatio);
    return image;
}

QPointF ColorChooserWidget::wheelPosition(float hueFraction, float amountFraction) const
{
    const float r = std::pow(amountFraction, 1.0f / radiusPower) * float(hueRect.width()) / 2.0f;
    const float cx = float(hueRect.x()) + float(hueRect.width()) / 2.0f;
    const float cy = float(hueRect.y()) + float(hueRect.height()) / 2.0f;
    return QPointF(cx - r * std::sin(hueFraction * kTwoPi), cy - r * std::cos(hueFraction * kTwoPi));
}

bool ColorChooserWidget::isInCentreDot(int x, int y) const
{
    if (mode != kWheelMode)
        return false;
    const float dx = float(x) - (float(hueRect.x()) + float(hueRect.width()) / 2.0f);
    const float dy = float(y) - (float(hueRect.y()) + float(hueRect.height()) / 2.0f);
    return std::sqrt(dx * dx + dy * dy) <= float(centreDotRadius);
}

// Turns a point into colour state and returns false when nothing could be set, in which case the
// caller emits no signal. In rectangle mode a press picks the strip or the square as dragTarget,
// and later moves keep to it, so a drag may leave the area and is clamped to its edge.
bool ColorChooserWidget::applyPosition(int x, int y, bool pressed)
{
    updateAreas();
    if (mode == kWheelMode) {
        // A wheel of no size has no points.
        const float radius = float(hueRect.width()) / 2.0f;
        if (!(radius > 0.0f))
            return false;
        const float dx = (float(hueRect.x()) + radius) - float(x);
        const float dy = (float(hueRect.y()) + radius) - float(y);
        // Points beyond the rim count as lying on it. The atan2 below gives hues from -0.5 to 0.5,
        // negative in the right half of the wheel.
        amount = std::pow(std::min(std::sqrt(dx * dx + dy * dy) / radius, 1.0f), radiusPower);
        saturation = value = 1;
        hue = std::atan2(dx, dy) / kTwoPi;
        updateMarkers();
        return true;
    }

    const QRect& sv = saturationValueRect;
    if (pressed) {
        if (inArea(hueRect, QPoint(x, y)))
            dragTarget = kDragHueStrip;
        else if (inArea(sv, QPoint(x, y)))
            dragTarget = kDragSaturationValue;
    }
    if (dragTarget == kDragSaturationValue) {
        // An empty area would divide by zero, and std::clamp needs its lower bound not to exceed
        // the upper one.
        if (sv.width() <= 0 || sv.height() <= 0)
            return false;
        // The limit is one past the last pixel because the divisor is the full width. With left 10
        // and width 200, x stops at 210, so (210 - 10) / 200 = 1 and value can reach 0. The hue
        // strip instead divides by width - 1 and stops at its last pixel.
        const int cx = std::clamp(x, sv.left(), sv.right() + 1);
        const int cy = std::clamp(y, sv.top(), sv.bottom() + 1);
        saturation = float(cy - sv.top()) / float(sv.height());
        value = 1 - float(cx - sv.left()) / float(sv.width());
    } else if (dragTarget == kDragHueStrip) {
        const int span = hueRect.right() - hueRect.left();
        if (span <= 0)
            return false;
        hue = float(std::clamp(x, hueRect.left(), hueRect.right()) - hueRect.left()) / float(span);
    } else {
        return false;
    }
    updateRgbFields();
    updateMarkers();
    return true;
}

void ColorChooserWidget::setFromPosition(int x, int y, bool pressed)
{
    if (!applyPosition(x, y, pressed))
        return;
    emit colorChanged(this);
    update();
}

void ColorChooserWidget::mousePressEvent(QMouseEvent* event)
{
    // Emitted before the colour changes, so a listener can still read the old one.
    emit editingStarted(this);
    updateAreas();
    // Remembers where the drag began. Starting inside the dot allows faint colours to be picked
    // there, while entering it from outside switches the colour off.
    pressOutsideCentreDot = !isInCentreDot(event->x(), event->y());
    setFromPosition(event->x(), event->y(), true);
    event->accept();
}

void ColorChooserWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void ColorChooserWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    if (mode == kWheelMode && pressOutsideCentreDot && isInCentreDot(event->x(), event->y())) {
        // Dragged into the dot: no colour at all.
        value = amount = 0;
        updateMarkers();
        emit colorChanged(this);
        update();
        return;
    }
    setFromPosition(event->x(), event->y(), false);
}

// Movement is summed until scrollTimer fires, and scrollTimerFired applies the total in one go.
// The pointer position is kept because it decides whether the square or the strip is scrolled.
void ColorChooserWidget::wheelEvent(QWheelEvent* event)
{
    wheelHorizontal += float(event->angleDelta().x());
    wheelVertical += float(event->angleDelta().y());
    wheelPointer = event->position().toPoint();
    gatherWheelSteps(event, scrollTimer);
}

void ColorChooserWidget::scrollTimerFired()
{
    // Announces a new edit just when the previous run of scrolling has ended, which
    // scrollFinishTimerFired records by setting scrollIdle.
    if (scrollIdle)
        emit editingStarted(this);
    updateAreas();
    if (mode == kWheelMode) {
        // Scrolling moves the marker itself by 0.05 pixel per unit, so a usual notch of 120 shifts
        // it 6 pixels. Past the rim, applyPosition brings it back.
        const QPointF at = wheelPosition(hue, amount) - QPointF(wheelHorizontal * 0.05f, wheelVertical * 0.05f);
        applyPosition(saturateToInt(at.x()), saturateToInt(at.y()), false);
    } else {
        const QRect& sv = saturationValueRect;
        if (inArea(sv, wheelPointer)) {
            // A notch of 120 changes saturation by 0.3 × 120 / 10 = 3.6 pixels' worth of the
            // square, about 0.046 at a height of 78. Scrolling up lowers saturation and so moves
            // the marker up.
            saturation = clampUnit(saturation - 0.3f / (float(sv.height()) * 10.0f) * wheelVertical);
            value = clampUnit(value + 0.3f / (float(sv.width()) * 10.0f) * wheelHorizontal);
        } else if (inArea(hueRect, wheelPointer)) {
            const float k = 0.3f / (float(hueRect.width()) * 10.0f);
            hue = clampUnit(clampUnit(hue + k * wheelVertical) - k * wheelHorizontal);
        }
        updateRgbFields();
    }
    // The sums have been used up; left in place they would be applied again with the next batch.
    wheelHorizontal = wheelVertical = 0;
    holdWheelEditOpen(scrollIdle, scrollFinishTimer);
    emit colorChanged(this);
    update();
}

void ColorChooserWidget::scrollFinishTimerFired()
{
    scrollIdle = true;
}

// All three fields are read together, then rewritten from the stored colour, so out-of-range input
// is visibly corrected: 300, 0, 0 turns into 255, 0, 0.
void ColorChooserWidget::textEdited()
{
    if (textFields.count < 3)
        return;
    float rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = float(parseDoubleC(textFields[i]->text().toUtf8().constData()));
    setFromRgb(rgb);
    updateRgbFields();
    updateMarkers();
    update();
    emit colorChanged(this);
}

// Accepting stops key presses, including those the text fields leave unhandled, from travelling on
// to the parent widget.
void ColorChooserWidget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void ColorChooserWidget::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    updateAreas();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const float r = screenDevicePixelRatio;

    if (mode == kWheelMode) {
        const int pixels = saturateToInt(float(hueRect.width()) * r);
        // The picture depends on nothing but its size, so it is kept between paints and rendered
        // again when the device pixel width changes.
        if (wheelImage.width() != pixels)
            wheelImage = renderWheelImage(pixels);
        painter.drawImage(hueRect, wheelImage);
    } else {
        painter.fillRect(swatchRect, currentColor());

        const QRect& sv = saturationValueRect;
        if (sv.width() > 0 && sv.height() > 0) {
            // The square depends on the current hue, so it is built anew at each paint.
            QImage square(sv.size(), QImage::Format_RGB32);
            for (int y = 0; y < sv.height(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(square.scanLine(y));
                const float s = float(y) / float(sv.height());
                for (int x = 0; x < sv.width(); ++x)
                    row[x] = rgbOf(hue * 360.0f, s, 1 - float(x) / float(sv.width()));
            }
            painter.drawImage(sv.topLeft(), square);
        }
        const int stripWidth = saturateToInt(float(hueRect.width()) * r);
        const int stripHeight = saturateToInt(float(hueRect.height()) * r);
        if (stripWidth > 0 && stripHeight > 0) {
            QImage strip(stripWidth, stripHeight, QImage::Format_RGB32);
            // Hue varies along x alone, so one row is computed and then copied to the rows below.
            for (int x = 0; x < stripWidth; ++x)
                strip.setPixel(x, 0, rgbOf(float(x) / float(stripWidth) * 360.0f, 1, 1));
            for (int y = 1; y < stripHeight; ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(strip.constScanLine(0)), stripWidth,
                            reinterpret_cast<QRgb*>(strip.scanLine(y)));
            strip.setDevicePixelRatio(r);
            painter.drawImage(hueRect, strip);
        }
    }
    // setColor in rectangle mode and scrolling over the square or strip leave the markers stale;
    // they are brought up to date here before being drawn.
    updateMarkers();

    painter.setPen(Qt::NoPen);
    if (mode == kRectangleMode) {
        // A white disc one pixel smaller on top of the grey one leaves a thin grey ring around the
        // marker.
        painter.setBrush(QColor(127, 127, 127));
        painter.drawEllipse(QPointF(hueMarker), markerRadius, markerRadius);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(hueMarker), markerRadius - 1, markerRadius - 1);
    }
    const QPointF at = QPointF(marker) + (mode == kWheelMode ? QPointF(1, 1) : QPointF(0, 0));
    painter.setBrush(brush);
    painter.drawEllipse(at, markerRadius, markerRadius);
    painter.setPen(outlinePen);
    painter.setBrush(currentColor());
    painter.drawEllipse(at, markerRadius - 1, markerRadius - 1);
}

// Control style 6 selects the wheel and other styles the rectangle. The widget starts hidden, so
// the caller has to size and show it.
ColorChooserWidget* makeColorControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* chooser = new ColorChooserWidget(parent, variable.controlStyle == 6 ? ColorChooserWidget::kWheelMode
                                                                               : ColorChooserWidget::kRectangleMode);
    chooser->hide();
    const ColorRGBA colour = variable.colorValue();
    chooser->setColor(colour.r, colour.g, colour.b, colour.a);
    return chooser;
}

void writeColorControl(const ColorChooserWidget& chooser, ImageModVariable& variable)
{
    const ColorRGBA colour = chooser.chosenColor();
    variable.setColor(colour.r, colour.g, colour.b, colour.a);
}

// A negative share counts as 0. The wheel is square and at most 150 wide; the rectangle is 130
// high and at most 300 wide, so a share of 400 gives 300 × 130.
void sizeColorControl(ColorChooserWidget& chooser, int share)
{
    share = std::max(share, 0);
    if (chooser.mode == ColorChooserWidget::kWheelMode)
        chooser.resizeControl(std::min(share, 150), std::min(share, 150));
    else
        chooser.resizeControl(std::min(share, 300), 130);
}
