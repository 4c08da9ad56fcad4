// The side panel's slots that need nothing more than the panel itself.

#include "mainwindow.h"

#include "tstoolpanel.h"

void MainWindow::previewSectionEnabled(int tabId, GrowString name, bool enabled)
{
    fToolPanel->setHeaderCollapsed(tabId, name, !enabled);
}

// Renaming a preset from its menu does nothing.
void MainWindow::renameFavoriteClicked(TSPanelItemListButton*) { }
