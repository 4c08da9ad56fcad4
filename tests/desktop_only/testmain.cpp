// The desktop tests run inside one application object, as the program does, with the
// bundled Vera Sans as its font, so that text measures the same on every machine.

#include "bundledfonts.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

// Qt's offscreen platform never frees its screen; LeakSanitizer reads these suppressions
// from the program. Each names a place inside Qt that allocates for that screen: a leak
// of our own still shows, as the direct leak that owns such blocks. GLib, loaded with
// the media player's GStreamer back end, keeps a block from its own initialisation.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QObject::QObject\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:libglib-2.0.so\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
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
