#pragma once

// Sample conversions shared by the image buffers. Float to integer stores truncate
// toward zero and saturate to the target range, NaN giving 0.

#include <bit>
#include <climits>
#include <cstdint>
#include <type_traits>

// v limited to [lo, hi] (lo <= hi); NaN gives lo, so the result is always safe to
// truncate. Written as the two selects the processor's max and min instructions make,
// so loops over it vectorise.
inline float clampFloat(float v, float lo, float hi)
{
    const float above = v > lo ? v : lo;
    return above < hi ? above : hi;
}

// a when which holds, else b, chosen by a bit mask: a select that loops vectorise,
// where the compiler keeps a branch for the same choice between floats.
inline float selectFloat(bool which, float a, float b)
{
    const uint32_t m = 0u - static_cast<uint32_t>(which);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & m) | (std::bit_cast<uint32_t>(b) & ~m));
}

// A float position truncated to an index in [0, size - 1] (size > 0).
inline int clampToIndex(float v, int size)
{
    return static_cast<int>(clampFloat(v, 0.0f, static_cast<float>(size - 1)));
}

inline uint8_t saturateToByte(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

inline uint16_t saturateToWord(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
}

inline int saturateToInt(double v)
{
    if (!(v > double(INT_MIN)))
        return v == v ? INT_MIN : 0; // NaN gives 0
    return v >= double(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

template <typename To, typename From>
inline To convertSample(From v)
{
    if constexpr (std::is_same_v<To, uint8_t> && !std::is_same_v<From, uint8_t>)
        return saturateToByte(static_cast<double>(v));
    else
        return static_cast<To>(v);
}
