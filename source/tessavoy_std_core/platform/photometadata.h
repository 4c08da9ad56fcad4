#pragma once

// Photo metadata by property-system name ("System.Photo.FNumber", "System.GPS.Latitude",
// "System.Image.ColorSpace", ...) over the Exif data of a file, read and written with
// Exiv2. Each name maps to one Exif key and to one view of its value: the value itself,
// the numerators or the denominators of its rationals, its display text, or a signed
// decimal position. The mapping is one explicit table; names it does not know, and
// names without an Exif home, read as empty and refuse to be written.

#include "platform/propvalue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

enum class ExifPart {
    Value,       // the value, converted to the property's type
    Numerator,   // the numerators of the rationals (an integer value counts as value / 1)
    Denominator, // their denominators
    Text,        // the value's display text ("Normal", "Flash fired"); read only
    Decimal,     // degrees + minutes / 60 + seconds / 3600, negative for a south or west
                 // reference; read only
    MakerNote    // the maker note as Exiv2 decodes it: a small Exif block of its own holding
                 // the camera make and the note's tags. Written, the note is laid out afresh,
                 // its offsets pointing into itself; a note Exiv2 cannot decode (and so could
                 // not lay out again) reads as empty and is left out.
};

struct PhotoPropertyMapping
{
    const char* name;
    const char* exifKey; // null when Exif has no place for it
    ExifPart part;
    PropValue::Type type;
};

// The whole table, in no particular order.
const std::vector<PhotoPropertyMapping>& photoPropertyMappings();
// The entry of a name; null for names the table does not know.
const PhotoPropertyMapping* findPhotoPropertyMapping(std::string_view name);

class MetadataQueryReader
{
public:
    // Reads the Exif data of a whole image file held in memory. A file whose metadata
    // Exiv2 cannot read gives a reader that finds nothing.
    MetadataQueryReader(const std::uint8_t* file, std::size_t size);
    ~MetadataQueryReader();
    MetadataQueryReader(const MetadataQueryReader&) = delete;
    MetadataQueryReader& operator=(const MetadataQueryReader&) = delete;

    // Reads a bare Exif block (a TIFF header and its directories), as HEIF files keep
    // it. withoutOrientation drops the orientation tag, for pictures whose container
    // has already turned them upright.
    static std::unique_ptr<MetadataQueryReader> fromExifBlock(const std::uint8_t* tiff, std::size_t size,
                                                              bool withoutOrientation);

    // Stores the named property into value; false, with value empty, when the file does
    // not carry it or the name is unknown.
    bool getMetadataByName(std::string_view name, PropValue& value) const;

private:
    MetadataQueryReader();
    struct Exif;
    std::unique_ptr<Exif> exif;
};

class MetadataQueryWriter
{
public:
    MetadataQueryWriter();
    ~MetadataQueryWriter();
    MetadataQueryWriter(const MetadataQueryWriter&) = delete;
    MetadataQueryWriter& operator=(const MetadataQueryWriter&) = delete;

    // Records the property; an empty value removes what an earlier call recorded under
    // its key. False for unknown or read-only names and values of the wrong kind.
    bool setMetadataByName(std::string_view name, const PropValue& value);

    bool isEmpty() const;

    // Writes the recorded properties, and only those, into a complete JPEG, PNG or TIFF
    // file held in memory. False, leaving the file as it was, when Exiv2 fails.
    bool writeInto(std::vector<std::uint8_t>& file) const;

private:
    struct Exif;
    std::unique_ptr<Exif> exif;
};

// Makes Exiv2 quiet and ready for use from several threads; called by the reader and
// the writer, and safe to call any number of times.
void initializeExiv2();
