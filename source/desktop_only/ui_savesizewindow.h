/*
 * Lays out a dialog for choosing an image's size, file name postfix, type and quality, on a dialog
 * object passed in by its user. setupUi builds from the outside in: one top-level column, in it a
 * centred pair of columns with the fields, then the buttons. It ends by setting the texts with
 * retranslateUi and connecting the buttons, which both need the finished widgets. The form only
 * arranges: it puts no items in the type box, sets no start values and checks no numbers, so that
 * is left to the code that uses it.
 */
#pragma once

// The form of the save-options dialog (object name "SaveSizeDialog"): a text, the size
// and postfix column beside the file type and quality column, and a row of two buttons
// pushed to the right. Written by hand in the shape a form compiler gives, so that its
// users reach the widgets by these member names.

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The members are bare pointers without a value until setupUi has run. Widgets are children of the
// dialog, while spacers and inner layouts belong to the layout they were added to, so a copy of
// this object would only share them.
class SaveSizeDialogForm
{
public:
    QVBoxLayout* verticalLayout_2;
    QSpacerItem* verticalSpacer_3;
    QLabel* dialogText;
    QSpacerItem* verticalSpacer_4;
    QHBoxLayout* horizontalLayout_2;
    // Together with horizontalSpacer_3 at the other end of the row this centres the two field
    // columns.
    QSpacerItem* horizontalSpacer_2;
    // Left column: the width and height row, the postfix row and an expanding spacer.
    QVBoxLayout* sizeFieldsLayout;
    QHBoxLayout* horizontalLayout_3;
    QLabel* widthLabel;
    QLineEdit* widthField;
    QLabel* heightLabel;
    QLineEdit* heightField;
    QHBoxLayout* horizontalLayout_5;
    QLabel* postfixLabel;
    QLineEdit* postfixField;
    QSpacerItem* verticalSpacer_2;
    // An empty label used as the gap between the columns; unlike a QSpacerItem it is a widget and
    // so can be hidden or shown.
    QLabel* sizeSpacer;
    // Right column: the file type row, the quality row and an expanding spacer.
    QVBoxLayout* verticalLayout_5;
    QHBoxLayout* horizontalLayout_7;
    QLabel* label;
    QComboBox* extensionBox;
    QHBoxLayout* horizontalLayout_8;
    QLabel* qualityLabel;
    QLineEdit* qualityField;
    QSpacerItem* verticalSpacer_5;
    QSpacerItem* horizontalSpacer_3;
    QSpacerItem* verticalSpacer;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* cancelButton;
    QPushButton* okButton;

    void setupUi(QDialog* SaveSizeDialog)
    {
        if (SaveSizeDialog->objectName().isEmpty())
            SaveSizeDialog->setObjectName(QString::fromUtf8("SaveSizeDialog"));
        // The start size is also the minimum set below, so the dialog can only grow: in width up
        // to 1200, in height without a practical limit.
        SaveSizeDialog->resize(500, 250);
        QSizePolicy sizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(0);
        // Carried over from the current policy, because a newly made QSizePolicy has the flag off
        // and setSizePolicy replaces the whole policy.
        sizePolicy.setHeightForWidth(SaveSizeDialog->sizePolicy().hasHeightForWidth());
        SaveSizeDialog->setSizePolicy(sizePolicy);
        SaveSizeDialog->setMinimumSize(QSize(500, 250));
        SaveSizeDialog->setMaximumSize(QSize(1200, 16777215));
        SaveSizeDialog->setBaseSize(QSize(500, 0));

        // The dialog as constructor argument makes this its top-level layout. The layouts below
        // have no parent at first; each gets one when addLayout puts it into its outer layout.
        verticalLayout_2 = new QVBoxLayout(SaveSizeDialog);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalSpacer_3 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout_2->addItem(verticalSpacer_3);

        dialogText = new QLabel(SaveSizeDialog);
        dialogText->setObjectName(QString::fromUtf8("dialogText"));
        dialogText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        dialogText->setWordWrap(true);
        dialogText->setMargin(0);
        verticalLayout_2->addWidget(dialogText);

        verticalSpacer_4 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout_2->addItem(verticalSpacer_4);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        // Takes half of the row's spare width, the matching spacer at the end the other half, so
        // the fields stay in the middle as the dialog is widened.
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        sizeFieldsLayout = new QVBoxLayout();
        sizeFieldsLayout->setObjectName(QString::fromUtf8("sizeFieldsLayout"));
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        widthLabel = new QLabel(SaveSizeDialog);
        widthLabel->setObjectName(QString::fromUtf8("widthLabel"));
        widthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout_3->addWidget(widthLabel);
        // Qt's default Tab order follows the order of creation: width, height, postfix, file type,
        // quality. Moving the creation of a field therefore changes how Tab walks through the
        // dialog.
        widthField = new QLineEdit(SaveSizeDialog);
        widthField->setObjectName(QString::fromUtf8("widthField"));
        setSizeFieldProperties(widthField, 80);
        widthField->setFocusPolicy(Qt::StrongFocus);
        horizontalLayout_3->addWidget(widthField);
        heightLabel = new QLabel(SaveSizeDialog);
        heightLabel->setObjectName(QString::fromUtf8("heightLabel"));
        heightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout_3->addWidget(heightLabel);
        heightField = new QLineEdit(SaveSizeDialog);
        heightField->setObjectName(QString::fromUtf8("heightField"));
        setSizeFieldProperties(heightField, 80);
        horizontalLayout_3->addWidget(heightField);
        sizeFieldsLayout->addLayout(horizontalLayout_3);

        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
        postfixLabel = new QLabel(SaveSizeDialog);
        postfixLabel->setObjectName(QString::fromUtf8("postfixLabel"));
        horizontalLayout_5->addWidget(postfixLabel);
        // Left with the normal size policy of a line edit, so unlike the number fields it fills
        // the width that its label leaves in the column.
        postfixField = new QLineEdit(SaveSizeDialog);
        postfixField->setObjectName(QString::fromUtf8("postfixField"));
        horizontalLayout_5->addWidget(postfixField);
        sizeFieldsLayout->addLayout(horizontalLayout_5);

        // Takes the column's spare height, which keeps the two rows together at the top instead of
        // spread over the column.
        verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        sizeFieldsLayout->addItem(verticalSpacer_2);
        horizontalLayout_2->addLayout(sizeFieldsLayout);

        sizeSpacer = new QLabel(SaveSizeDialog);
        sizeSpacer->setObjectName(QString::fromUtf8("sizeSpacer"));
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fixed.setHeightForWidth(sizeSpacer->sizePolicy().hasHeightForWidth());
        sizeSpacer->setSizePolicy(fixed);
        // Equal minimum and maximum hold the gap at exactly 40 by 20, whatever the text or font.
        sizeSpacer->setMinimumSize(QSize(40, 20));
        sizeSpacer->setMaximumSize(QSize(40, 20));
        sizeSpacer->setBaseSize(QSize(40, 20));
        horizontalLayout_2->addWidget(sizeSpacer);

        verticalLayout_5 = new QVBoxLayout();
        verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
        horizontalLayout_7 = new QHBoxLayout();
        horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
        label = new QLabel(SaveSizeDialog);
        label->setObjectName(QString::fromUtf8("label"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout_7->addWidget(label);
        extensionBox = new QComboBox(SaveSizeDialog);
        extensionBox->setObjectName(QString::fromUtf8("extensionBox"));
        // At least 100 wide so that the box has a usable width even with short entries or none; it
        // may widen up to 500.
        extensionBox->setMinimumSize(QSize(100, 0));
        extensionBox->setMaximumSize(QSize(500, 16777215));
        // The user can only pick one of the listed entries, not type a new one.
        extensionBox->setEditable(false);
        horizontalLayout_7->addWidget(extensionBox);
        verticalLayout_5->addLayout(horizontalLayout_7);

        horizontalLayout_8 = new QHBoxLayout();
        horizontalLayout_8->setObjectName(QString::fromUtf8("horizontalLayout_8"));
        qualityLabel = new QLabel(SaveSizeDialog);
        qualityLabel->setObjectName(QString::fromUtf8("qualityLabel"));
        // With Minimum the label's size hint is its least width, so the layout doesn't squeeze the
        // text when room is short.
        QSizePolicy minimum(QSizePolicy::Minimum, QSizePolicy::Preferred);
        minimum.setHeightForWidth(qualityLabel->sizePolicy().hasHeightForWidth());
        qualityLabel->setSizePolicy(minimum);
        qualityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout_8->addWidget(qualityLabel);
        qualityField = new QLineEdit(SaveSizeDialog);
        qualityField->setObjectName(QString::fromUtf8("qualityField"));
        // The maximum of 60 equals the helper's minimum, so this field is exactly 60 wide, while
        // width and height may reach 80.
        setSizeFieldProperties(qualityField, 60);
        horizontalLayout_8->addWidget(qualityField);
        verticalLayout_5->addLayout(horizontalLayout_8);

        verticalSpacer_5 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_5->addItem(verticalSpacer_5);
        horizontalLayout_2->addLayout(verticalLayout_5);

        horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_3);
        verticalLayout_2->addLayout(horizontalLayout_2);

        // Shares the dialog's spare height with the spacers inside the columns and keeps the
        // buttons at the bottom.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_2->addItem(verticalSpacer);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        cancelButton = new QPushButton(SaveSizeDialog);
        cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
        // Without focus both buttons are passed over by Tab, and a click on one leaves the focus
        // in the field being edited.
        cancelButton->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(cancelButton);
        okButton = new QPushButton(SaveSizeDialog);
        okButton->setObjectName(QString::fromUtf8("okButton"));
        // These three sizes equal Qt's defaults, so the button's size comes from its caption and
        // the layout.
        okButton->setMinimumSize(QSize(0, 0));
        okButton->setMaximumSize(QSize(16777215, 16777215));
        okButton->setBaseSize(QSize(0, 0));
        okButton->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(okButton);
        verticalLayout_2->addLayout(horizontalLayout);

        // Must come after the last widget is created, since it writes to the labels and buttons
        // through their pointers.
        retranslateUi(SaveSizeDialog);
        QObject::connect(cancelButton, &QPushButton::clicked, SaveSizeDialog, &QDialog::reject);
        // The click goes straight to accept with the fields unread. As accept is virtual, a dialog
        // class can override it to check them and stay open.
        QObject::connect(okButton, &QPushButton::clicked, SaveSizeDialog, &QDialog::accept);
        // Looks for slots of the dialog named on_<object name>_<signal>, so it has to follow the
        // setObjectName calls, and renaming a child object can cut such a link.
        QMetaObject::connectSlotsByName(SaveSizeDialog);
    }

    // Sets only captions, never the fields or the type box, so it can run again after a language
    // change without losing what was entered. Captions changed by other code are reset, though. A
    // text without a translation in the "SaveSizeDialog" context appears as written here.
    void retranslateUi(QDialog* SaveSizeDialog)
    {
        SaveSizeDialog->setWindowTitle(QCoreApplication::translate("SaveSizeDialog", "Dialog", nullptr));
        dialogText->setText(QCoreApplication::translate("SaveSizeDialog",
            "Enter the size at which you'd like to save your image below. Then press the Save button to continue.",
            nullptr));
        widthLabel->setText(QCoreApplication::translate("SaveSizeDialog", "Width:", nullptr));
        heightLabel->setText(QCoreApplication::translate("SaveSizeDialog", "Height:", nullptr));
        postfixLabel->setText(QCoreApplication::translate("SaveSizeDialog", "Batch File Postfix:", nullptr));
        // The gap label stays without text in every language, so there is nothing to translate.
        sizeSpacer->setText(QString());
        label->setText(QCoreApplication::translate("SaveSizeDialog", "File Type:", nullptr));
        qualityLabel->setText(QCoreApplication::translate("SaveSizeDialog", "Quality:", nullptr));
        cancelButton->setText(QCoreApplication::translate("SaveSizeDialog", "Cancel", nullptr));
        okButton->setText(QCoreApplication::translate("SaveSizeDialog", "Save...", nullptr));
    }

private:
    // The number fields: fixed size policy, 60 to maxWidth wide, right-aligned text.
    static void setSizeFieldProperties(QLineEdit* field, int maxWidth)
    {
        // Under a Fixed policy the width is the field's size hint, held within the two limits
        // below. A hint of 130, for example, gives 80 for the width field and 60 for the quality
        // field.
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fixed.setHeightForWidth(field->sizePolicy().hasHeightForWidth());
        field->setSizePolicy(fixed);
        field->setMinimumSize(QSize(60, 0));
        field->setMaximumSize(QSize(maxWidth, 16777215));
        // A base size counts only together with a size increment, which isn't set here, so the 100
        // doesn't widen the field.
        field->setBaseSize(QSize(100, 0));
        // AlignTrailing has the same value as AlignRight in Qt. In a right-to-left layout both
        // mean the left side.
        field->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    }
};
