/*
 * Defines the shared loader pointer, null at start, and the interface's destructor.
 */
#include "media/imageloadersaver.h"

ImageLoaderSaver* globalImageLoaderSaver = nullptr;

ImageLoaderSaver::~ImageLoaderSaver() = default;
