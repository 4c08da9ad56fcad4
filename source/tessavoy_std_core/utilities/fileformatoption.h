#pragma once

#include <cstdint>

// The save options of one file format, as the format tables and savers list them.
struct FileFormatOption
{
    std::uint8_t flag = 1;     // the format has a quality setting
    std::int32_t sampleBits = 8;
    std::int32_t outputCode = 0; // 1 video, 6 an 8-bit still, 7 a 16-bit still
};
