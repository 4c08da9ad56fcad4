#pragma once

// CustomApplication: the program's application object. Beyond QApplication it answers
// the system's file-open requests: a file is opened in the main window once the window
// exists and the program is not a plug-in; before that, or in plug-in mode, the path
// is only kept in the pending list (until exit, never opened).

#include "utilities/growarray.h"

#include <QApplication>
#include <QString>

class MainWindow;

class CustomApplication : public QApplication
{
    Q_OBJECT

public:
    CustomApplication(int& argc, char** argv);
    ~CustomApplication() override;

    bool event(QEvent* event) override;

    GrowArray<QString> fPendingFiles;
    MainWindow* fMainWindow = nullptr; // set once the window's constructor has returned
};
