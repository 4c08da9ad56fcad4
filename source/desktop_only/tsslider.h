#pragma once

// TSSlider: the horizontal slider of a numeric tile setting. Its value lives in a stored
// range; the text field and the labels may show a second, shown range. An extendable
// slider's track is a window of the stored range that moves so the value sits in its
// middle after every edit. Dragging, the wheel and the text field edit it; every edit
// signals editingStarted once, then sliderChanged after each change.
//
// The control builder writes the public fields and then calls updateDisplay, or
// recenterRange for an extendable slider.

#include "slidervaluemodel.h"
#include "utilities/growarray.h"

#include <QLabel>
#include <QPoint>

class QLineEdit;
class QPixmap;
class QTimer;

class TSSlider : public QLabel, public SliderValueModel
{
    Q_OBJECT

public:
    explicit TSSlider(QWidget* parent);
    ~TSSlider() override;

    void setControlSize(int width, int height);
    // Stores the value within the enabled limits; emits nothing.
    void setValue(float value);
    void setValueFromPosition(float x);
    void recenterRange();
    void updateDisplay();

    int tickCount = 10; // track divisions
    float controlWidth = 0;
    float centreX = 0;
    int trackMargin = 18;
    float trackLeft = 18;
    float trackRight = 0;
    QLineEdit* textField;
    QLabel* minimumLabel;
    QLabel* maximumLabel;
    QPoint handlePosition;
    QPixmap* tickPixmap;   // owned
    QPixmap* handlePixmap; // owned
    bool dragging = false;
    QTimer* scrollTimer;       // 30 ms: applies the wheel steps gathered so far
    QTimer* scrollFinishTimer; // 1000 ms after the last wheel step: the wheel edit ends
    GrowArray<QPoint> tickPositions;
    GrowArray<QObject*> ownedObjects;

signals:
    void sliderChanged(QWidget* widget);
    void editingStarted(QWidget* widget);

public slots:
    void textEdited();
    void scrollTimerFired();
    void scrollFinishTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // swallows every key
    void paintEvent(QPaintEvent* event) override;
};

class ImageModVariable;

// The tile-control row of a Float setting shown as a slider, hidden: the stored range
// is the setting's slider range, the limits its clamps, the shown range its display
// range (else the slider range), extendable unless both clamps are on, the value kept
// within the clamps; an extendable slider opens with the value in the middle of its
// window. A value or range that is not finite, or a range without width, opens the
// slider where it is.
TSSlider* makeSliderControl(QWidget* parent, const ImageModVariable& variable);
// Stores the slider's value into the setting, which becomes a Float if it is not one.
void writeSliderControl(const TSSlider& slider, ImageModVariable& variable);
// Takes the setting's value when it differs from the slider's, within the clamps.
void syncSliderControl(TSSlider& slider, const ImageModVariable& variable);
