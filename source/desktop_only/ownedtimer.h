#pragma once

// The single-shot timers of the skinned controls: made without a parent, kept among the
// widget's owned objects (its destructor deletes them) and connected to one of its slots.

#include <QTimer>

template <typename Widget>
QTimer* ownedSingleShotTimer(Widget* owner, void (Widget::*slot)())
{
    QTimer* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, slot);
    owner->ownedObjects.append(timer);
    return timer;
}
