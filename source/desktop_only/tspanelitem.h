#pragma once

// TSPanelItem: the base of the tool panel's entries (list buttons, big buttons and
// section headers), which the panel lays out in one column and tells apart by kind.
// Keys go on to the panel and the window; entering an item is reported.
//
// Each kind keeps one background for all its items: a hidden label styled with the
// kind's nine-slice picture, rendered into a cache only when the size changes, so
// items of one size draw the picture once.

#include "utilities/growstring.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QSize>

class QLabel;

class TSPanelItem : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TSPanelItem(QWidget* parent);

    // 0 list button, 1 big button, 2 header.
    virtual int itemKind() const = 0;

    GrowString title;
    GrowString description;

signals:
    void panelItemEntered(TSPanelItem* which);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

constexpr int kPanelItemListButton = 0;
constexpr int kPanelItemBigButton = 1;
constexpr int kPanelItemHeader = 2;

// The shared background of one kind of item; made once and kept for the program's life.
struct PanelItemBackground
{
    explicit PanelItemBackground(const char* styleSheet);

    // The cache for a background of that logical size, rebuilt when the size changed,
    // with that pixel ratio.
    const QPixmap& cacheFor(QSize size, qreal ratio);

    QLabel* label; // parentless and never shown
    QPixmap cache;
};

// A skin picture from the resources at pixel ratio 2 (a 62-pixel picture is 31 on screen).
QPixmap* loadPanelPixmap(const char* path);

// The one skin of a kind of item, made by its first item.
template <typename Skin>
Skin& sharedPanelSkin()
{
    static Skin* skin = new Skin;
    return *skin;
}
