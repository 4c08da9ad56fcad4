#pragma once

// Qt's offscreen platform never frees its screen; LeakSanitizer reads these suppressions
// from the program. Each names a place inside Qt that allocates for that screen: a leak
// of our own still shows, as the direct leak that owns such blocks. GLib, loaded with
// the media player's GStreamer back end, keeps a block from its own initialisation; the
// HEVC encoder that makes the HEIF fixtures keeps one allocation until the process ends.
// Included by exactly one source of each test program that starts Qt.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QObject::QObject\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:libglib-2.0.so\n"
           "leak:libx265.so\n";
}
