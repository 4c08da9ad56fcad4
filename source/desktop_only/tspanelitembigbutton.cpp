/*
 * Draws a framed text button and tracks whether the pointer is over its plus. Painting computes
 * plusRect, mouse moves test against it and choose the bright or dim picture, and pressAppends
 * reads that choice back. The picture pointer is therefore both what is drawn and the hover state.
 */
#include "tspanelitembigbutton.h"

#include "screendevicepixelratio.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

struct BigButtonSkin
{
    PanelItemBackground background{"background: transparent;"
                                   "background-image:none;"
                                   "border-image: url(:/img/quicklook_bg.png) 20 20 20 20;"
                                   "border-top: 10px transparent;"
                                   "border-bottom: 10px transparent;"
                                   "border-right: 10px transparent;"
                                   "border-left: 10px transparent;"};
    QPixmap* plusLow = loadPanelPixmap(":/img/panel_button_plus_low.png");
    QPixmap* plusHigh = loadPanelPixmap(":/img/panel_button_plus_high.png");
};

// Built on first use, because QLabel and QPixmap need the application object to exist already.
BigButtonSkin& skin()
{
    return sharedPanelSkin<BigButtonSkin>();
}

} // namespace

TSPanelItemBigButton::TSPanelItemBigButton(
    std::function<void(bool)> action, GrowString label, bool plus, QWidget* parent, int height)
    : TSPanelItem(parent), callback(std::move(action)), text(label), showPlus(plus)
{
    setUpBigButton(height);
}

TSPanelItemBigButton::TSPanelItemBigButton(int command, GrowString label, bool plus, QWidget* parent, int height)
    : TSPanelItem(parent), commandId(command), text(label), showPlus(plus)
{
    setUpBigButton(height);
}

void TSPanelItemBigButton::setUpBigButton(int height)
{
    setFixedHeight(height > 0 ? height : 56);
    // Loads the shared pictures now instead of during the first paint.
    skin();
    setStyleSheet("font-weight:bold;");
}

bool TSPanelItemBigButton::pressAppends() const
{
    // Comparing pointers is enough, since every button takes its pictures from the one shared
    // skin.
    return !showPlus || currentPlusPixmap == skin().plusHigh;
}

void TSPanelItemBigButton::paintEvent(QPaintEvent* event)
{
    TSPanelItem::paintEvent(event);
    BigButtonSkin& s = skin();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const QSize backgroundSize(w - 12, h);
    painter.drawPixmap(QRect(QPoint(3, 0), backgroundSize), s.background.cacheFor(backgroundSize, screenDevicePixelRatio));

    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    // The saved state confines the half opacity of a pressed button to its text; the plus shows
    // the press by switching to its dim picture.
    painter.save();
    painter.setPen(QColor(255, 255, 255, 255));
    if (isDown())
        painter.setOpacity(0.5);
    painter.drawText(23, int(h * 0.5 + 6), QString::fromUtf8(text.c_str()));
    painter.restore();

    // width() counts device pixels, so halving gives the on-screen size at pixel ratio 2. Until
    // the first paint the rectangle is empty and no pointer position hits it.
    plusRect = QRect(0, 0, s.plusLow->width() / 2, s.plusLow->height() / 2);
    plusRect.moveTo(w - 22 - plusRect.width(), (h - plusRect.height()) / 2);
    if (showPlus && currentPlusPixmap)
        painter.drawPixmap(plusRect, isDown() ? *s.plusLow : *currentPlusPixmap);
}

void TSPanelItemBigButton::mouseMoveEvent(QMouseEvent* event)
{
    BigButtonSkin& s = skin();
    QPixmap* plus = plusRect.contains(event->pos()) ? s.plusHigh : s.plusLow;
    if (plus != currentPlusPixmap) {
        currentPlusPixmap = plus;
        update();
    }
    event->ignore();
}

void TSPanelItemBigButton::leaveEvent(QEvent*)
{
    // Null means the pointer is outside: no plus is drawn, and pressAppends is false for a button
    // that has one.
    currentPlusPixmap = nullptr;
    update();
}
