/*
 * Sizes a tab to its label and draws that label over the skin. setActive builds the style sheet
 * for the checked or unchecked look; updateSize measures the label in the sheet's font, applies
 * forcedLength and leaves in shownText the string that paintEvent draws. A changed label or forced
 * length therefore shows only after updateSize.
 */
#include "tstabbutton.h"

#include <QFontMetrics>
#include <QPainter>

TSTabButton::TSTabButton(int tabId, QWidget* parent, const char* text, int tabOrientation)
    : QPushButton(parent), label(""), id(tabId), orientation(tabOrientation)
{
    setFocusPolicy(Qt::NoFocus);
    if (text)
        label = text;
    connect(this, &QPushButton::clicked, this, &TSTabButton::onClicked);
    setFlat(true);
    setCheckable(true);
    // The sheet brings the font that updateSize measures with, so it is set first.
    setActive(true);
    updateSize();
}

void TSTabButton::setActive(bool active)
{
    setChecked(active);
    const bool vertical = orientation == 1;
    QString sheet = "QPushButton {"
                    "background:none;";
    if (active)
        sheet += vertical ? "border-image: url(:/img/tab_active.png) 20 20 20 20;"
                          : "border-image: url(:/img/tab_active_h.png) 20 20 20 20;";
    else
        sheet += vertical ? "border-image: url(:/img/tab_inactive.png) 10 10 10 10;"
                          : "border-image: url(:/img/tab_inactive_h.png) 10 10 10 10;";
    sheet += "border-top: 10px transparent;"
             "border-bottom: 10px transparent;"
             "border-right: 10px transparent;"
             "border-left: 10px transparent;";
    sheet += active ? "color: #ffffff;" : "color: #7c7c7c;";
    sheet += "font-size:13px;"
             "}";
    setStyleSheet(sheet);
}

void TSTabButton::updateSize()
{
    shownText = QString::fromUtf8(label.c_str());
    // The sheet's 13-pixel type is the tab's font only once the sheet is applied.
    ensurePolished();
    const QFontMetrics metrics(font());
    const int w = metrics.boundingRect(shownText).width();
    if (orientation == 1) {
        // The natural size comes back first, so a tab that was shortened before can grow again.
        if (height() != w + 40)
            setFixedSize(23, w + 40);
        if (forcedLength > 0 && forcedLength < height()) {
            setFixedSize(23, forcedLength);
            shownText = metrics.elidedText(shownText, Qt::ElideRight, forcedLength - 40);
        }
    } else {
        if (width() != w + 44)
            setFixedSize(w + 44, 28);
        // A label 80 wide makes a tab of 124; forced to 100, the text is elided to 56. A forced
        // length above the natural one changes nothing.
        if (forcedLength > 0 && forcedLength < width()) {
            setFixedSize(forcedLength, 28);
            shownText = metrics.elidedText(shownText, Qt::ElideRight, forcedLength - 44);
        }
    }
}

void TSTabButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    if (orientation == 1) {
        painter.rotate(90);
        // After the quarter turn x runs down the tab and y runs to the left, so the text starts 19
        // pixels from the top with its baseline 7 pixels from the left edge.
        painter.drawText(19, -7, shownText);
    } else {
        painter.drawText(23, 18, shownText);
    }
}

void TSTabButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    // Measuring again picks up a label, font or forced length changed while the tab was hidden.
    updateSize();
}

void TSTabButton::onClicked()
{
    emit buttonPressed(this);
}
