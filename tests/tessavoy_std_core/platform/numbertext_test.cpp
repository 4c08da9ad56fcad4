#include "platform/numbertext.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

// The application object takes the locale from the environment; number text must
// not follow it.
TEST(NumberText, StaysPointDecimalUnderACommaLocale)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    int argc = 1;
    char name[] = "numbertext_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    if (std::string(probe) != "0,5") {
        // The test command installs the locale; elsewhere it may be missing.
        if (std::getenv("CI"))
            FAIL() << "de_DE.UTF-8 is not installed";
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }

    EXPECT_EQ(formatC("%f", 0.5), "0.500000");
    EXPECT_EQ(formatC("%i;%f", -3, -1.25f), "-3;-1.250000");
    char buffer[16];
    EXPECT_EQ(formatC(buffer, sizeof buffer, "%f", 2.0), 8);
    EXPECT_STREQ(buffer, "2.000000");

    char* end = nullptr;
    const char* text = "12.5kg";
    EXPECT_EQ(parseDoubleC(text, &end), 12.5);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(parseDoubleC("  -0.25"), -0.25);
    EXPECT_EQ(parseDoubleC(""), 0.0);

    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}
