/*
 * Checks that photo properties asked for by their System names are read from and written to the
 * Exif data of JPEG files. For reading, a small JPEG is tagged and the reader runs on its bytes.
 * For writing, the writer first collects values, then writeInto puts them into the bytes of an
 * untagged JPEG, which is saved and read back through Exiv2. Both directions cover values made of
 * several parts, such as rationals and GPS coordinates, and names or data that must yield nothing.
 */
#include "platform/photometadata.h"

#include "stillfixtures.h"

#include <gtest/gtest.h>

using namespace stills;

namespace {

// The picture has to be on disk before addExif can tag it by its path; the bytes are read back
// afterwards because the reader works on memory.
std::vector<std::uint8_t> taggedJpeg(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& tags)
{
    const std::string path = folder.path("tagged.jpg");
    writeJpeg(path, 8, 8, 1, std::vector<std::uint8_t>(64, 50));
    addExif(path, tags);
    return readBytes(path);
}

std::vector<std::uint8_t> plainJpeg(const TempFolder& folder)
{
    const std::string path = folder.path("plain.jpg");
    writeJpeg(path, 8, 8, 1, std::vector<std::uint8_t>(64, 50));
    return readBytes(path);
}

// Applies what the writer has collected to a fresh JPEG in memory, then saves it so that Exiv2 can
// judge the result independently of MetadataQueryReader. EXPECT is used since ASSERT cannot stand
// in a function that returns a value.
Exiv2::ExifData written(const TempFolder& folder, const MetadataQueryWriter& writer)
{
    std::vector<std::uint8_t> file = plainJpeg(folder);
    EXPECT_TRUE(writer.writeInto(file));
    writeBytes(folder.path("written.jpg"), file);
    return readExif(folder.path("written.jpg"));
}

} // namespace

TEST(MetadataQueryReader, NamesReadAsTheirParts)
{
    TempFolder folder;
    // Values are in Exiv2's text form: rationals as n/d, and byte fields as decimal codes, so that
    // 48 50 51 48 are the characters 0230.
    const std::vector<std::uint8_t> file = taggedJpeg(folder, {
        {"Exif.Photo.FNumber", "28/10"},
        {"Exif.Photo.ExposureBiasValue", "-2/3"},
        {"Exif.Photo.Contrast", "0"},
        {"Exif.Photo.Flash", "1"},
        {"Exif.Photo.ExifVersion", "48 50 51 48"},
        {"Exif.Image.Make", "Canon"},
        {"Exif.Photo.ISOSpeedRatings", "400"},
        {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 0/1"},
        {"Exif.GPSInfo.GPSLatitudeRef", "S"},
        {"Exif.GPSInfo.GPSAltitudeRef", "1"},
        {"Exif.GPSInfo.GPSVersionID", "2 3 0 0"},
        {"Exif.GPSInfo.GPSProcessingMethod", "charset=Ascii GPS"},
        {"Exif.Photo.SubjectDistance", "1/0"},
    });
    const MetadataQueryReader reader(file.data(), file.size());
    // One tag can answer to several names: 28/10 gives 2.8, 28 and 10. The decimal latitude joins
    // two tags: 33 degrees and 52 minutes with the reference S become -(33 + 52/60), about -33.87.
    // The kind counts as well as the number, so a signed rational has an Int32 numerator and the
    // ISO speed is a UInt16.
    struct Case {
        const char* name;
        PropValue expected;
    } cases[] = {
        {"System.Photo.FNumber", PropValue::fromDouble(2.8)},
        {"System.Photo.FNumberNumerator", PropValue::fromUInt32(28)},
        {"System.Photo.FNumberDenominator", PropValue::fromUInt32(10)},
        {"System.Photo.ExposureBias", PropValue::fromDouble(-2.0 / 3.0)},
        {"System.Photo.ExposureBiasNumerator", PropValue::fromInt32(-2)},
        {"System.Photo.Contrast", PropValue::fromUInt32(0)},
        {"System.Photo.ContrastText", PropValue::fromText("Normal")},
        {"System.Photo.Flash", PropValue::fromUInt8(1)},
        {"System.Photo.EXIFVersion", PropValue::fromText("0230")},
        {"System.Photo.CameraManufacturer", PropValue::fromText("Canon")},
        {"System.Photo.ISOSpeed", PropValue::fromUInt16(400)},
        {"System.GPS.Latitude", PropValue::fromDoubleVector({33, 52, 0})},
        {"System.GPS.LatitudeNumerator", PropValue::fromUInt32Vector({33, 52, 0})},
        {"System.GPS.LatitudeDenominator", PropValue::fromUInt32Vector({1, 1, 1})},
        {"System.GPS.LatitudeDecimal", PropValue::fromDouble(-(33.0 + 52.0 / 60.0))},
        {"System.GPS.LatitudeRef", PropValue::fromText("S")},
        {"System.GPS.AltitudeRef", PropValue::fromUInt8(1)},
        {"System.GPS.VersionID", PropValue::fromUInt8Vector({2, 3, 0, 0})},
        {"System.GPS.ProcessingMethod", PropValue::fromText("GPS")},
        // A zero denominator has no value; its parts are still there.
        {"System.Photo.SubjectDistance", PropValue()},
        {"System.Photo.SubjectDistanceDenominator", PropValue::fromUInt32(0)},
        {"System.Photo.CameraModel", PropValue()},
        {"System.Photo.Event", PropValue()},
        {"System.Unknown.Name", PropValue()},
    };
    for (const Case& c : cases) {
        // Starts filled, so that a lookup without a result must empty the value and not just
        // return false.
        PropValue value = PropValue::fromText("stale");
        const bool found = reader.getMetadataByName(c.name, value);
        EXPECT_EQ(value, c.expected) << c.name << " gave " << value.toText();
        // The return value has to agree with the emptiness of the result. A stored 0, as for
        // Contrast, is a value and counts as found.
        EXPECT_EQ(found, !c.expected.isEmpty()) << c.name;
    }
}

TEST(MetadataQueryReader, DamagedOrMissingMetadataReadsAsNothing)
{
    const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    // The first input breaks off soon after its Exif marker, the second is no picture, and the
    // third is empty, where data() may be null.
    for (const auto& file : {junk, std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{}}) {
        const MetadataQueryReader reader(file.data(), file.size());
        PropValue value;
        EXPECT_FALSE(reader.getMetadataByName("System.Photo.FNumber", value));
        EXPECT_TRUE(value.isEmpty());
    }
}

TEST(MetadataQueryWriter, PartsInAnyOrderGiveTheExactRational)
{
    TempFolder folder;
    MetadataQueryWriter writer;
    // The value first, then denominator and numerator, as the property lists have them.
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.Aperture", PropValue::fromDouble(2.97)));
    // The explicit parts win over the double set before them: the file must hold 2970/1000,
    // neither reduced nor approximated from 2.97.
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.ApertureDenominator", PropValue::fromUInt32(1000)));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.ApertureNumerator", PropValue::fromUInt32(2970)));
    // Numerators before denominators, without the value.
    EXPECT_TRUE(writer.setMetadataByName("System.GPS.LatitudeNumerator", PropValue::fromUInt32Vector({48, 51, 297})));
    // Numerators and denominators pair up by position: 297 over 10 gives 29.7 seconds.
    EXPECT_TRUE(writer.setMetadataByName("System.GPS.LatitudeDenominator", PropValue::fromUInt32Vector({1, 1, 10})));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.ExposureBiasNumerator", PropValue::fromInt32(-1)));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.ExposureBiasDenominator", PropValue::fromInt32(3)));
    // Exif stores local time without a zone. The calendar time is converted to a file time here
    // and back by the writer in the same zone, so the expected text holds wherever the test runs.
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.DateTaken", PropValue::fromFileTime(*fileTimeFromLocalCalendar({2020, 1, 2, 3, 4, 5}))));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.EXIFVersion", PropValue::fromText("0231")));
    EXPECT_TRUE(writer.setMetadataByName("System.GPS.ProcessingMethod", PropValue::fromText("GPS")));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.ISOSpeed", PropValue::fromUInt16(800)));
    EXPECT_TRUE(writer.setMetadataByName("System.Image.ColorSpace", PropValue::fromUInt16(1)));
    // An empty value removes what was recorded.
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.CameraModel", PropValue::fromText("gone")));
    EXPECT_TRUE(writer.setMetadataByName("System.Photo.CameraModel", PropValue()));

    const Exiv2::ExifData exif = written(folder, writer);
    EXPECT_EQ(exifText(exif, "Exif.Photo.ApertureValue"), "2970/1000");
    EXPECT_EQ(exifText(exif, "Exif.GPSInfo.GPSLatitude"), "48/1 51/1 297/10");
    EXPECT_EQ(exifText(exif, "Exif.Photo.ExposureBiasValue"), "-1/3");
    EXPECT_EQ(exifText(exif, "Exif.Photo.DateTimeOriginal"), "2020:01:02 03:04:05");
    EXPECT_EQ(exifText(exif, "Exif.Photo.ExifVersion"), "48 50 51 49");
    EXPECT_EQ(exifText(exif, "Exif.Photo.ISOSpeedRatings"), "800");
    EXPECT_EQ(exifText(exif, "Exif.Photo.ColorSpace"), "1");
    EXPECT_FALSE(hasExif(exif, "Exif.Image.Model"));
    // Orientation was not set, so the writer must not add one of its own.
    EXPECT_FALSE(hasExif(exif, "Exif.Image.Orientation"));
    const auto method = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSProcessingMethod"));
    ASSERT_NE(method, exif.end());
    // The stored value carries a character set prefix, which comment() leaves out. The cast to a
    // reference throws if the tag was written as another type.
    EXPECT_EQ(dynamic_cast<const Exiv2::CommentValue&>(method->value()).comment(), "GPS");
}

TEST(MetadataQueryWriter, RefusesReadOnlyUnknownAndMistypedValues)
{
    MetadataQueryWriter writer;
    // The first two names can be read but not set, and they get values of the right kind, so the
    // refusal is due to the name. The last two can be set, but not with a value of that kind.
    struct Case {
        const char* name;
        PropValue value;
    } cases[] = {
        {"System.Photo.ContrastText", PropValue::fromText("Hard")},
        {"System.GPS.LatitudeDecimal", PropValue::fromDouble(1.5)},
        {"System.Photo.Event", PropValue::fromTextVector({"x"})},
        {"System.Nothing", PropValue::fromUInt32(1)},
        {"System.Photo.FNumber", PropValue::fromText("2.8")},
        {"System.Photo.CameraModel", PropValue::fromUInt32(5)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(writer.setMetadataByName(c.name, c.value)) << c.name;
    // A refused value must leave nothing behind for writeInto.
    EXPECT_TRUE(writer.isEmpty());
}
