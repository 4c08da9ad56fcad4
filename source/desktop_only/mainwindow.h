#pragma once

// MainWindow: the program's main window. So far it only holds the standard way to ask
// the user something: a modal dialog in the program's skin, centred on the primary
// screen.

#include <QMainWindow>
#include <QString>

#include <vector>

struct MultiData;

class MainWindow : public QMainWindow
{
public:
    // A DialogWindow without input row; 1 when accepted with the ok button, else 0. An
    // empty ok or cancel text hides that button. Off the GUI thread nothing is shown:
    // the text is printed and the answer is 0.
    static int showDialog(QWidget* parent, QString title, QString text, QString okText, QString cancelText,
        QString inputLabel);
};

// A form of the rows with a "Continue" button: 1 when "Continue" was pressed, else 0.
// The form writes the choices into the rows, which stay the caller's; the list itself
// is emptied. Off the GUI thread nothing is shown: the title is printed and the answer is 0.
int showChoiceDialog(QWidget* parent, QString title, std::vector<MultiData*>& rows);
