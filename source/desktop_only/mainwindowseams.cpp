// What later work fills in. Each definition here stands for a part of the window that
// is not built yet; whoever builds it moves the definition into a file of its own topic
// and enables the button or entry that leads to it. Until then each does nothing.

#include "mainwindow.h"

#include "tstoolpanel.h"

// The panel and its three tabs, still empty.
void MainWindow::buildSidePanel()
{
    fToolPanel = new TSToolPanel(this);
    fToolPanel->addTab(0, "Adjustments");
    fToolPanel->addTab(kPresetsTab, "Presets");
    fToolPanel->addTab(kFileBrowserTab, "File Browser");
    fToolPanel->setCurrentTab(0);
}

void MainWindow::setBrowsingFolder(const TSString&) { }
void MainWindow::refreshTileControls() { }
void MainWindow::layoutTileControls(bool) { }
void MainWindow::placeOnImageControls() { }
// There are no tile controls yet, so none slide away.
bool MainWindow::hasTileControls() const
{
    return false;
}


void MainWindow::cancelRenderQueueItem(int) { }
void MainWindow::processingInfoTimerFired() { }
void MainWindow::previewProcessorTimerFired() { }
void MainWindow::controlHeightChanged(QWidget*) { }
void MainWindow::controlHovered(QWidget*) { }
void MainWindow::controlAdjusted(QWidget*) { }
void MainWindow::controlRightClicked(QWidget*) { }
void MainWindow::modButtonClicked(TSPanelItemListButton*, bool, bool) { }
void MainWindow::comIDButtonClicked(TSPanelItemBigButton*, bool) { }
void MainWindow::filterPreviewChosen(ImageMod*, bool) { }
void MainWindow::nextPresetButtonPressed() { }
void MainWindow::previousPresetButtonPressed() { }
void MainWindow::previewVideoButtonPressed() { }
void MainWindow::cancelProcessingButtonPressed() { }
void MainWindow::screenshotTimerFired() { }
