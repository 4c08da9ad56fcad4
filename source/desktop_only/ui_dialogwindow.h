/*
 * Builds the widgets of a dialog that its user passes in, and keeps plain pointers to them so that
 * the user can change texts and read the input. setupUi must run first and once: it creates the
 * widgets, arranges them, fills in the texts through retranslateUi and finally connects the
 * buttons. The dialog and its layouts own all that is created, so the form deletes nothing, and
 * its pointers are valid only while the dialog lives.
 */
#pragma once

// The form of the standard dialog (object name "StdDialog"): a wrapped text, an input
// row and a row of two buttons pushed to the right. Written by hand in the shape a form
// compiler gives, so that its users reach the widgets by these member names.

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

class StdDialogForm
{
public:
    QVBoxLayout* verticalLayout_2;
    QSpacerItem* verticalSpacer;
    QLabel* dialogText;
    QSpacerItem* verticalSpacer_2;
    QHBoxLayout* horizontalLayout_2;
    QLabel* inputLabel;
    QLineEdit* inputField;
    QSpacerItem* verticalSpacer_3;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* cancelButton;
    QPushButton* okButton;

    void setupUi(QDialog* StdDialog)
    {
        // A name that the caller has already given the dialog is kept.
        if (StdDialog->objectName().isEmpty())
            StdDialog->setObjectName(QString::fromUtf8("StdDialog"));
        StdDialog->setWindowModality(Qt::ApplicationModal);
        StdDialog->resize(500, 257);
        QSizePolicy sizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sizePolicy.setHorizontalStretch(0);
        sizePolicy.setVerticalStretch(1);
        // A new QSizePolicy starts without height-for-width, so the dialog's present flag is
        // carried over before its policy is replaced.
        sizePolicy.setHeightForWidth(StdDialog->sizePolicy().hasHeightForWidth());
        StdDialog->setSizePolicy(sizePolicy);
        // Minimum and maximum width are both 500, so only the height can change; 16777215 is Qt's
        // largest widget size, in effect no limit.
        StdDialog->setMinimumSize(QSize(500, 20));
        StdDialog->setMaximumSize(QSize(500, 16777215));
        StdDialog->setBaseSize(QSize(500, 20));

        // Constructed with the dialog, this becomes its top-level layout; the two row layouts are
        // made without a parent and are taken over by addLayout.
        verticalLayout_2 = new QVBoxLayout(StdDialog);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout_2->addItem(verticalSpacer);

        dialogText = new QLabel(StdDialog);
        dialogText->setObjectName(QString::fromUtf8("dialogText"));
        dialogText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        dialogText->setWordWrap(true);
        verticalLayout_2->addWidget(dialogText);

        verticalSpacer_2 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout_2->addItem(verticalSpacer_2);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        inputLabel = new QLabel(StdDialog);
        inputLabel->setObjectName(QString::fromUtf8("inputLabel"));
        horizontalLayout_2->addWidget(inputLabel);
        inputField = new QLineEdit(StdDialog);
        inputField->setObjectName(QString::fromUtf8("inputField"));
        inputField->setFocusPolicy(Qt::StrongFocus);
        horizontalLayout_2->addWidget(inputField);
        verticalLayout_2->addLayout(horizontalLayout_2);

        // The other two vertical spacers stay 20 high; this one expands, so spare height gathers
        // here and the buttons stay at the bottom.
        verticalSpacer_3 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_2->addItem(verticalSpacer_3);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        cancelButton = new QPushButton(StdDialog);
        cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
        // Neither button takes the focus, so a click on one doesn't move it out of the input
        // field.
        cancelButton->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a dialog are auto-default unless told otherwise; this keeps Cancel from
        // being chosen by itself as the button for Enter.
        cancelButton->setAutoDefault(false);
        horizontalLayout->addWidget(cancelButton);
        okButton = new QPushButton(StdDialog);
        okButton->setObjectName(QString::fromUtf8("okButton"));
        okButton->setMinimumSize(QSize(0, 0));
        okButton->setMaximumSize(QSize(16777215, 16777215));
        okButton->setBaseSize(QSize(0, 0));
        okButton->setFocusPolicy(Qt::NoFocus);
        okButton->setAutoDefault(true);
        horizontalLayout->addWidget(okButton);
        verticalLayout_2->addLayout(horizontalLayout);

        // Needs every label and button to exist, as it writes to them through the pointers.
        retranslateUi(StdDialog);
        QObject::connect(cancelButton, &QPushButton::clicked, StdDialog, &QDialog::reject);
        // accept is virtual, so a dialog class that overrides it gets the click there; nothing
        // here checks the input first.
        QObject::connect(okButton, &QPushButton::clicked, StdDialog, &QDialog::accept);
        QMetaObject::connectSlotsByName(StdDialog);
    }

    // Can be called again after a language change, but it then overwrites a title, text, label or
    // button caption set since; the input's content stays.
    void retranslateUi(QDialog* StdDialog)
    {
        StdDialog->setWindowTitle(QCoreApplication::translate("StdDialog", "Dialog", nullptr));
        dialogText->setText(QCoreApplication::translate("StdDialog", "Dialog text.", nullptr));
        inputLabel->setText(QCoreApplication::translate("StdDialog", "Input", nullptr));
        cancelButton->setText(QCoreApplication::translate("StdDialog", "Cancel", nullptr));
        okButton->setText(QCoreApplication::translate("StdDialog", "OK", nullptr));
    }
};
