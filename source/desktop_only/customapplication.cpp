/*
 * Routes the system's file-open events by path, either straight into the main window or onto the
 * pending list, and leaves the handling of other events to QApplication.
 */
#include "customapplication.h"

#include "mainwindow.h"

#include <QFileOpenEvent>

CustomApplication::CustomApplication(int& argc, char** argv) : QApplication(argc, argv) { }

CustomApplication::~CustomApplication() = default;

bool CustomApplication::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QApplication::event(event);
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    if (fMainWindow && !fMainWindow->fPluginMode)
        fMainWindow->openMediaFile(path);
    else
        fPendingFiles.append(path);
    return true;
}
