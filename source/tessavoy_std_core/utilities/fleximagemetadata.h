#pragma once

#include <cstdint>

// Photo metadata attached to a FloatImage or ByteImage by the still-image loader.
// Polymorphic so that the loader can keep its own properties in a subclass; the
// image owns the record and deletes it through the virtual destructor.
class FlexImageMetadata
{
public:
    int32_t bitsPerSample = 0; // depth of the file the image came from: 8 or 16

    FlexImageMetadata() = default;
    virtual ~FlexImageMetadata();

    // A new record of the same kind with the same fields; the caller owns it.
    virtual FlexImageMetadata* clone() const;

protected:
    FlexImageMetadata(const FlexImageMetadata&) = default;
    FlexImageMetadata& operator=(const FlexImageMetadata&) = default;
};
