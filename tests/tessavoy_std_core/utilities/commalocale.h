#pragma once

// Runs a test body the way the program runs: after the application object has taken
// a comma-decimal locale from the environment. `active` is false when the locale is
// not installed, and the caller skips.

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

class CommaLocale
{
public:
    CommaLocale()
    {
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        app = std::make_unique<QCoreApplication>(argc, argv);
        // Only the first application object of a process takes the locale itself.
        std::setlocale(LC_ALL, "");
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        active = std::string(probe) == "0,5";
    }
    ~CommaLocale()
    {
        app.reset();
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active = false;

private:
    int argc = 1;
    char name[16] = "utilities_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
};
