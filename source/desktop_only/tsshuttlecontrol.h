#pragma once

// TSShuttleControl: the time slider under a video: a skinned track with the play
// position's handle and two markers for the in and the out point, and a floating bubble
// that shows the position as minutes, seconds and milliseconds while the user works it.
// It keeps the slider's value model; the main window configures it as a fraction of the
// clip (0..1, both limits on) with the clip's seconds as the shown range, writing the
// public fields directly.
//
// A press on a marker drags that marker with the value until the release; after it, value
// changes (wheel, text, frame steps, playback's setValue) move the play position alone.

#include "slidervaluemodel.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

// The bubble over the handle. It has no meta-object of its own, so the style sheet
// paints its picture as it does a plain widget's.
class TSShuttleInfoWidget : public QWidget
{
public:
    explicit TSShuttleInfoWidget(QWidget* parent);

    int infoWidth = 100;
    int infoHeight = 40;
    GrowString text{"00:00:000"};

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TSShuttleControl : public QWidget, public SliderValueModel
{
    Q_OBJECT

public:
    explicit TSShuttleControl(QWidget* parent);
    ~TSShuttleControl() override;

    void setControlSize(int width, int height);
    // Stores x within the limits that are on; moves the dragged marker with it and swaps
    // the points when they cross; shows the bubble when the value changes. A value that
    // is not a finite number changes nothing.
    void setValue(float x, bool emitSignal);
    // An extendable range moves so that the value sits in its middle.
    void recenterRange();
    // Places the handle (in the middle when centred), the bubble and the markers.
    void updateDisplay(bool centred);

    enum { kMarkerNone = 0, kMarkerIn = 1, kMarkerOut = 2 };

    int bubbleHideDelay = 2000; // ms after the last change or release
    int markerDragged = kMarkerNone;
    float inPoint = 0;
    float outPoint = 100;
    float controlWidth = 0;
    float centreX = 0;
    int trackMargin = 10;
    float trackLeft = 10;
    float trackRight = 0;
    QLabel* handle;
    QLabel* background;
    QLabel* inMarker;
    QLabel* outMarker;
    QLineEdit* textField; // hidden
    QLabel* minimumLabel; // hidden
    QLabel* maximumLabel; // hidden
    bool dragging = false;
    QTimer* scrollTimer;       // 30 ms: applies the wheel steps gathered so far
    QTimer* scrollFinishTimer; // 1000 ms after the last wheel step: the wheel edit ends
    QTimer* bubbleHideTimer;
    QPointer<TSShuttleInfoWidget> bubble; // a child of the shuttle's parent; deleted with the shuttle
    GrowArray<QObject*> ownedObjects;

signals:
    void sliderChanged(QWidget* widget);
    void editingStarted(QWidget* widget);

public slots:
    void textEdited();
    void scrollTimerFired();
    void scrollFinishTimerFired();
    void hideInfoTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // swallows every key
    void paintEvent(QPaintEvent* event) override;  // the child labels draw everything

private:
    void showBubble();
    void setValueFromPointer(int x);
};
