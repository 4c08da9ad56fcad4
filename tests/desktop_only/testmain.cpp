// The desktop tests run inside one application object, as the program does, with the
// bundled Vera Sans as its font, so that text measures the same on every machine.

#include "bundledfonts.h"
#include "qtleaksuppressions.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include "tessavoy_std_core/testsupport.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Each test runs in a process of its own; the processes share no settings.
    const testsupport::PrivateHome home;
    // Never a real screen, also when the build lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application object takes the number format from the environment; the
    // program's texts must not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    if (!registerBundledFonts()) {
        std::printf("the bundled fonts are missing\n");
        return 1;
    }
    QApplication::setFont(QFont("Bitstream Vera Sans", 9));
    return RUN_ALL_TESTS();
}
