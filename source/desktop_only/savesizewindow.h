#pragma once

// SaveSizeWindow: the modal "Choose Save Options" dialog shown before a still is saved or
// a folder is batch processed: the output width and height (one follows the other by
// the aspect of the given size while keepAspect is set), the file type, the quality of
// the types that have one, and the postfix of batch output names. The caller fills it
// (setValues, setFileTypes), may hide rows, runs exec() and on 1 reads the results back:
// fWidth, fHeight and fQuality below (they follow every edit of their fields),
// extensionBox's current index (selectedTypeUsesQuality tells whether the quality
// applies) and postfixField's text. The dialog only keeps the entries consistent.

#include "ui_savesizewindow.h"

#include "utilities/fileformatoption.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QDialog>

class SaveSizeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SaveSizeWindow(QWidget* parent);

    // The sizes are linked only when both are positive.
    void setValues(int width, int height, int quality, GrowString postfix);
    // Fills the type box; flags hold one byte per name, non-zero for a type with a
    // quality setting (qualityFlagsFor builds them from the format table's options).
    void setFileTypes(GrowArray<GrowString> names, GrowString flags, int index);
    static GrowString qualityFlagsFor(const GrowArray<FileFormatOption>& options);
    // The accept button's text, and the text's last sentence naming it and what pressing
    // it does ("continue"); a saving window shows "Save..." to choose the output folder.
    void setAcceptButton(const QString& buttonText, const QString& pressTo);

    // Whether the type chosen in the box uses the quality setting.
    bool selectedTypeUsesQuality() const;
    void accept() override;

    SaveSizeDialogForm form;
    GrowString fQualityFlags;
    bool fKeepAspect = true; // editing one size recomputes the other
    float fAspect = 0.0f;    // width / height of setValues; 0 while the sizes are not linked
    int fWidth = 0;          // 0 while the width field holds no number
    int fHeight = 0;
    int fQuality = 85;       // 0..100; 85 while the quality field holds no number

public slots:
    void widthEdited(QString newText);
    void heightEdited(QString newText);
    void qualityEdited(QString newText);
    void extensionEdited(int newIndex);
};
