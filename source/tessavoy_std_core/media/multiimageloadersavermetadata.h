#pragma once

// Photo metadata passed through from a loaded file to every still saved from it: a
// fixed list of named properties copied as opaque values from the codecs' metadata
// reader to their writer, and a few of them turned into the summary fields of a
// MediaInfo.

#include "platform/propvalue.h"
#include "utilities/fleximagemetadata.h"

#include <string>
#include <vector>

class MediaInfo;
class MetadataQueryReader;
class MetadataQueryWriter;

// The 85 names kept with a FloatImage or ByteImage: the photo names with the
// orientation, whose pixels stay as the file stores them.
const std::vector<std::string>& buildPhotoPropertyTable();

// The 137 names of a MediaInfo list: the photo names without the orientation (that
// road turns the pixels upright), then the GPS names.
std::vector<std::string> getPhotoPropertyNames();

// The metadata carried by an image that the still-image loader read: one value per
// name of the 85-name table, by position.
class MultiImageLoaderSaverMetadata : public FlexImageMetadata
{
public:
    std::vector<PropValue> values;

    MultiImageLoaderSaverMetadata() = default;
    MultiImageLoaderSaverMetadata* clone() const override;

    // Replaces the values by those of the table's names; missing ones stay empty.
    void readFrom(const MetadataQueryReader& reader);
    // Writes every value, empty ones included, when the object holds one value per
    // name of the table; an object that was never read writes nothing.
    void writeTo(MetadataQueryWriter& writer) const;
    void clear();

protected:
    MultiImageLoaderSaverMetadata(const MultiImageLoaderSaverMetadata&) = default;
};

// Fills info's property list (a new one, replacing none: the record must hold no list)
// and its exposure, f-number, date, camera and location fields from the reader.
void readPhotoProperties(const MetadataQueryReader& reader, MediaInfo& info);

// Writes every property of info's list, in order; nothing without a list.
void writePhotoProperties(const MediaInfo& info, MetadataQueryWriter& writer);
