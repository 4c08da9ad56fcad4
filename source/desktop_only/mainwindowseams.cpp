// What later work fills in. Each definition here stands for a part of the window that
// is not built yet; whoever builds it moves the definition into a file of its own topic
// and enables the button or entry that leads to it. Until then each does nothing.

#include "mainwindow.h"

void MainWindow::previewProcessorTimerFired() { }
void MainWindow::previewVideoButtonPressed() { }
