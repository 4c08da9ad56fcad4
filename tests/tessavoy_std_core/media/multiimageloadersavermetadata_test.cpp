/*
 * Checks that photo properties survive a trip from a JPEG's EXIF data into memory and back into
 * another JPEG. Two routes are covered: a metadata object whose values follow the property table
 * by position, and a MediaInfo that carries a shared list beside its plain fields. Both read
 * through a MetadataQueryReader and collect their output in a MetadataQueryWriter, which is then
 * applied to the bytes of an untagged JPEG. The first test pins the sizes and order of the two
 * name lists.
 */
#include "media/multiimageloadersavermetadata.h"

#include "media/mediainfo.h"
#include "platform/photometadata.h"
#include "tessavoy_std_core/platform/stillfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace stills;

namespace {

// The 64 bytes are one grey sample for each of the 8 x 8 pixels. The file name is fixed, so a
// second call with the same folder would replace the first picture.
std::vector<std::uint8_t> jpegWith(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& tags)
{
    const std::string path = folder.path("tagged.jpg");
    writeJpeg(path, 8, 8, 1, std::vector<std::uint8_t>(64, 50));
    addExif(path, tags);
    return readBytes(path);
}

} // namespace

TEST(PhotoPropertyNames, ListsAndTableAgree)
{
    const std::vector<std::string>& table = buildPhotoPropertyTable();
    const std::vector<std::string> names = getPhotoPropertyNames();
    ASSERT_EQ(table.size(), 85u);
    ASSERT_EQ(names.size(), 137u);
    const auto metering = std::find(table.begin(), table.end(), "System.Photo.MeteringModeText");
    ASSERT_NE(metering, table.end());
    EXPECT_EQ(*(metering + 1), "System.Photo.Orientation");
    EXPECT_EQ(*(metering + 2), "System.Photo.OrientationText");
    // Orientation is in the table but must stay out of this list, so the two lists are not
    // interchangeable.
    EXPECT_EQ(std::count(names.begin(), names.end(), "System.Photo.Orientation"), 0);
    EXPECT_EQ(names[83], "System.GPS.Altitude");
    // The location text relies on this order.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // A name that is absent gives 137, the list's size, and then fails as the left side of a
    // comparison.
    EXPECT_LT(at("System.GPS.LatitudeNumerator"), at("System.GPS.LatitudeDenominator"));
    EXPECT_LT(at("System.GPS.LatitudeDenominator"), at("System.GPS.LatitudeRef"));
    EXPECT_LT(at("System.GPS.LatitudeRef"), at("System.GPS.LongitudeNumerator"));
    for (const std::string& name : names)
        EXPECT_NE(findPhotoPropertyMapping(name), nullptr) << name;
    for (const std::string& name : table)
        EXPECT_NE(findPhotoPropertyMapping(name), nullptr) << name;
}

TEST(MultiImageLoaderSaverMetadata, ReadCloneAndWriteBack)
{
    TempFolder folder;
    const std::vector<std::uint8_t> file =
        jpegWith(folder, {{"Exif.Image.Orientation", "6"}, {"Exif.Photo.FNumber", "28/10"}, {"Exif.Image.Make", "Nikon"}});
    const MetadataQueryReader reader(file.data(), file.size());
    MultiImageLoaderSaverMetadata metadata;
    metadata.bitsPerSample = 8;
    metadata.readFrom(reader);
    // One slot per table entry, although the file carries three tags.
    ASSERT_EQ(metadata.values.size(), 85u);
    const std::vector<std::string>& table = buildPhotoPropertyTable();
    // Values have no names of their own, so a position in the table is also the position in
    // values.
    const std::size_t orientation = std::find(table.begin(), table.end(), "System.Photo.Orientation") - table.begin();
    EXPECT_EQ(metadata.values[orientation], PropValue::fromUInt16(6));

    std::unique_ptr<MultiImageLoaderSaverMetadata> copy(metadata.clone());
    EXPECT_EQ(copy->bitsPerSample, 8);
    EXPECT_EQ(copy->values, metadata.values);

    // This road keeps the stored pixels, so the orientation goes back in.
    MetadataQueryWriter writer;
    copy->writeTo(writer);
    // The target starts without tags, so whatever is found in it later came from the writer.
    std::vector<std::uint8_t> target = readBytes([&] {
        const std::string p = folder.path("target.jpg");
        writeJpeg(p, 8, 8, 1, std::vector<std::uint8_t>(64, 50));
        return p;
    }());
    ASSERT_TRUE(writer.writeInto(target));
    writeBytes(folder.path("written.jpg"), target);
    const Exiv2::ExifData exif = readExif(folder.path("written.jpg"));
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "6");
    // The fraction must come back unreduced, not as 14/5.
    EXPECT_EQ(exifText(exif, "Exif.Photo.FNumber"), "28/10");
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Nikon");

    MultiImageLoaderSaverMetadata unread;
    MetadataQueryWriter nothing;
    unread.writeTo(nothing);
    EXPECT_TRUE(nothing.isEmpty());
    metadata.clear();
    EXPECT_TRUE(metadata.values.empty());
}

TEST(PhotoPropertiesOfMediaInfo, WrittenBackInOrder)
{
    TempFolder folder;
    const std::vector<std::uint8_t> file = jpegWith(folder, {{"Exif.Photo.ExposureTime", "10/2000"}});
    const MetadataQueryReader reader(file.data(), file.size());
    MediaInfo info;
    readPhotoProperties(reader, info);
    ASSERT_NE(info.fPhotoProperties, nullptr);
    EXPECT_EQ(info.fExposureNumerator, 10);
    EXPECT_EQ(info.fExposureDenominator, 2000);
    // Tags missing from the file leave zero and an empty string.
    EXPECT_EQ(info.fFNumber, 0.0f);
    EXPECT_EQ(info.fCamera, "");
    MediaInfo copy = info; // copies share the list
    EXPECT_EQ(copy.fPhotoProperties, info.fPhotoProperties);

    MetadataQueryWriter writer;
    writePhotoProperties(copy, writer);
    std::vector<std::uint8_t> target = readBytes([&] {
        const std::string p = folder.path("target.jpg");
        writeJpeg(p, 8, 8, 1, std::vector<std::uint8_t>(64, 50));
        return p;
    }());
    ASSERT_TRUE(writer.writeInto(target));
    writeBytes(folder.path("written.jpg"), target);
    EXPECT_EQ(exifText(readExif(folder.path("written.jpg")), "Exif.Photo.ExposureTime"), "10/2000");
    // Comes after the write through copy, which uses the same list.
    info.freeProperties();

    MetadataQueryWriter untouched;
    writePhotoProperties(MediaInfo(), untouched);
    EXPECT_TRUE(untouched.isEmpty());
}
