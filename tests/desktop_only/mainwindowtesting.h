#pragma once

// Helpers of the main window tests: a shown window of a given size, pictures and clips
// written for it, and waiting for a document's display.

#include "mainwindow.h"
#include "stylesheets.h"
#include "traywidget.h"
#include "tsmediawidget.h"

#include "mediawidgettesting.h"

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// A window built as the program builds it, shown at the size.
inline std::unique_ptr<MainWindow> openWindow(int width = 1200, int height = 800)
{
    auto window = std::make_unique<MainWindow>(nullptr, QString::fromUtf8(applicationStyleSheet().c_str()), false);
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    window->updateLayout();
    return window;
}

// A window with the file at the path open; with `settled`, its display has rendered it
// too. Null when a step failed.
inline std::unique_ptr<MainWindow> windowWith(const std::string& path, bool settled = false)
{
    auto window = openWindow();
    if (!window || !window->openMediaFile(QString::fromStdString(path)))
        return nullptr;
    if (settled && !settle(*window->currentDocument().fDisplay))
        return nullptr;
    return window;
}

// A flat picture through Qt's writer; the format follows the extension.
inline bool writePicture(const std::string& path, int width, int height, QColor colour = QColor(90, 120, 150))
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(QString::fromStdString(path), nullptr, 100);
}

inline int menuHeight(MainWindow& window)
{
    return window.menuBar()->height();
}

// Waits until the current display has rendered what it was handed.
inline bool settleCurrent(MainWindow& window)
{
    return settle(*window.currentDocument().fDisplay);
}

// The window's action of that text (the first found), or null.
inline QAction* actionTexted(MainWindow& window, const char* text)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Triggers the action of that text; fails the test when there is none or it is disabled.
inline void trigger(MainWindow& window, const char* text)
{
    QAction* action = actionTexted(window, text);
    ASSERT_TRUE(action) << text;
    ASSERT_TRUE(action->isEnabled()) << text;
    action->trigger();
}
