#pragma once

// TSPanelItemHeader: the collapsible title of a tool-panel section, with an optional
// icon and an arrow that shows whether the section is folded away.

#include "tspanelitem.h"

class TSPanelItemHeader : public TSPanelItem
{
    Q_OBJECT

public:
    // An empty icon path gives a header without icon.
    TSPanelItemHeader(GrowString name, QWidget* parent, GrowString iconPath);
    ~TSPanelItemHeader() override;

    int itemKind() const override { return kPanelItemHeader; }

    bool collapsed = false;
    GrowString name;
    QPixmap* icon = nullptr; // owned; at pixel ratio 2
    bool drawBackground = true;

signals:
    void headerToggled(TSPanelItemHeader* which);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
