/*
 * Keeps the size, quality and file type entries of the save dialog in step with the numbers the
 * caller reads back. setValues and setFileTypes load the starting state, and from then on the
 * user's edits reach the slots, which parse the text, store the number and rewrite dependent
 * fields. The quality flags link the type box to the quality field: each change of type looks up
 * its flag and enables or greys out the field.
 */
#include "savesizewindow.h"

#include "dialogwindow.h"

#include "utilities/sampleconvert.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// A field's text as a decimal integer, the C library's way whatever the locale.
bool readInteger(const QString& text, int& value)
{
    // Empty text, a lone minus sign and a number beyond the range of int all fail, and the
    // caller's number then becomes 0 instead of keeping its last value.
    bool ok = false;
    value = text.toInt(&ok);
    if (!ok)
        value = 0;
    return ok;
}

} // namespace

SaveSizeWindow::SaveSizeWindow(QWidget* parent) : QDialog(parent), fQualityFlags("")
{
    form.setupUi(this);
    for (QPushButton* button : {form.okButton, form.cancelButton}) {
        button->setFixedSize(80, 21);
        button->setStyleSheet(dialogButtonStyleSheet().c_str());
        button->setFlat(false);
    }
    form.verticalLayout_2->setContentsMargins(18, 18, 18, 18);
    for (QBoxLayout* layout : std::initializer_list<QBoxLayout*>{form.horizontalLayout_3, form.horizontalLayout_7,
             form.horizontalLayout_8, form.horizontalLayout_5, form.verticalLayout_5, form.sizeFieldsLayout,
             form.horizontalLayout})
        layout->setSpacing(7);

    setStyleSheet(styleSheet() + "background-image: url();");
    setWindowTitle("Choose Save Options");
    form.okButton->setFocus();
    setAcceptButton("Save...", "choose the output folder and begin processing");

    // textEdited reports typing but not setText, so a slot can rewrite the other field without
    // setting off that field's slot in turn.
    connect(form.widthField, &QLineEdit::textEdited, this, &SaveSizeWindow::widthEdited);
    connect(form.heightField, &QLineEdit::textEdited, this, &SaveSizeWindow::heightEdited);
    connect(form.qualityField, &QLineEdit::textEdited, this, &SaveSizeWindow::qualityEdited);
    // activated likewise reports only the user's choice, so code that changes the index has to
    // call extensionEdited itself.
    connect(form.extensionBox, QOverload<int>::of(&QComboBox::activated), this, &SaveSizeWindow::extensionEdited);
}

void SaveSizeWindow::setValues(int newWidth, int newHeight, int newQuality, GrowString postfix)
{
    fWidth = newWidth;
    fHeight = newHeight;
    fQuality = newQuality;
    // A batch passes 0 x 0: nothing to keep (0/0, or an infinite aspect).
    fAspect = newWidth > 0 && newHeight > 0 ? static_cast<float>(newWidth) / static_cast<float>(newHeight) : 0.0f;
    // These setText calls trigger no slot, which is why the numbers are stored separately above.
    form.widthField->setText(QString::number(fWidth));
    form.heightField->setText(QString::number(fHeight));
    form.qualityField->setText(QString::number(fQuality));
    form.postfixField->setText(QString::fromUtf8(postfix.c_str()));
}

void SaveSizeWindow::setAcceptButton(const QString& buttonText, const QString& pressTo)
{
    form.okButton->setText(buttonText);
    form.dialogText->setText("Choose from the available options for your saved file(s). Some file formats will allow "
                             "you to choose a quality setting, while lossless formats always save at full quality. "
                             "Press the \"" +
                             buttonText + "\" button to " + pressTo + ".");
}

void SaveSizeWindow::setFileTypes(GrowArray<GrowString> names, GrowString flags, int index)
{
    QComboBox* box = form.extensionBox;
    box->clear();
    for (const GrowString& name : names)
        box->addItem(QString::fromUtf8(name.c_str()));
    // The box keeps the size it measured for its first items in the type it had before
    // the window's sheet reached it: it is sized again, in its own type, for the longest.
    box->ensurePolished();
    int longest = 0;
    for (int i = 0; i < box->count(); ++i)
        longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QSize needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                        QSize(longest, box->fontMetrics().height()), box);
    // At least 100 pixels and wide enough for the longest name, but never above the box's own
    // maximum.
    box->setMinimumWidth(std::min(box->maximumWidth(), std::max(100, needed.width())));
    // The flags must be in place before extensionEdited runs, because it looks up the new index in
    // them.
    fQualityFlags = std::move(flags);
    form.extensionBox->setCurrentIndex(index);
    extensionEdited(index);
}

GrowString SaveSizeWindow::qualityFlagsFor(const GrowArray<FileFormatOption>& options)
{
    // Options with flags 0, 4, 0 give the bytes 0, 1, 0 and the end, a stored length of 4. Read as
    // a C string this would look empty, so the length has to come from storedLength.
    GrowString flags("");
    for (int i = 0; i < options.count; ++i)
        flags.insertAt(i, options[i].flag != 0 ? 1 : 0);
    return flags;
}

bool SaveSizeWindow::selectedTypeUsesQuality() const
{
    // The index is -1 while the box has no selection.
    const int index = form.extensionBox->currentIndex();
    // The flags may hold zero bytes: their count is the stored length without the end.
    return index >= 0 && index < fQualityFlags.storedLength - 1 && fQualityFlags.data[index] != 0;
}

void SaveSizeWindow::accept()
{
    QDialog::accept();
}

void SaveSizeWindow::widthEdited(QString newText)
{
    // A failed parse leaves fWidth at 0, empties this field and keeps the height as it was.
    if (!readInteger(newText, fWidth)) {
        form.widthField->clear();
        return;
    }
    // With an aspect of 1.5, a width of 300 gives a height of 200. The ratio is the one from
    // setValues, not one taken from the current fields, so rounding does not build up over many
    // edits.
    if (fKeepAspect && fAspect > 0.0f)
        fHeight = saturateToInt(static_cast<float>(fWidth) / fAspect);
    form.heightField->setText(QString::number(fHeight));
}

void SaveSizeWindow::heightEdited(QString newText)
{
    if (!readInteger(newText, fHeight)) {
        form.heightField->clear();
        return;
    }
    if (fKeepAspect && fAspect > 0.0f)
        fWidth = saturateToInt(static_cast<float>(fHeight) * fAspect);
    form.widthField->setText(QString::number(fWidth));
}

void SaveSizeWindow::qualityEdited(QString newText)
{
    int typed = 0;
    // Unlike the size fields, the text is left alone here, so a minus sign can stay while the user
    // goes on typing; the stored quality is 85 meanwhile.
    if (!readInteger(newText, typed)) {
        fQuality = 85;
        return;
    }
    float q = static_cast<float>(typed);
    if (q < 0.0f)
        q = 0.0f;
    if (q > 100.0f)
        q = 100.0f;
    fQuality = static_cast<int>(q);
    // Writes the clamped number back: 150 turns into 100 and -5 into 0.
    form.qualityField->setText(QString::number(fQuality));
}

void SaveSizeWindow::extensionEdited(int)
{
    const bool usesQuality = selectedTypeUsesQuality();
    form.qualityField->setEnabled(usesQuality);
    form.qualityLabel->setEnabled(usesQuality);
    // A type without quality shows 100 but fQuality is untouched, so a setting of 70 returns when
    // the user goes back to a type that uses it.
    form.qualityField->setText(usesQuality ? QString::number(fQuality) : QString("100"));
    // Setting the sheet again refreshes the disabled look.
    setStyleSheet(styleSheet());
}
