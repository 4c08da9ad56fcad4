/*
 * The full label is kept apart from the text on show, so every resize elides afresh from the whole
 * and a wider button regains what was cut. Clicks are passed on as a signal carrying the button
 * itself, so one receiver can tell several apart.
 */
#include "tstraybutton.h"

#include "filters/engine/imagemodvariable.h"

#include <QFontMetrics>

TSTrayButton::TSTrayButton(QWidget* parent) : TSPushButton(parent)
{
    setText("");
    connect(this, &QPushButton::clicked, this, &TSTrayButton::onClicked);
    setFlat(true);
    setStyleSheet("QWidget {"
                  "border-image: url(:/img/generic_tool_bg.png) 20 20 20 20;"
                  "border-top: 10px transparent;"
                  "border-bottom: 10px transparent;"
                  "border-right: 10px transparent;"
                  "border-left: 10px transparent;"
                  "background:none;;"
                  "}");
    resize(110, 54);
    setFocusPolicy(Qt::NoFocus);
}

void TSTrayButton::setLabelText(const GrowString& text)
{
    // Each character is replaced singly, so a "\r\n" pair leaves two blanks.
    label = TSString(text.c_str()).replaceAll("\r", " ").replaceAll("\n", " ").replaceAll("\t", " ");
    refreshText();
}

void TSTrayButton::refreshText()
{
    // At the initial width of 110 the text gets 91 pixels.
    setText(fontMetrics().elidedText(QString::fromUtf8(label.c_str()), Qt::ElideRight, width() - 19));
}

void TSTrayButton::onClicked()
{
    emit buttonPressed(this);
}

void TSTrayButton::resizeEvent(QResizeEvent* event)
{
    TSPushButton::resizeEvent(event);
    refreshText();
}

TSTrayButton* makeButtonControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* button = new TSTrayButton(parent);
    button->hide();
    button->setLabelText(variable.shownLabel());
    return button;
}
