/*
 * Deletes the property list, so copies sharing the pointer must not use it afterwards.
 */
#include "media/mediainfo.h"

void MediaInfo::freeProperties()
{
    delete fPhotoProperties;
    fPhotoProperties = nullptr;
}
