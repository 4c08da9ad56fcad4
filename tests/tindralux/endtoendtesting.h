#pragma once

// Helpers of the end-to-end tests: the program run with a command line, steps that
// run inside its event loop once its window is up, answers to its dialogs, its standard
// output, and waiting for a display's render.

#include "applicationstartup.h"
#include "dialogwindow.h"
#include "mainwindow.h"
#include "traywidget.h"
#include "tsmediawidget.h"

#include "tessavoy_std_core/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace endtoend {

inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

// Until the display's worker is idle after the pass it was asked for, at full
// resolution, and its repaint has arrived.
inline bool waitForSharpPass(TSMediaWidget& display)
{
    const bool idle = waitUntil([&] { return !display.isRendering() && display.shownDivisor() == 1.0f; });
    QCoreApplication::processEvents();
    return idle;
}

inline int differingPixelCount(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                ++count;
    return count;
}

// The mean absolute difference of two pictures' colour samples; -1 for different sizes.
inline double meanChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -1.0;
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// What a test asks of the running program, registered before its loop starts.
class Steps
{
public:
    Steps(MainWindow& window, std::vector<std::string>& titles) : fWindow(window), fTitles(titles) { }

    // The next dialog the program shows gets the answer; its title is recorded.
    void answer(std::function<void(DialogWindow*)> action)
    {
        QTimer* poll = new QTimer(&fWindow);
        QObject::connect(poll, &QTimer::timeout, [this, poll, action] {
            if (DialogWindow* dialog = qobject_cast<DialogWindow*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                fTitles.push_back(dialog->windowTitle().toStdString());
                action(dialog);
            }
        });
        poll->start(1);
    }

    // Runs once the window is shown and no dialog is up, from the program's own loop.
    void then(std::function<void()> step)
    {
        QTimer* poll = new QTimer(&fWindow);
        QObject::connect(poll, &QTimer::timeout, [this, poll, step] {
            if (!fWindow.isVisible() || QApplication::activeModalWidget())
                return;
            poll->stop();
            poll->deleteLater();
            step();
        });
        poll->start(5);
    }

private:
    MainWindow& fWindow;
    std::vector<std::string>& fTitles;
};

// The program with a command line, run through the same function as main.
class Program
{
public:
    explicit Program(std::vector<std::string> arguments) : fArguments(std::move(arguments))
    {
        for (std::string& argument : fArguments)
            fPointers.push_back(argument.data());
        fPointers.push_back(nullptr);
    }

    // Standard output goes to a file while the program runs.
    void captureOutput() { fOutputPath = fFolder.file("stdout.txt"); }

    int run(const std::function<void(MainWindow&, Steps&)>& drive)
    {
        int saved = -1;
        if (!fOutputPath.empty()) {
            std::fflush(stdout);
            saved = dup(STDOUT_FILENO);
            const int file = open(fOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        int argc = static_cast<int>(fArguments.size());
        std::unique_ptr<Steps> steps;
        const int result = runApplication(argc, fPointers.data(), [&](MainWindow& window) {
            steps = std::make_unique<Steps>(window, fTitles);
            drive(window, *steps);
        });
        if (saved >= 0) {
            std::fflush(stdout);
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
        return result;
    }

    const std::vector<std::string>& answeredTitles() const { return fTitles; }

    std::vector<std::string> outputLines() const
    {
        std::istringstream text(testsupport::readFile(fOutputPath));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

private:
    std::vector<std::string> fArguments;
    std::vector<char*> fPointers;
    std::vector<std::string> fTitles;
    testsupport::TempFolder fFolder;
    std::string fOutputPath;
};

} // namespace endtoend
