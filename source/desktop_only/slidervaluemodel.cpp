/*
 * Converts a slider's value between track position, stored range, shown range and text. The stored
 * range is the base: the shown range is a linear mapping of it, and both move together when an
 * extendable window is recentred. Wheel steps only add up until takeWheelValue turns them into a
 * proposed value, which it returns without storing or limiting it.
 */
#include "slidervaluemodel.h"

#include "platform/numbertext.h"
#include "utilities/sampleconvert.h"

#include <algorithm>

float trackFraction(float x, float left, float right)
{
    const float track = right - left;
    return clampFloat(track != 0.0f ? (x - left) / track : 0.0f, 0.0f, 1.0f);
}

float SliderValueModel::limited(float x) const
{
    if (lowerLimitOn)
        x = std::max(x, lowerLimit);
    // Applied last, so the upper limit wins if the two cross.
    if (upperLimitOn)
        x = std::min(x, upperLimit);
    return x;
}

float SliderValueModel::fractionOf(float x) const
{
    const float span = maximum - minimum;
    if (span == 0.0f)
        return 0.0f;
    return (x - minimum) / span;
}

float SliderValueModel::toShown(float x) const
{
    const float span = maximum - minimum;
    if (span == 0.0f)
        return shownMinimum;
    // With a stored range of 0..1 and a shown range of 0..200, 0.25 becomes 50; fromShown is the
    // inverse.
    return (shownMaximum - shownMinimum) / span * (x - minimum) + shownMinimum;
}

float SliderValueModel::fromShown(float shown) const
{
    const float shownSpan = shownMaximum - shownMinimum;
    if (shownSpan == 0.0f)
        return minimum;
    return (maximum - minimum) * (shown - shownMinimum) / shownSpan + minimum;
}

QString SliderValueModel::valueText() const
{
    const float shown = mapToShownRange ? toShown(value) : value;
    return QString::fromStdString(formatC(displayKind == 1 ? "%.0f" : "%.2f", double(shown)));
}

QString SliderValueModel::minimumText() const
{
    if (extendable)
        return "-";
    return QString::number(mapToShownRange ? shownMinimum : minimum, 'g', 6);
}

QString SliderValueModel::maximumText() const
{
    if (extendable)
        return "+";
    return QString::number(mapToShownRange ? shownMaximum : maximum, 'g', 6);
}

void SliderValueModel::gatherWheel(int angleX, int angleY)
{
    wheelAccumulator += float(angleY - angleX);
}

float SliderValueModel::takeWheelValue(float width)
{
    // The step shrinks as the control widens: 120 gathered on a range of 0..100 and 200 pixels
    // gives 100 * 120 / 2000 = 6.
    const float step = width > 0.0f ? (maximum - minimum) * wheelAccumulator / (10.0f * width) : 0.0f;
    wheelAccumulator = 0;
    return value + step;
}

bool SliderValueModel::recentreWindow()
{
    if (!extendable)
        return false;
    const float span = maximum - minimum;
    if (span != 0.0f) {
        // b is how far, in spans, the value lies below the middle. For 80 in 0..100 it is -0.3, so
        // the window becomes 30..130; a shown range of 0..10 becomes 3..13.
        const float b = 0.5f - (value - minimum) / span;
        minimum = minimum - span * b;
        maximum = minimum + span;
        if (mapToShownRange) {
            const float shownSpan = shownMaximum - shownMinimum;
            shownMinimum = shownMinimum - shownSpan * b;
            shownMaximum = shownMinimum + shownSpan;
        }
    }
    return true;
}
