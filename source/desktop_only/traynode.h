#pragma once

// TrayNode: one tile of the adjustment tray. It shows its filter's title on the skin of
// the filter's kind and carries a close, a pin and a disable button. The tile never
// owns its filter; the tray creates, reuses, places and deletes tiles and answers their
// signals, each of which carries the tile itself.

#include "utilities/growstring.h"

#include <QLabel>
#include <QPoint>
#include <QWidget>

class ImageMod;
class TSPushButton;

// The tile's skin and extra width follow the filter's kind.
enum class TileKind
{
    Plain,
    Look,
    Compound,
    Selector,
};

// The title: centred, wrapped, dimmed while the filter is disabled.
class TrayNodeLabel : public QLabel
{
    Q_OBJECT

public:
    TrayNodeLabel(QWidget* parent, int inset);

    GrowString fText; // UTF-8
    float fOpacity = 1.0f; // 0.2 while the filter is disabled
    int fInset = 0; // half the tile's extra width: the text centres over the card

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TrayNode : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTileWidth = 92; // plus the kind's extra width
    static constexpr int kTileHeight = 65;

    TrayNode(ImageMod* filter, QWidget* parent);

    static TileKind kindOf(const ImageMod& filter);
    static int extraWidth(TileKind kind);

    // The tray calls refresh on a reused tile, updateStyle after changing fSelected and
    // updateDisableButton after changing the filter's enabled flag.
    void refresh();
    void updateStyle();
    void updatePinButton();
    void updateDisableButton();

    ImageMod* fFilter; // not owned
    bool fSelected = false;
    TileKind fKind;
    QLabel* fBackgroundLabel;
    TrayNodeLabel* fNameLabel;
    TSPushButton* fCloseButton;
    TSPushButton* fDisableButton;
    TSPushButton* fPinButton;
    QPoint fPressPosition; // global position of the last left or middle press

signals:
    void nodeCloseRequested(TrayNode* node);
    void nodeEnabledWillChange(TrayNode* node);
    void nodeEnabledChanged(TrayNode* node);
    void nodePressed(TrayNode* node);
    void nodeDoubleClicked(TrayNode* node);
    void nodeRightClicked(TrayNode* node);
    void nodeReleased(TrayNode* node);

public slots:
    void pinButtonPressed();
    void disableButtonPressed();
    void closeButtonPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A tile hidden while it holds the mouse (the tray drops it) lets go, or every
    // later click of the window would still come to it.
    void hideEvent(QHideEvent* event) override;
};
