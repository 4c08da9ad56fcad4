#pragma once

// The program's own raw picture file (".tli"): the 12 bytes "RGBA8XXXXXXX", the width
// and the height as little-endian unsigned 32-bit numbers, then width x height pixels
// of red, green, blue and alpha bytes, rows top to bottom.
//
// Readers leave the image untouched unless the whole file is good: a wrong signature,
// a zero size, more than 2^28 pixels or a file shorter than its pixels fail. Writers
// replace an existing file only once the new one is complete. Every failure sets the
// failure reason (platform/failurereason.h).

#include <string>

class ByteImage;
class FloatImage;
class IntImage;

// Fill the image, keeping its channel count: the first min(channels, 4) bytes of each
// pixel become its samples.
bool readRawFloatImageFile(const std::string& path, FloatImage& image);
bool readRawByteImageFile(const std::string& path, ByteImage& image);
// Remakes the image as 8-bit RGBA.
bool readRawImageFile(const std::string& path, IntImage& image);

// Each pixel's first min(channels, 4) samples, the rest 255: a grey image writes its
// sample and 255, 255, 255. Float samples are truncated and saturate to 0..255.
bool writeRawFloatImageFile(const std::string& path, const FloatImage& image);
bool writeRawByteImageFile(const std::string& path, const ByteImage& image);
// RGBA as it is, RGB with alpha 255, grey as its value three times and 255; 16-bit
// samples by their high byte.
bool writeRawImageFile(const std::string& path, const IntImage& image);
