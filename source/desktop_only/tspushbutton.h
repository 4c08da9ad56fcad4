#pragma once

// TSPushButton: the program's flat skinned button. It never takes keyboard focus, draws
// one of two pixmaps centred at half their pixel size (skin pictures are made at twice
// the logical size) and shows its own tooltip, a word-wrapped label on the generic tool
// background, one second after the pointer enters it.

#include "utilities/growstring.h"

#include <QPushButton>

class QLabel;
class QPixmap;
class QTimer;

class TSPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TSPushButton(QWidget* parent);
    ~TSPushButton() override;

    // Takes ownership of both pixmaps (either may be null), dropping the ones held so
    // far. With fixSize the button takes half the larger width and height of the two.
    void setPixmaps(QPixmap* normal, QPixmap* active, bool pixmapOnly, bool fixSize);
    void setTooltipText(const GrowString& text);

    QTimer* tooltipTimer;             // single-shot, owned
    GrowString tooltipText;           // empty: no tooltip
    QLabel* tooltipLabel = nullptr;   // made on the first tooltip; a child of the parent widget
    bool pixmapOnly = false;          // false: the push-button look is painted under the pixmap
    QPixmap* normalPixmap = nullptr;  // owned
    QPixmap* activePixmap = nullptr;  // owned; shown while pressed or checked

signals:
    void mouseEnter();
    void mouseExit();

public slots:
    void tooltipTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Any point counts, so a press released anywhere is a click and the button stays
    // down while the pointer is dragged off it.
    bool hitButton(const QPoint& pos) const override;

private:
    void stopTooltip();
};
