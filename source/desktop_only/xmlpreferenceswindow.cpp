/*
 * Builds rows of labelled controls, places them by hand and writes each change through to the
 * preference store. Adding a row reads its stored value into the control and appends it to
 * parallel arrays. When a control signals a change, its position in those arrays gives the key to
 * write. Placement happens in resizeEvent alone, so a row has no proper position until such an
 * event arrives.
 */
#include "xmlpreferenceswindow.h"

#include "stylesheets.h"

#include "utilities/xmlpreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

XmlPreferencesWindow::XmlPreferencesWindow(QWidget* parent, XmlPreferences* preferences)
    : QWidget(parent, Qt::Window), store(preferences)
{
    // The content and the button have to exist before any resize event arrives, because
    // resizeEvent uses both.
    content = new QWidget(this);
    closeButton = new QPushButton("Close", this);
    connect(closeButton, &QPushButton::released, this, &XmlPreferencesWindow::closeButtonPressed);
    setWindowTitle("Tindralux Preferences");
    // Here width and height are this class's own fields, which hide QWidget's functions of the
    // same names.
    resize(width, height);
    setFixedSize(width, height);
    setStyleSheet(QString::fromUtf8((pushButtonStyleSheet(false) + comboBoxStyleSheet()).c_str()));
    // Removing and reapplying the style makes it evaluate the new sheet for this widget.
    style()->unpolish(this);
    style()->polish(this);
}

void XmlPreferencesWindow::addCheckBox(const GrowString& key, bool defaultValue, const GrowString& label)
{
    auto* box = new QCheckBox(content);
    // The stored state is set before the signal is connected, so that showing it does not write it
    // back.
    box->setChecked(store->getBool(key, defaultValue));
    connect(box, &QCheckBox::stateChanged, this, &XmlPreferencesWindow::checkValueChanged);
    appendRow(key, label, box, 0);
}

void XmlPreferencesWindow::addChoice(const GrowString& key, const GrowArray<GrowString>& choices, int defaultValue,
                                     const GrowString& label)
{
    auto* box = new QComboBox(content);
    for (const GrowString& choice : choices)
        box->addItem(QString::fromUtf8(choice.c_str()));
    // What is stored is the position in the list, so reordering the choices changes the meaning of
    // values already saved.
    int index = store->getInt(key, defaultValue);
    // Set before connecting: showing the stored value is not a change to write back.
    box->setCurrentIndex(index >= 0 && index < choices.count ? index : -1);
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &XmlPreferencesWindow::choiceValueChanged);
    appendRow(key, label, box, -5);
}

void XmlPreferencesWindow::appendRow(const GrowString& key, const GrowString& label, QWidget* control, int offset)
{
    GrowString text = (label.length() > 0 ? label : key) + ":";
    auto* caption = new QLabel(QString::fromUtf8(text.c_str()), content);
    caption->adjustSize();
    // The width is fixed now because resizeEvent measures the controls to align and centre the
    // rows.
    control->setFixedWidth(control->sizeHint().width());
    control->adjustSize();
    // The four arrays run in parallel: one index is one row in all of them, so they must grow
    // together.
    rowLabels.append(caption);
    rowControls.append(control);
    rowOffsets.append(offset);
    rowKeys.append(key);
    // Qt does not show a child that is added to an already visible parent.
    if (isVisible()) {
        caption->show();
        control->show();
    }
}

// sender() is set only while a slot runs in answer to a signal. The slots ignore a negative row.
int XmlPreferencesWindow::rowOfSender() const
{
    return rowControls.indexOf(qobject_cast<QWidget*>(sender()));
}

void XmlPreferencesWindow::choiceValueChanged(int index)
{
    int row = rowOfSender();
    // An emptied list reports -1: that is no choice, never a value to store.
    if (row < 0 || index < 0)
        return;
    store->setValue(rowKeys[row], GrowString(index), "int", true);
}

void XmlPreferencesWindow::checkValueChanged(int state)
{
    int row = rowOfSender();
    if (row < 0)
        return;
    // Qt reports 0 for unchecked and 2 for checked, so any positive state is stored as "1".
    store->setValue(rowKeys[row], state > 0 ? "1" : "0", "bool", true);
}

void XmlPreferencesWindow::closeButtonPressed()
{
    hide();
}

// Two passes are needed because the shift depends on the widest label and control. The first sets
// the rows around x = 0, with labels ending at -labelGap and controls starting at 0; the second
// moves everything right by x0.
void XmlPreferencesWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    int w = event->size().width();
    int h = event->size().height();
    content->setGeometry(0, 0, w, h);
    closeButton->adjustSize();

    int y = topMargin;
    int widestLabel = 0;
    int widestControl = 0;
    for (int i = 0; i < rowLabels.count; i++) {
        QLabel* label = rowLabels[i];
        QWidget* control = rowControls[i];
        label->move(-label->width() - labelGap, y);
        control->move(0, y + rowOffsets[i]);
        widestLabel = std::max(widestLabel, label->width());
        widestControl = std::max(widestControl, control->width());
        // The taller of the two sets the step: a label of 16 and a control of 24 put the row after
        // y 50 at 79.
        y += std::max(label->height(), control->height()) + rowSpacing;
    }
    // Centres the whole block. With w 500, widest label 200 and widest control 100, x0 is 210 +
    // 190 / 2 = 305, so the block runs from 95 to 405 with 95 free on both sides.
    int x0 = labelGap + widestLabel + (w - labelGap - widestLabel - widestControl) / 2;
    for (int i = 0; i < rowLabels.count; i++) {
        rowLabels[i]->move(rowLabels[i]->pos() + QPoint(x0, 0));
        rowControls[i]->move(rowControls[i]->pos() + QPoint(x0, 0));
    }
    closeButton->move(w - closeButton->width() - buttonMargin, h - closeButton->height() - buttonMargin);
}

void addStandardPreferenceRows(XmlPreferencesWindow* window)
{
    // The numeric defaults of the choices are list positions, so 2 selects the third entry.
    window->addChoice("WorkingColorProfile", workingColorSpaceChoices(), 2, "Working Color Space (Photos)");
    window->addCheckBox("ColorProfileBakeImport", true, "Convert Color Space On Load (Photos)");
    window->addChoice("PreviewVideoLength", previewVideoLengthChoices(), 1, "Preview Video Length");
    window->addChoice("PreviewVideoSize", previewVideoSizeChoices(), 0, "Preview Video Size");
}
