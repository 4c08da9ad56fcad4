#pragma once

// The program's start and its process-wide look: the scale factor measured before Qt
// starts, the application object, the dark palette, the fonts and the style sheet, the
// command line, the main window and the event loop.

#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>
#include <string>

class MainWindow;

// The "QT_SCALE_FACTOR" text for a screen of logical height V, physical height P and
// integer device pixel ratio R: P / (V × R) in single precision, printed with "%g".
// A screen without height gives "1".
std::string scaleFactorText(int logicalHeight, int physicalHeight, int pixelRatio);

// The five base greys of the palette and the four colours made from them.
struct ThemeColors
{
    QColor base1, base2, base3, base4, base5;
    QColor derived1, derived2, derived3, derived4;
};
ThemeColors buildThemeColors();
// The given palette with the theme's colours in every group.
QPalette themePalette(QPalette palette);

// "-pluginmode", exactly, anywhere on the command line.
bool pluginModeRequested(int argc, char** argv);
// The file the first argument names, with backslashes as slashes, when it is an existing
// file that is not a folder; otherwise empty.
QString startupFilePath(int argc, char** argv);
// The folder added to the library path: "PlugIns" in the program folder's parent, or
// that parent itself when it has none.
QString pluginLibraryFolder(const QString& programFolder);

// The still loader's message handler while the program runs: a box with the loader's
// title and text (plain), on the GUI thread; a worker's message is queued to it.
void showLoaderMessage(const char* title, const char* message);

// Starts the program and runs it until its window closes; returns the event loop's exit
// code. started, when given, runs once the window is built and the start-up sequence is
// queued, just before the loop starts (the end-to-end tests drive the program from it).
int runApplication(int& argc, char** argv, const std::function<void(MainWindow&)>& started = {});
