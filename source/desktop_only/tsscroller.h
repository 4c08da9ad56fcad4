#pragma once

// TSScroller: the thin hand-drawn scroll bar, a grey capsule on a transparent track. The
// scrolled widget owns the geometry (maximum = content length minus visible length, page
// = the visible share) and forwards its wheel as addMomentum(-angle delta y); the
// scroller reports every position it takes with scrolled(value).

#include "utilities/growarray.h"

#include <QBrush>
#include <QLabel>
#include <QPen>

class QTimer;
class TSScrollerHandle;

class TSScroller : public QWidget
{
    Q_OBJECT

public:
    explicit TSScroller(QWidget* parent);
    ~TSScroller() override;

    // Minimum 0; clamps the value and hides the handle when everything fits.
    void setRange(float maximum, float page);
    void updateHandle();
    void addMomentum(float delta);

    float minimum = 0;
    float maximum = 100;
    float value = 0;
    float page = 30;
    float freeTrack = 0; // track length minus handle length
    float pendingImpulse = 0;
    bool horizontal = false;
    QTimer* activateTimer;
    QLabel* background;
    QBrush handleBrush;
    QPen handlePen;
    TSScrollerHandle* handle;
    GrowArray<QObject*> ownedObjects;

signals:
    void scrolled(float position);

public slots:
    void activateTimerFired();
    void handleDragged(QPoint pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The draggable part of the scroller; reports drags in the scroller's coordinates.
class TSScrollerHandle : public QLabel
{
    Q_OBJECT

public:
    explicit TSScrollerHandle(QWidget* scroller);

    QPoint lastPoint;

signals:
    void dragged(QPoint pixels);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
