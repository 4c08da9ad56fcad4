// The end-to-end tests start the whole program, application object and all, once per
// test; so this main makes none of its own.

#include "desktop_only/qtleaksuppressions.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "tessavoy_std_core/testsupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Each test runs in a process of its own; the processes share no settings.
    const testsupport::PrivateHome home;
    // Never a real screen, also when the build lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RUN_ALL_TESTS();
}
