// The menu bar and the dispatch of its commands by the action's text. So far the File
// menu holds the two entries that open media and documents.

#include "mainwindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setStyleSheet(bar->styleSheet() + "QMenuBar {background-color: #444444;}"
                                           "QMenuBar::item {padding: 5px 6px; background-color: #444444;}"
                                           "QMenuBar::item:selected { background-color: #888888;}");
    fFileMenu = bar->addMenu("File");
    connect(fFileMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);
    if (fPluginMode)
        return;
    fLoadMediaAction = fFileMenu->addAction("Load Photo/Video...");
    fLoadMediaAction->setShortcuts({QKeySequence("o"), QKeySequence("Ctrl+o")});
    fNewTabAction = fFileMenu->addAction("New Tab");
    fNewTabAction->setShortcut(QKeySequence("Ctrl+t"));
    fToolLockedActions.append(fLoadMediaAction);
    fToolLockedActions.append(fNewTabAction);
}

void MainWindow::menuTriggered(QAction* action)
{
    if (!action)
        return;
    const QByteArray text = action->text().toUtf8();
    if (text == "Load Photo/Video...")
        showLoadMediaDialog();
    else if (text == "New Tab")
        newDocumentTab();
}

void MainWindow::actionTriggered()
{
    menuTriggered(qobject_cast<QAction*>(sender()));
}
