/*
 * Paints a button from pixmaps drawn at half their pixel size and runs a delayed tooltip next to
 * it. Entering starts the timer if there is a text, the timeout fills and places the label, and
 * leaving or pressing stops the timer and hides the label.
 */
#include "tspushbutton.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

TSPushButton::TSPushButton(QWidget* parent) : QPushButton(parent), tooltipTimer(new QTimer), tooltipText("")
{
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    tooltipTimer->setSingleShot(true);
    connect(tooltipTimer, &QTimer::timeout, this, &TSPushButton::tooltipTimerFired);
}

TSPushButton::~TSPushButton()
{
    // The timer was made without a parent and a QPixmap is no QObject, so Qt's ownership frees
    // none of the three.
    delete tooltipTimer;
    delete normalPixmap;
    delete activePixmap;
}

void TSPushButton::setPixmaps(QPixmap* normal, QPixmap* active, bool onlyPixmap, bool fixSize)
{
    // The held pixmaps go before the new ones are stored, so a caller must not pass a pointer the
    // button already holds.
    delete normalPixmap;
    delete activePixmap;
    normalPixmap = normal;
    activePixmap = active;
    pixmapOnly = onlyPixmap;
    if (fixSize) {
        const int w = std::max(normal ? normal->width() / 2 : 0, active ? active->width() / 2 : 0);
        const int h = std::max(normal ? normal->height() / 2 : 0, active ? active->height() / 2 : 0);
        setFixedSize(w, h);
    }
}

void TSPushButton::setTooltipText(const GrowString& text)
{
    tooltipText = text;
}

void TSPushButton::paintEvent(QPaintEvent* event)
{
    if (!pixmapOnly)
        QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A checkable button that is checked looks inactive while pressed, which previews the state a
    // release will bring.
    const bool active = isCheckable() ? isDown() != isChecked() : isDown();
    const QPixmap* pixmap = active && activePixmap ? activePixmap : normalPixmap;
    if (!pixmap)
        return;
    if (active && !activePixmap)
        painter.setOpacity(0.5);
    // Replaces the 0.5 set above and does not multiply with it.
    if (!isEnabled())
        painter.setOpacity(0.3);
    const int w = pixmap->width() / 2;
    const int h = pixmap->height() / 2;
    painter.drawPixmap(QRect((width() - w) / 2, (height() - h) / 2, w, h), *pixmap);
}

bool TSPushButton::hitButton(const QPoint&) const
{
    return true;
}

void TSPushButton::stopTooltip()
{
    tooltipTimer->stop();
    if (tooltipLabel)
        tooltipLabel->hide();
}

void TSPushButton::enterEvent(QEvent* event)
{
    tooltipTimer->stop();
    if (tooltipText.length() > 0)
        tooltipTimer->start(1000);
    QPushButton::enterEvent(event);
    emit mouseEnter();
}

void TSPushButton::leaveEvent(QEvent* event)
{
    stopTooltip();
    QPushButton::leaveEvent(event);
    emit mouseExit();
}

void TSPushButton::mousePressEvent(QMouseEvent* event)
{
    stopTooltip();
    QPushButton::mousePressEvent(event);
}

void TSPushButton::tooltipTimerFired()
{
    QWidget* parent = parentWidget();
    if (!tooltipLabel) {
        tooltipLabel = new QLabel(parent);
        tooltipLabel->hide();
        tooltipLabel->setWordWrap(true);
        tooltipLabel->setFixedWidth(220);
        tooltipLabel->setStyleSheet("QLabel {"
                                    "border-image: url(:/img/generic_tool_bg.png) 16 16 16 16;"
                                    "border-top: 8px transparent;"
                                    "border-bottom: 8px transparent;"
                                    "border-right: 8px transparent;"
                                    "border-left: 8px transparent;"
                                    "background:none;"
                                    "}");
    }
    tooltipLabel->setText(QString::fromUtf8(tooltipText.c_str()));
    tooltipLabel->adjustSize();
    // Button and label share the parent's coordinates. The label goes above the button; if it
    // passes the parent's right edge it moves to the button's left, and if its top is negative, as
    // with a button at 10 and a label 40 high, it goes below.
    tooltipLabel->move(x() - 2, y() - tooltipLabel->height());
    if (parent && tooltipLabel->x() + tooltipLabel->width() > parent->width())
        tooltipLabel->move(x() - tooltipLabel->width(), tooltipLabel->y());
    if (tooltipLabel->y() < 0)
        tooltipLabel->move(tooltipLabel->x(), y() + height());
    tooltipLabel->show();
}
