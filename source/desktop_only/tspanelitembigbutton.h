#pragma once

// TSPanelItemBigButton: a wide tool-panel button on the quick-look frame, for a command
// (by id) or a file-browser action (a callback), with an optional plus on the right.

#include "tspanelitem.h"

#include <QRect>

#include <functional>

class TSPanelItemBigButton : public TSPanelItem
{
    Q_OBJECT

public:
    // A height of 0 or less gives the default 56.
    TSPanelItemBigButton(std::function<void(bool)> callback, GrowString text, bool showPlus, QWidget* parent,
        int height);
    TSPanelItemBigButton(int commandId, GrowString text, bool showPlus, QWidget* parent, int height);

    int itemKind() const override { return kPanelItemBigButton; }

    // A press appends when the button shows no plus or the pointer is over it.
    bool pressAppends() const;

    std::function<void(bool)> callback;
    int commandId = 0;
    GrowString text;
    bool showPlus = false;
    QRect plusRect;
    QPixmap* currentPlusPixmap = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpBigButton(int height);
};
