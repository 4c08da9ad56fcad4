/*
 * Draws one row for a filter or a file, with a star on the left and a plus on the right, and works
 * out which of them the pointer is over. Painting lays out the hit rectangles, mouse moves compare
 * the pointer with them and store the hover state, and both the next paint and hoverZone use that
 * state. A row can also stand for another row, in which case it shows the filter found at the end
 * of the chain of links.
 */
#include "tspanelitemlistbutton.h"

#include "filters/engine/imagemod.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

namespace {

struct ListButtonSkin
{
    PanelItemBackground background{"background: transparent;"
                                   "border-top: 8px transparent;"
                                   "border-right: 8px transparent;"
                                   "border-bottom: 8px transparent;"
                                   "border-left: 8px transparent;"
                                   "border-image: url(:/img/panel_button_bg.png) 8 8 8 8;"};
    QPixmap* plusLow = loadPanelPixmap(":/img/panel_button_plus_low.png");
    QPixmap* plusHigh = loadPanelPixmap(":/img/panel_button_plus_high.png");
    QPixmap* starLow = loadPanelPixmap(":/img/panel_button_star_low.png");
    QPixmap* starHigh = loadPanelPixmap(":/img/panel_button_star_high.png");
    QPixmap* starOn = loadPanelPixmap(":/img/panel_button_star_empty.png");
};

// Created by the first row and shared by all of them, which lets hover tests compare picture
// pointers.
ListButtonSkin& skin()
{
    return sharedPanelSkin<ListButtonSkin>();
}

// A pixmap's rectangle at half its pixel size, at x and centred in the height.
QRect halfSizeRect(const QPixmap& pixmap, int x, int height)
{
    const int w = pixmap.width() / 2;
    const int h = pixmap.height() / 2;
    return QRect(x, (height - h) / 2, w, h);
}

} // namespace

TSPanelItemListButton::TSPanelItemListButton(
    bool owns, ImageMod* mod, bool showButtons, bool menu, QWidget* parent)
    : TSPanelItem(parent), ownsFilter(owns), filter(mod), showPlus(showButtons), hasMenu(menu),
      showStar(showButtons)
{
    if (filter) {
        title = filter->title();
        description = filter->description;
    }
    setUpListButton();
}

// Makes a starred row that points at source. The filter is resolved through any further links at
// once, so a link to a link still gets the real filter.
TSPanelItemListButton::TSPanelItemListButton(TSPanelItemListButton* source, QWidget* parent)
    : TSPanelItem(parent), filter(source->linkedImageMod()), showPlus(source->showPlus), hasMenu(source->hasMenu),
      showStar(source->showStar), starred(true), linked(true), linkTarget(source)
{
    if (filter) {
        title = filter->title();
        description = filter->description;
    }
    setUpListButton();
}

void TSPanelItemListButton::setUpListButton()
{
    setFixedHeight(36);
    skin();
    setStyleSheet("font-weight:bold;");
}

TSPanelItemListButton::~TSPanelItemListButton()
{
    // The filter is deleted only by a row told to own it, so other rows showing the same filter
    // must not use it after that row is gone.
    if (ownsFilter && filter) {
        std::printf("actually deleting the mod with this button\n");
        delete filter;
    }
}

ImageMod* TSPanelItemListButton::linkedImageMod() const
{
    const TSPanelItemListButton* row = this;
    // Walks raw pointers, so every row along the chain must still be alive, and the links must not
    // form a loop.
    while (row->linked && row->linkTarget)
        row = row->linkTarget;
    return row->filter;
}

// Returns 1 for the plus, 2 for the star and 0 for the rest of the row. A row without a plus
// reports 1 everywhere, and the plus wins over the star.
int TSPanelItemListButton::hoverZone() const
{
    if (!showPlus || currentPlusPixmap == skin().plusHigh)
        return 1;
    return overStar ? 2 : 0;
}

void TSPanelItemListButton::paintEvent(QPaintEvent*)
{
    ListButtonSkin& s = skin();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    painter.drawPixmap(0, 0, s.background.cacheFor(size(), 1.0));

    // The filter's title is asked for at every paint, so the row shows a changed title the next
    // time it is drawn. Without a filter the file's name is shown.
    const GrowString text = filter ? filter->title() : GrowString(filePath.fileName().c_str());
    if (text.length() > 0) {
        painter.save();
        painter.setPen(hovered ? QColor(255, 255, 255, 255) : QColor(215, 215, 215, 255));
        if (isDown())
            painter.setOpacity(0.5);
        // Filter rows start their text at 30 to clear the star; file rows start at 9.
        painter.drawText(filter ? 30 : 9, 21, QString::fromUtf8(text.c_str()));
        painter.restore();
    }

    plusRect = halfSizeRect(*s.plusLow, 0, h);
    plusRect.moveLeft(w - 10 - plusRect.width());
    // The hit area is larger than the picture: full height, and on to the right edge. In a row 200
    // wide with a picture 32 pixels wide, the plus spans 174 to 190 and the hit area 174 to 200.
    plusHitRect = QRect(plusRect.left(), 0, w - plusRect.left(), h);
    if (showPlus && currentPlusPixmap)
        painter.drawPixmap(plusRect, isDown() ? *s.plusLow : *currentPlusPixmap);

    starRect = halfSizeRect(*s.starLow, 3, h);
    starHitRect = starRect;
    if (showStar) {
        const QPixmap* star = nullptr;
        // Under the pointer the star is bright, or dim while pressed. Elsewhere on a hovered row
        // it shows whether the row is starred, and without hover only starred rows draw one.
        if (hovered)
            star = overStar ? (isDown() ? s.starLow : s.starHigh) : (starred ? s.starOn : s.starLow);
        else if (starred)
            star = s.starOn;
        if (star)
            painter.drawPixmap(starRect, *star);
    }
}

void TSPanelItemListButton::mouseMoveEvent(QMouseEvent* event)
{
    ListButtonSkin& s = skin();
    const bool wasHovered = hovered;
    hovered = true;
    QPixmap* plus = plusHitRect.contains(event->pos()) ? s.plusHigh : s.plusLow;
    // The pointer is null after a leave, so the first move back onto the row counts as a change
    // even away from the plus.
    const bool plusChanged = plus != currentPlusPixmap;
    currentPlusPixmap = plus;
    if (plusChanged)
        emit plusHoverChanged(this);
    // Updated after plusHoverChanged is emitted, so a directly called slot still sees the previous
    // star state.
    const bool star = starHitRect.contains(event->pos());
    const bool starChanged = star != overStar;
    overStar = star;
    // Repaints only when something visible changed, not on every move.
    if (starChanged || plusChanged || !wasHovered)
        update();
    event->ignore();
}

void TSPanelItemListButton::leaveEvent(QEvent*)
{
    currentPlusPixmap = nullptr;
    hovered = false;
    overStar = false;
    update();
}

void TSPanelItemListButton::mousePressEvent(QMouseEvent* event)
{
    // The right button is reported on press and kept from QAbstractButton, so it never puts the
    // row in the down state.
    if (event->button() == Qt::RightButton) {
        emit buttonRightClicked(this);
        event->accept();
        return;
    }
    TSPanelItem::mousePressEvent(event);
}
