// Colour profiles embedded in photos and filter documents, given to the colour manager:
// arbitrary bytes as a custom profile, and a few pixels through every transform it
// makes of them.

#include "filters/utility/tscolormanager.h"

#include <lcms2.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        // No screen and no override: the built-in sRGB stands for the display.
        unsetenv("TINDRALUX_DISPLAY_PROFILE");
        unsetenv("DISPLAY");
        cmsSetLogErrorHandler(nullptr);
        return true;
    }();
    (void)quiet;
    TSColorManager manager(data, size);
    if (!manager.ready)
        return 0;
    std::uint8_t pixels8[12] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 17, 128, 250};
    std::uint16_t pixels16[12] = {0, 0, 0, 65535, 65535, 65535, 65535, 0, 0, 4369, 32896, 64250};
    cmsDoTransform(manager.forward8, pixels8, pixels8, 4);
    cmsDoTransform(manager.reverse8, pixels8, pixels8, 4);
    cmsDoTransform(manager.forward16, pixels16, pixels16, 4);
    cmsDoTransform(manager.reverse16, pixels16, pixels16, 4);
    return 0;
}
