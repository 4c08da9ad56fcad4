/*
 * Provides the behaviour shared by the panel's entries, and a background renderer that draws a
 * styled, hidden label into a pixmap reused until the size or pixel ratio changes.
 */
#include "tspanelitem.h"

#include <QKeyEvent>
#include <QLabel>

#include <cmath>

TSPanelItem::TSPanelItem(QWidget* parent) : QAbstractButton(parent), title(""), description("")
{
    setMouseTracking(true);
}

// Bypasses QAbstractButton's own key handling, so Space does not click the item.
void TSPanelItem::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void TSPanelItem::enterEvent(QEvent* event)
{
    event->ignore();
    emit panelItemEntered(this);
}

// QAbstractButton leaves paintEvent pure virtual, so the base needs a body even though it draws
// nothing.
void TSPanelItem::paintEvent(QPaintEvent*)
{
}

PanelItemBackground::PanelItemBackground(const char* styleSheet) : label(new QLabel), cache(10, 10)
{
    label->setStyleSheet(styleSheet);
    label->ensurePolished();
    cache.fill(Qt::transparent);
    label->render(&cache, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

const QPixmap& PanelItemBackground::cacheFor(QSize size, qreal ratio)
{
    if (label->size() == size && cache.devicePixelRatio() == ratio)
        return cache;
    label->setFixedSize(size);
    // Logical size times ratio, rounded: 101 at 1.5 gives 152 pixels.
    const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    cache = QPixmap(pixels);
    cache.setDevicePixelRatio(ratio);
    cache.fill(Qt::transparent);
    // An empty size gives a null pixmap, which cannot be painted on.
    if (!cache.isNull())
        label->render(&cache, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return cache;
}

QPixmap* loadPanelPixmap(const char* path)
{
    QPixmap* pixmap = new QPixmap(path);
    pixmap->setDevicePixelRatio(2);
    return pixmap;
}
