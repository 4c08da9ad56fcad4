/*
 * Edits a file path, typed into a text field or picked in an open-file dialog, and keeps it in
 * text. Both routes end in setText with signals on, which announces the edit, stores the string,
 * announces the change and then refreshes the field. Filling the box from a setting takes the same
 * route silently. The free functions carry the path between box and setting, so an edit reaches
 * the setting once writeTextControl is called.
 */
#include "tsstringinputbox.h"

#include "filters/engine/imagemodvariable.h"
#include "screendevicepixelratio.h"
#include "tsinputbox.h"
#include "tspushbutton.h"
#include "widgetglue.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>
#include <cstdio>

TSStringInputBox::TSStringInputBox(QWidget* parent) : QWidget(parent), text("")
{
    background = makeInputBoxBackground(this);
    textField = makeInputBoxField(this, centreX);
    connect(textField, &QLineEdit::editingFinished, this, &TSStringInputBox::textEdited);

    fileButton = new TSPushButton(this);
    connect(fileButton, &QPushButton::released, this, &TSStringInputBox::chooseFileButtonPressed);
    fileButton->setStyleSheet("background:none;"
                              "border:0px;"
                              "color: #ffffff;");
    fileButton->setFlat(true);

    const QPixmap picture = skinPixmapForScreen(":/img/button_ellipsis.png");
    const qreal inverse = 1.0 / picture.devicePixelRatio();
    icon = new QLabel(this);
    icon->setPixmap(picture);
    // A picture 40 pixels wide at a device pixel ratio of 2 counts as 20 here, plus 4 for a small
    // border.
    icon->setFixedWidth(int(picture.width() * inverse) + 4);
    icon->setFixedHeight(int(picture.height() * inverse) + 4);
    icon->setAlignment(Qt::AlignCenter);
    // The icon lies above the button, so it must let the mouse through for the button to get its
    // clicks.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    fileButton->setFixedWidth(icon->width());

    ownedObjects.append(background);
    ownedObjects.append(textField);
    ownedObjects.append(icon);
    ownedObjects.append(fileButton);
    setFieldWidth(100);
}

TSStringInputBox::~TSStringInputBox()
{
    // A deleted child leaves its parent's child list, so the QWidget destructor that follows does
    // not delete it again.
    for (QObject* object : ownedObjects)
        delete object;
}

void TSStringInputBox::setFieldWidth(int w)
{
    boxWidth = float(w);
    const int h = height();
    boxHeight = float(h);
    background->setFixedSize(w, h);
    centreX = float(w * 0.5);
    centreY = float(h * 0.5);
    const int buttonWidth = fileButton->width();
    fileButton->setFixedSize(buttonWidth, h);
    // At a height of 40 the inset is 10, which centres the 20-pixel field; a box 100 wide then
    // leaves 80 minus the button's width for it.
    const int inset = int(std::abs(20 - h) * 0.5);
    textField->setFixedSize(w - 2 * inset - buttonWidth, 20);
    textField->move(inset, inset);
    fileButton->move(w - buttonWidth - inset, 0);
    icon->move(w - icon->width() - inset, int(h * 0.5 - icon->height() / 2));
}

void TSStringInputBox::setText(const GrowString& newText, bool emitSignals)
{
    if (emitSignals)
        emit editingStarted(this);
    text = newText;
    if (emitSignals)
        emit stringChanged(this);
    // QLineEdit::setText does not emit editingFinished, so this refresh cannot lead back into
    // textEdited.
    textField->setText(QString::fromUtf8(text.c_str()));
}

void TSStringInputBox::textEdited()
{
    setText(GrowString(textField->text().toUtf8().constData()), true);
}

void TSStringInputBox::chooseFileButtonPressed()
{
    std::printf("choose file button pressed\n");
    std::printf("extensions:\n");
    for (const GrowString& types : fileTypes)
        std::printf("   %s\n", types.c_str());
    const GrowString path = chooseOpenFilePath(this, "Open File", text, fileTypes);
    // An empty path changes nothing and signals nothing.
    if (path.length() > 0)
        setText(path, true);
}

void TSStringInputBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
}

void TSStringInputBox::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

TSStringInputBox* makeTextControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* box = new TSStringInputBox(parent);
    box->hide();
    if (const ImageModVariableDataFile* data = variable.fileData()) {
        box->fileTypes = data->fileTypes;
        box->setText(data->path, false);
    }
    return box;
}

void writeTextControl(const TSStringInputBox& box, ImageModVariable& variable)
{
    variable.setFile(box.text);
}
