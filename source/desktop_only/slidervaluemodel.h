#pragma once

// SliderValueModel: the value model the slider and the shuttle share. The value lives in
// a stored range that the track shows; hard limits may clamp it; the text may show a
// second, shown range; an extendable range is a window that moves so the value sits in
// its middle. Wheel steps gather in an accumulator until the widget's scroll timer
// applies them. An empty range puts every value at its start.

#include <QString>

// x's place along a track from left to right, clamped to 0..1; 0 on a track without
// length (and for NaN).
float trackFraction(float x, float left, float right);

struct SliderValueModel
{
    int displayKind = 0; // 1: the value is printed with "%.0f", otherwise "%.2f"
    float minimum = 0;   // stored value at the track's ends
    float maximum = 100;
    float lowerLimit = 0;
    float upperLimit = 0;
    bool lowerLimitOn = false;
    bool upperLimitOn = false;
    bool mapToShownRange = false;
    float shownMinimum = 0;
    float shownMaximum = 100;
    bool extendable = false; // the range window moves with the value; labels "-" and "+"
    float value = 0;
    float wheelAccumulator = 0;
    bool scrollIdle = true; // the next wheel step opens a new edit

    // x within the limits that are on.
    float limited(float x) const;
    // x's place along the stored range: 0 at minimum, 1 at maximum, 0 for an empty range.
    float fractionOf(float x) const;
    // x through the shown range, and a shown number back into the stored range.
    float toShown(float x) const;
    float fromShown(float shown) const;
    // The value as the text field prints it: through the shown range when mapping is on.
    QString valueText() const;
    // The range-end labels: "-" and "+" when extendable, else the (shown) range's ends.
    QString minimumText() const;
    QString maximumText() const;
    // Adds a wheel event's steps (QWheelEvent::angleDelta): up and left raise the value.
    void gatherWheel(int angleX, int angleY);
    // The value the gathered wheel steps lead to on a control `width` pixels wide (the
    // value itself without width); the gathering starts again.
    float takeWheelValue(float width);
    // Moves an extendable range window (and the shown range with it) so that the value
    // sits in its middle; the window keeps its width. Returns whether it is extendable.
    bool recentreWindow();
};
