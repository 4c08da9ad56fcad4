#pragma once

// TSPanelItemListButton: one row of the tool panel for a filter, a preset or a file,
// with an optional plus on the right (append instead of replace) and an optional star
// on the left. A starred row has a linked copy in the "Starred" section; the copy
// stands for the row and reports its filter.

#include "tspanelitem.h"

#include "utilities/tsstring.h"

#include <QRect>

class ImageMod;

class TSPanelItemListButton : public TSPanelItem
{
    Q_OBJECT

public:
    TSPanelItemListButton(bool ownsFilter, ImageMod* filter, bool showButtons, bool hasMenu, QWidget* parent);
    // The linked copy of a row, for the "Starred" section.
    TSPanelItemListButton(TSPanelItemListButton* source, QWidget* parent);
    ~TSPanelItemListButton() override;

    int itemKind() const override { return kPanelItemListButton; }

    // The filter of the row at the end of the link chain.
    ImageMod* linkedImageMod() const;
    // 1: the row shows no plus, or the pointer is over the plus; 2: over the star; else 0.
    int hoverZone() const;

    bool ownsFilter = false;
    ImageMod* filter = nullptr;
    TSString filePath; // file rows only
    bool showPlus = false;
    bool hasMenu = false;
    QRect plusRect;
    QRect plusHitRect;
    QPixmap* currentPlusPixmap = nullptr; // null, or the shared low or high plus
    QRect starRect;
    QRect starHitRect;
    bool hovered = false;
    bool showStar = false;
    bool starred = false;
    bool overStar = false;
    bool linked = false;
    TSPanelItemListButton* linkTarget = nullptr;

signals:
    void plusHoverChanged(TSPanelItemListButton* which);
    void buttonRightClicked(TSPanelItemListButton* which);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpListButton();
};
