/*
 * Turns typed text into a quantised float and ties that number to a Float setting. When editing
 * finishes, textEdited parses the text and hands it to setValue, which quantises it, announces the
 * edit and rewrites the text. Creating and syncing the control use the same setValue with signals
 * off, so loading a setting does not look like an edit.
 */
#include "tsinputbox.h"

#include "filters/engine/imagemodvariable.h"
#include "platform/numbertext.h"
#include "utilities/sampleconvert.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

QLabel* makeInputBoxBackground(QWidget* box)
{
    QLabel* background = new QLabel("", box);
    background->setStyleSheet("background-color:transparent;"
                              "border-image: url(:/img/generic_tool_bg.png) 40 40 40 40;"
                              "border-top: 20px transparent;"
                              "border-bottom: 20px transparent;"
                              "border-right: 20px transparent;"
                              "border-left: 20px transparent;");
    background->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    background->setScaledContents(true);
    return background;
}

QLineEdit* makeInputBoxField(QWidget* box, float centreX)
{
    QLineEdit* textField = new QLineEdit("25", box);
    textField->setAlignment(Qt::AlignHCenter);
    // The field is 60 wide, so a centre of 100 puts its left edge at 70.
    textField->move(saturateToInt(centreX - 30), 0);
    textField->setFixedSize(60, 18);
    textField->setStyleSheet("background-color:transparent;"
                             "border-image: url(:/img/text_entry_bg.png) 8 8 8 8;"
                             "border-top: 4px transparent;"
                             "border-bottom: 4px transparent;"
                             "border-right: 4px transparent;"
                             "border-left: 4px transparent;"
                             "color: #ffffff;");
    textField->setTextMargins(-2, -2, -2, -2);
    return textField;
}

TSInputBox::TSInputBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);

    background = makeInputBoxBackground(this);
    textField = makeInputBoxField(this, centreX);
    connect(textField, &QLineEdit::editingFinished, this, &TSInputBox::textEdited);
    ownedObjects.append(background);
    ownedObjects.append(textField);

    setFieldWidth(100);
}

TSInputBox::~TSInputBox()
{
    // This runs before QWidget's destructor. A child deleted here leaves the parent's child list,
    // so it is not deleted twice.
    for (QObject* object : ownedObjects)
        delete object;
}

void TSInputBox::setFieldWidth(int w)
{
    boxWidth = float(w);
    const int h = height();
    boxHeight = float(h);
    background->setFixedSize(w, h);
    centreX = float(w) * 0.5f;
    centreY = float(h) * 0.5f;
    textField->setAlignment(Qt::AlignHCenter);
    // For w = 100 and h = 40 the field is 100 - 20 = 80 wide and starts at 50 - 40 = 10.
    const int fieldWidth = w - std::abs(20 - h);
    textField->move(saturateToInt(centreX - fieldWidth / 2),
                    saturateToInt(saturateToInt(h * 0.5) - textField->height() * 0.5));
    textField->setFixedSize(fieldWidth, 20);
}

void TSInputBox::setValue(float x, bool emitSignals)
{
    // Sent before the value changes, so a listener can still read the old one; sliderChanged
    // follows once the new one is stored.
    if (emitSignals)
        emit editingStarted(this);
    // At scale 1000, 0.12345 becomes 123 / 1000 = 0.123; at scale 1, -2.7 becomes -2.
    value = float(saturateToInt(scale * x)) / scale;
    if (emitSignals)
        emit sliderChanged(this);
    textField->setText(QString::fromStdString(formatC(scale != 1.0f ? "%.3f" : "%.0f", double(value))));
}

void TSInputBox::textEdited()
{
    // Text that does not parse as a number gives 0, which is then stored like any other value.
    setValue(textField->text().toFloat(), true);
}

void TSInputBox::mousePressEvent(QMouseEvent*) {}

void TSInputBox::mouseReleaseEvent(QMouseEvent*) {}

void TSInputBox::mouseMoveEvent(QMouseEvent*) {}

void TSInputBox::keyPressEvent(QKeyEvent* event)
{
    // Accepting stops keys the text field did not use from travelling on to the parent widgets.
    event->accept();
}

void TSInputBox::paintEvent(QPaintEvent*) {}

TSInputBox* makeInputBoxControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* box = new TSInputBox(parent);
    box->hide();
    box->displayKind = variable.controlStyle;
    // Must be set before setValue, which quantises with it: 0.25 at scale 1 would be stored as 0.
    box->scale = variable.controlStyle == 4 ? 1000.0f : 1.0f;
    if (const ImageModVariableDataFloat* data = variable.floatData()) {
        box->minimum = data->sliderMinimum;
        box->maximum = data->sliderMaximum;
        box->setValue(data->value, false);
    }
    return box;
}

void writeInputBoxControl(const TSInputBox& box, ImageModVariable& variable)
{
    variable.ensureFloat()->value = box.value;
}

void syncInputBoxControl(TSInputBox& box, const ImageModVariable& variable)
{
    const ImageModVariableDataFloat* data = variable.floatData();
    // A setting finer than the box's step keeps differing from the quantised value and is shown
    // again at each sync; without signals this cannot loop.
    if (data && data->value != box.value)
        box.setValue(data->value, false);
}
