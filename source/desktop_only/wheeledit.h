#pragma once

// The wheel rhythm of the skinned controls: a wheel event starts a 30 ms timer (unless it
// runs already) that applies every step gathered meanwhile as one change, and the changes
// belong to one edit until 1000 ms pass without a step.

#include <QTimer>
#include <QWheelEvent>

// After the event's steps were added to the widget's gathering.
inline void gatherWheelSteps(QWheelEvent* event, QTimer* applyTimer)
{
    if (!applyTimer->isActive())
        applyTimer->start(30);
    event->accept();
}

// After the gathered steps were applied: the edit stays open until the finish timer fires
// (which sets idle again).
inline void holdWheelEditOpen(bool& idle, QTimer* finishTimer)
{
    idle = false;
    finishTimer->stop();
    finishTimer->start(1000);
}
