/*
 * Draws a section title with a faint icon and arrow, and folds or unfolds on a left press. The
 * press only flips the flag, repaints and emits headerToggled; hiding the section's items is left
 * to whoever receives the signal.
 */
#include "tspanelitemheader.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

struct HeaderSkin
{
    PanelItemBackground background{"background: transparent;"
                                   "border-top: 8px transparent;"
                                   "border-right: 8px transparent;"
                                   "border-bottom: 8px transparent;"
                                   "border-left: 8px transparent;"
                                   "border-image: url(:/img/panel_header_bg.png) 8 8 8 8;"};
    QPixmap* expandedArrow = loadPanelPixmap(":/img/panel_button_collapse_w.png");
    QPixmap* collapsedArrow = loadPanelPixmap(":/img/panel_button_uncollapse_w.png");
};

HeaderSkin& skin()
{
    return sharedPanelSkin<HeaderSkin>();
}

} // namespace

TSPanelItemHeader::TSPanelItemHeader(GrowString headerName, QWidget* parent, GrowString iconPath)
    : TSPanelItem(parent), name(headerName)
{
    setFixedHeight(50);
    if (iconPath.length() > 0)
        icon = loadPanelPixmap(iconPath.c_str());
    skin();
    setStyleSheet("font-size:15px;");
}

TSPanelItemHeader::~TSPanelItemHeader()
{
    // Deleting null is harmless, so a header without an icon needs no test. The arrows belong to
    // the shared skin and stay.
    delete icon;
}

void TSPanelItemHeader::paintEvent(QPaintEvent*)
{
    HeaderSkin& s = skin();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    if (drawBackground)
        painter.drawPixmap(0, 0, s.background.cacheFor(size(), 1.0));

    painter.setPen(QColor(255, 255, 255));
    painter.setOpacity(0.29);
    // Leaves room for the icon at half its pixel width: a 62-pixel picture covers x 8 to 39, and
    // the text starts at 49.
    const int textX = icon ? int(icon->width() * 0.5 + 9) + 9 : 9;
    QRect textBounds;
    // Also reports the area the text really took, which places the arrow 6 pixels after the name.
    painter.drawText(QRect(textX, 0, w - 9, h), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(name.c_str()),
        &textBounds);
    // The height is divided by the pixel ratio to centre the picture by its on-screen size.
    if (icon)
        painter.drawPixmap(8, int((h - icon->height() / icon->devicePixelRatio()) * 0.5), *icon);

    painter.setOpacity(0.19);
    const QPixmap& arrow = collapsed ? *s.collapsedArrow : *s.expandedArrow;
    painter.drawPixmap(textBounds.x() + textBounds.width() + 6, int((h - arrow.height() / arrow.devicePixelRatio()) * 0.5),
        arrow);
}

void TSPanelItemHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Flipped before the signal, so receivers read the new state. The base class is not called, so
    // the button never goes down or emits clicked.
    collapsed = !collapsed;
    update();
    emit headerToggled(this);
    event->accept();
}
