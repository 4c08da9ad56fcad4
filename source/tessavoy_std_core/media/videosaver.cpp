/*
 * Defines VideoSaver's destructor out of line, so its vtable is emitted here.
 */
#include "media/videosaver.h"

VideoSaver::~VideoSaver() = default;
