// Exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "platform/photometadata.h"

#include "platform/numbertext.h"

#include <exiv2/exiv2.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

namespace {

using T = PropValue::Type;
using P = ExifPart;

// Every name the metadata lists use, with its Exif home.
const std::vector<PhotoPropertyMapping> kMappings = {
    {"System.Photo.Aperture", "Exif.Photo.ApertureValue", P::Value, T::Double},
    {"System.Photo.ApertureDenominator", "Exif.Photo.ApertureValue", P::Denominator, T::UInt32},
    {"System.Photo.ApertureNumerator", "Exif.Photo.ApertureValue", P::Numerator, T::UInt32},
    {"System.Photo.Brightness", "Exif.Photo.BrightnessValue", P::Value, T::Double},
    {"System.Photo.BrightnessDenominator", "Exif.Photo.BrightnessValue", P::Denominator, T::Int32},
    {"System.Photo.BrightnessNumerator", "Exif.Photo.BrightnessValue", P::Numerator, T::Int32},
    {"System.Photo.CameraManufacturer", "Exif.Image.Make", P::Value, T::Text},
    {"System.Photo.CameraModel", "Exif.Image.Model", P::Value, T::Text},
    {"System.Photo.CameraSerialNumber", "Exif.Photo.BodySerialNumber", P::Value, T::Text},
    {"System.Photo.Contrast", "Exif.Photo.Contrast", P::Value, T::UInt32},
    {"System.Photo.ContrastText", "Exif.Photo.Contrast", P::Text, T::Text},
    {"System.Photo.DateTaken", "Exif.Photo.DateTimeOriginal", P::Value, T::Time},
    {"System.Photo.DigitalZoom", "Exif.Photo.DigitalZoomRatio", P::Value, T::Double},
    {"System.Photo.DigitalZoomDenominator", "Exif.Photo.DigitalZoomRatio", P::Denominator, T::UInt32},
    {"System.Photo.DigitalZoomNumerator", "Exif.Photo.DigitalZoomRatio", P::Numerator, T::UInt32},
    {"System.Photo.Event", nullptr, P::Value, T::TextVector},
    {"System.Photo.EXIFVersion", "Exif.Photo.ExifVersion", P::Value, T::Text},
    {"System.Photo.ExposureBias", "Exif.Photo.ExposureBiasValue", P::Value, T::Double},
    {"System.Photo.ExposureBiasDenominator", "Exif.Photo.ExposureBiasValue", P::Denominator, T::Int32},
    {"System.Photo.ExposureBiasNumerator", "Exif.Photo.ExposureBiasValue", P::Numerator, T::Int32},
    {"System.Photo.ExposureIndex", "Exif.Photo.ExposureIndex", P::Value, T::Double},
    {"System.Photo.ExposureIndexDenominator", "Exif.Photo.ExposureIndex", P::Denominator, T::UInt32},
    {"System.Photo.ExposureIndexNumerator", "Exif.Photo.ExposureIndex", P::Numerator, T::UInt32},
    {"System.Photo.ExposureProgram", "Exif.Photo.ExposureProgram", P::Value, T::UInt32},
    {"System.Photo.ExposureProgramText", "Exif.Photo.ExposureProgram", P::Text, T::Text},
    {"System.Photo.ExposureTime", "Exif.Photo.ExposureTime", P::Value, T::Double},
    {"System.Photo.ExposureTimeDenominator", "Exif.Photo.ExposureTime", P::Denominator, T::UInt32},
    {"System.Photo.ExposureTimeNumerator", "Exif.Photo.ExposureTime", P::Numerator, T::UInt32},
    {"System.Photo.Flash", "Exif.Photo.Flash", P::Value, T::UInt8},
    {"System.Photo.FlashEnergy", "Exif.Photo.FlashEnergy", P::Value, T::Double},
    {"System.Photo.FlashEnergyDenominator", "Exif.Photo.FlashEnergy", P::Denominator, T::UInt32},
    {"System.Photo.FlashEnergyNumerator", "Exif.Photo.FlashEnergy", P::Numerator, T::UInt32},
    {"System.Photo.FlashManufacturer", nullptr, P::Value, T::Text},
    {"System.Photo.FlashModel", nullptr, P::Value, T::Text},
    {"System.Photo.FlashText", "Exif.Photo.Flash", P::Text, T::Text},
    {"System.Photo.FNumber", "Exif.Photo.FNumber", P::Value, T::Double},
    {"System.Photo.FNumberDenominator", "Exif.Photo.FNumber", P::Denominator, T::UInt32},
    {"System.Photo.FNumberNumerator", "Exif.Photo.FNumber", P::Numerator, T::UInt32},
    {"System.Photo.FocalLength", "Exif.Photo.FocalLength", P::Value, T::Double},
    {"System.Photo.FocalLengthDenominator", "Exif.Photo.FocalLength", P::Denominator, T::UInt32},
    {"System.Photo.FocalLengthInFilm", "Exif.Photo.FocalLengthIn35mmFilm", P::Value, T::UInt16},
    {"System.Photo.FocalLengthNumerator", "Exif.Photo.FocalLength", P::Numerator, T::UInt32},
    {"System.Photo.FocalPlaneXResolution", "Exif.Photo.FocalPlaneXResolution", P::Value, T::Double},
    {"System.Photo.FocalPlaneXResolutionDenominator", "Exif.Photo.FocalPlaneXResolution", P::Denominator, T::UInt32},
    {"System.Photo.FocalPlaneXResolutionNumerator", "Exif.Photo.FocalPlaneXResolution", P::Numerator, T::UInt32},
    {"System.Photo.FocalPlaneYResolution", "Exif.Photo.FocalPlaneYResolution", P::Value, T::Double},
    {"System.Photo.FocalPlaneYResolutionDenominator", "Exif.Photo.FocalPlaneYResolution", P::Denominator, T::UInt32},
    {"System.Photo.FocalPlaneYResolutionNumerator", "Exif.Photo.FocalPlaneYResolution", P::Numerator, T::UInt32},
    {"System.Photo.GainControl", "Exif.Photo.GainControl", P::Value, T::Double},
    {"System.Photo.GainControlDenominator", "Exif.Photo.GainControl", P::Denominator, T::UInt32},
    {"System.Photo.GainControlNumerator", "Exif.Photo.GainControl", P::Numerator, T::UInt32},
    {"System.Photo.GainControlText", "Exif.Photo.GainControl", P::Text, T::Text},
    {"System.Photo.ISOSpeed", "Exif.Photo.ISOSpeedRatings", P::Value, T::UInt16},
    {"System.Photo.LensManufacturer", "Exif.Photo.LensMake", P::Value, T::Text},
    {"System.Photo.LensModel", "Exif.Photo.LensModel", P::Value, T::Text},
    {"System.Photo.LightSource", "Exif.Photo.LightSource", P::Value, T::UInt32},
    {"System.Photo.MakerNote", "Exif.Photo.MakerNote", P::MakerNote, T::UInt8Vector},
    {"System.Photo.MakerNoteOffset", nullptr, P::Value, T::UInt64},
    {"System.Photo.MaxAperture", "Exif.Photo.MaxApertureValue", P::Value, T::Double},
    {"System.Photo.MaxApertureDenominator", "Exif.Photo.MaxApertureValue", P::Denominator, T::UInt32},
    {"System.Photo.MaxApertureNumerator", "Exif.Photo.MaxApertureValue", P::Numerator, T::UInt32},
    {"System.Photo.MeteringMode", "Exif.Photo.MeteringMode", P::Value, T::UInt16},
    {"System.Photo.MeteringModeText", "Exif.Photo.MeteringMode", P::Text, T::Text},
    {"System.Photo.Orientation", "Exif.Image.Orientation", P::Value, T::UInt16},
    {"System.Photo.OrientationText", "Exif.Image.Orientation", P::Text, T::Text},
    {"System.Photo.PeopleNames", nullptr, P::Value, T::TextVector},
    {"System.Photo.PhotometricInterpretation", "Exif.Image.PhotometricInterpretation", P::Value, T::UInt16},
    {"System.Photo.PhotometricInterpretationText", "Exif.Image.PhotometricInterpretation", P::Text, T::Text},
    {"System.Photo.ProgramMode", "Exif.Photo.ExposureProgram", P::Value, T::UInt32},
    {"System.Photo.ProgramModeText", "Exif.Photo.ExposureProgram", P::Text, T::Text},
    {"System.Photo.RelatedSoundFile", "Exif.Photo.RelatedSoundFile", P::Value, T::Text},
    {"System.Photo.Saturation", "Exif.Photo.Saturation", P::Value, T::UInt32},
    {"System.Photo.SaturationText", "Exif.Photo.Saturation", P::Text, T::Text},
    {"System.Photo.Sharpness", "Exif.Photo.Sharpness", P::Value, T::UInt32},
    {"System.Photo.SharpnessText", "Exif.Photo.Sharpness", P::Text, T::Text},
    {"System.Photo.ShutterSpeed", "Exif.Photo.ShutterSpeedValue", P::Value, T::Double},
    {"System.Photo.ShutterSpeedDenominator", "Exif.Photo.ShutterSpeedValue", P::Denominator, T::Int32},
    {"System.Photo.ShutterSpeedNumerator", "Exif.Photo.ShutterSpeedValue", P::Numerator, T::Int32},
    {"System.Photo.SubjectDistance", "Exif.Photo.SubjectDistance", P::Value, T::Double},
    {"System.Photo.SubjectDistanceDenominator", "Exif.Photo.SubjectDistance", P::Denominator, T::UInt32},
    {"System.Photo.SubjectDistanceNumerator", "Exif.Photo.SubjectDistance", P::Numerator, T::UInt32},
    {"System.Photo.TagViewAggregate", nullptr, P::Value, T::TextVector},
    {"System.Photo.TranscodedForSync", nullptr, P::Value, T::UInt8},
    {"System.Photo.WhiteBalance", "Exif.Photo.WhiteBalance", P::Value, T::UInt32},
    {"System.Photo.WhiteBalanceText", "Exif.Photo.WhiteBalance", P::Text, T::Text},

    {"System.GPS.Altitude", "Exif.GPSInfo.GPSAltitude", P::Value, T::Double},
    {"System.GPS.AltitudeDenominator", "Exif.GPSInfo.GPSAltitude", P::Denominator, T::UInt32},
    {"System.GPS.AltitudeNumerator", "Exif.GPSInfo.GPSAltitude", P::Numerator, T::UInt32},
    {"System.GPS.AltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", P::Value, T::UInt8},
    {"System.GPS.AreaInformation", "Exif.GPSInfo.GPSAreaInformation", P::Value, T::Text},
    {"System.GPS.Date", "Exif.GPSInfo.GPSDateStamp", P::Value, T::Text},
    {"System.GPS.DestBearing", "Exif.GPSInfo.GPSDestBearing", P::Value, T::Double},
    {"System.GPS.DestBearingDenominator", "Exif.GPSInfo.GPSDestBearing", P::Denominator, T::UInt32},
    {"System.GPS.DestBearingNumerator", "Exif.GPSInfo.GPSDestBearing", P::Numerator, T::UInt32},
    {"System.GPS.DestBearingRef", "Exif.GPSInfo.GPSDestBearingRef", P::Value, T::Text},
    {"System.GPS.DestDistance", "Exif.GPSInfo.GPSDestDistance", P::Value, T::Double},
    {"System.GPS.DestDistanceDenominator", "Exif.GPSInfo.GPSDestDistance", P::Denominator, T::UInt32},
    {"System.GPS.DestDistanceNumerator", "Exif.GPSInfo.GPSDestDistance", P::Numerator, T::UInt32},
    {"System.GPS.DestDistanceRef", "Exif.GPSInfo.GPSDestDistanceRef", P::Value, T::Text},
    {"System.GPS.DestLatitude", "Exif.GPSInfo.GPSDestLatitude", P::Value, T::DoubleVector},
    {"System.GPS.DestLatitudeDenominator", "Exif.GPSInfo.GPSDestLatitude", P::Denominator, T::UInt32Vector},
    {"System.GPS.DestLatitudeNumerator", "Exif.GPSInfo.GPSDestLatitude", P::Numerator, T::UInt32Vector},
    {"System.GPS.DestLatitudeRef", "Exif.GPSInfo.GPSDestLatitudeRef", P::Value, T::Text},
    {"System.GPS.DestLongitude", "Exif.GPSInfo.GPSDestLongitude", P::Value, T::DoubleVector},
    {"System.GPS.DestLongitudeDenominator", "Exif.GPSInfo.GPSDestLongitude", P::Denominator, T::UInt32Vector},
    {"System.GPS.DestLongitudeNumerator", "Exif.GPSInfo.GPSDestLongitude", P::Numerator, T::UInt32Vector},
    {"System.GPS.DestLongitudeRef", "Exif.GPSInfo.GPSDestLongitudeRef", P::Value, T::Text},
    {"System.GPS.Differential", "Exif.GPSInfo.GPSDifferential", P::Value, T::UInt16},
    {"System.GPS.DOP", "Exif.GPSInfo.GPSDOP", P::Value, T::Double},
    {"System.GPS.DOPDenominator", "Exif.GPSInfo.GPSDOP", P::Denominator, T::UInt32},
    {"System.GPS.DOPNumerator", "Exif.GPSInfo.GPSDOP", P::Numerator, T::UInt32},
    {"System.GPS.ImgDirection", "Exif.GPSInfo.GPSImgDirection", P::Value, T::Double},
    {"System.GPS.ImgDirectionDenominator", "Exif.GPSInfo.GPSImgDirection", P::Denominator, T::UInt32},
    {"System.GPS.ImgDirectionNumerator", "Exif.GPSInfo.GPSImgDirection", P::Numerator, T::UInt32},
    {"System.GPS.ImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", P::Value, T::Text},
    {"System.GPS.Latitude", "Exif.GPSInfo.GPSLatitude", P::Value, T::DoubleVector},
    {"System.GPS.LatitudeDecimal", "Exif.GPSInfo.GPSLatitude", P::Decimal, T::Double},
    {"System.GPS.LatitudeNumerator", "Exif.GPSInfo.GPSLatitude", P::Numerator, T::UInt32Vector},
    {"System.GPS.LatitudeDenominator", "Exif.GPSInfo.GPSLatitude", P::Denominator, T::UInt32Vector},
    {"System.GPS.LatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", P::Value, T::Text},
    {"System.GPS.Longitude", "Exif.GPSInfo.GPSLongitude", P::Value, T::DoubleVector},
    {"System.GPS.LongitudeDecimal", "Exif.GPSInfo.GPSLongitude", P::Decimal, T::Double},
    {"System.GPS.LongitudeNumerator", "Exif.GPSInfo.GPSLongitude", P::Numerator, T::UInt32Vector},
    {"System.GPS.LongitudeDenominator", "Exif.GPSInfo.GPSLongitude", P::Denominator, T::UInt32Vector},
    {"System.GPS.LongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", P::Value, T::Text},
    {"System.GPS.MapDatum", "Exif.GPSInfo.GPSMapDatum", P::Value, T::Text},
    {"System.GPS.MeasureMode", "Exif.GPSInfo.GPSMeasureMode", P::Value, T::Text},
    {"System.GPS.ProcessingMethod", "Exif.GPSInfo.GPSProcessingMethod", P::Value, T::Text},
    {"System.GPS.Satellites", "Exif.GPSInfo.GPSSatellites", P::Value, T::Text},
    {"System.GPS.Speed", "Exif.GPSInfo.GPSSpeed", P::Value, T::Double},
    {"System.GPS.SpeedDenominator", "Exif.GPSInfo.GPSSpeed", P::Denominator, T::UInt32},
    {"System.GPS.SpeedNumerator", "Exif.GPSInfo.GPSSpeed", P::Numerator, T::UInt32},
    {"System.GPS.SpeedRef", "Exif.GPSInfo.GPSSpeedRef", P::Value, T::Text},
    {"System.GPS.Status", "Exif.GPSInfo.GPSStatus", P::Value, T::Text},
    {"System.GPS.Track", "Exif.GPSInfo.GPSTrack", P::Value, T::Double},
    {"System.GPS.TrackDenominator", "Exif.GPSInfo.GPSTrack", P::Denominator, T::UInt32},
    {"System.GPS.TrackNumerator", "Exif.GPSInfo.GPSTrack", P::Numerator, T::UInt32},
    {"System.GPS.TrackRef", "Exif.GPSInfo.GPSTrackRef", P::Value, T::Text},
    {"System.GPS.VersionID", "Exif.GPSInfo.GPSVersionID", P::Value, T::UInt8Vector},

    {"System.Image.ColorSpace", "Exif.Photo.ColorSpace", P::Value, T::UInt16},
};

// One rational of a value; an integer value counts as value / 1.
struct Ratio
{
    // Sixty-four bits hold the parts of both the unsigned and the signed 32-bit rationals without
    // changing their sign.
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

bool isRational(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational;
}

// Undefined bytes and text are not counted, so ratiosOf gives nothing for them and the
// single-integer properties of readValue come back empty.
bool isInteger(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
        return true;
    default:
        return false;
    }
}

// Exiv2 keeps unsigned and signed rationals in separate classes, so the concrete class is tested.
// A value that is neither rational nor integer gives an empty list, which readValue takes as no
// value.
std::vector<Ratio> ratiosOf(const Exiv2::Value& value)
{
    std::vector<Ratio> out;
    const long count = value.count();
    if (const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
        for (const auto& r : u->value_)
            out.push_back({r.first, r.second});
    } else if (const auto* s = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
        for (const auto& r : s->value_)
            out.push_back({r.first, r.second});
    } else if (isInteger(value.typeId())) {
        for (long i = 0; i < count; ++i)
            out.push_back({value.toLong(i), 1});
    }
    return out;
}

// A file can hold a zero denominator; it gives nullopt so that no infinity or NaN reaches a
// property.
std::optional<double> ratioValue(const Ratio& r)
{
    if (r.denominator == 0)
        return std::nullopt;
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

// The text of a string-like value: ASCII as written, a comment without its character
// set, undefined bytes up to the first NUL.
std::string textOf(const Exiv2::Value& value)
{
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&value))
        return comment->comment();
    // toString() would give these types as a list of decimal numbers, 48 50 51 48 for the
    // characters 0230, so the text is put together byte by byte.
    if (value.typeId() == Exiv2::undefined || value.typeId() == Exiv2::unsignedByte) {
        std::string text;
        for (long i = 0; i < value.count(); ++i) {
            const char c = static_cast<char>(value.toLong(i));
            if (c == 0)
                break;
            text += c;
        }
        return text;
    }
    std::string text = value.toString();
    // Trailing NULs are cut so that they do not become part of the property and so that
    // comparisons with a bare letter, as readValue makes for the hemisphere, can match.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// "YYYY:MM:DD HH:MM:SS" as local time.
std::optional<FileTime> parseExifDateTime(const std::string& text)
{
    CalendarTime t;
    // All six numbers must be there: a date without a time, or a field filled with blanks and
    // colons, gives nothing. Text after the seconds is ignored.
    if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) !=
        6)
        return std::nullopt;
    return fileTimeFromLocalCalendar(t);
}

// The limits are compared as signed 64-bit numbers, so Int may be a type of up to 32 bits. The
// maximum of an unsigned 64-bit type would turn into -1 here and refuse every positive number.
template <typename Int>
bool integerInRange(std::int64_t v)
{
    return v >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
           v <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
}

// Works in two stages: the first switch answers the parts that are derived from the tag, then the
// property's own type chooses how a plain value is read. An empty PropValue stands for a value
// that is missing, malformed or out of range, and getMetadataByName turns it into false.
PropValue readValue(const PhotoPropertyMapping& m, const Exiv2::Exifdatum& datum, const Exiv2::ExifData& all)
{
    const Exiv2::Value& value = datum.value();
    // The code below reads component 0 without asking again whether there is one.
    if (value.count() <= 0)
        return {};
    switch (m.part) {
    case P::Text:
        // Exiv2 words the value itself, and gets all the tags because the wording of some depends
        // on others.
        return PropValue::fromText(datum.print(&all));
    case P::Decimal: {
        const std::vector<Ratio> r = ratiosOf(value);
        // Degrees, minutes and seconds must all be there; a coordinate of one or two rationals is
        // not guessed at.
        if (r.size() != 3)
            return {};
        double degrees = 0;
        for (int i = 0; i < 3; ++i) {
            const auto v = ratioValue(r[i]);
            if (!v)
                return {};
            // Minutes count as sixtieths and seconds as 3600ths of a degree: 48/1 51/1 296/10
            // gives 48 + 0.85 + 0.008222 = 48.858222.
            degrees += *v / (i == 0 ? 1.0 : i == 1 ? 60.0 : 3600.0);
        }
        // The hemisphere stands in the tag of the same name with Ref added, GPSLatitudeRef for
        // GPSLatitude. South and west make the result negative; with another letter or no such tag
        // it keeps its sign.
        const auto ref = all.findKey(Exiv2::ExifKey(std::string(m.exifKey) + "Ref"));
        if (ref != all.end()) {
            const std::string letter = textOf(ref->value());
            if (letter == "S" || letter == "W")
                degrees = -degrees;
        }
        return PropValue::fromDouble(degrees);
    }
    case P::Numerator:
    case P::Denominator: {
        // An integer value takes part as value / 1, so its denominator reads as 1.
        const std::vector<Ratio> r = ratiosOf(value);
        if (r.empty())
            return {};
        std::vector<std::uint32_t> parts;
        for (const Ratio& x : r) {
            const std::int64_t v = m.part == P::Numerator ? x.numerator : x.denominator;
            // The return inside the loop lets the first rational alone decide a signed property.
            // The unsigned ones go on to check every rational, and one part out of range drops the
            // whole property.
            if (m.type == T::Int32)
                return integerInRange<std::int32_t>(v) ? PropValue::fromInt32(static_cast<std::int32_t>(v))
                                                       : PropValue();
            if (!integerInRange<std::uint32_t>(v))
                return {};
            parts.push_back(static_cast<std::uint32_t>(v));
        }
        // A property that holds a single number takes the first of several rationals.
        return m.type == T::UInt32Vector ? PropValue::fromUInt32Vector(parts) : PropValue::fromUInt32(parts[0]);
    }
    case P::MakerNote: // read whole by readMakerNote
        return {};
    case P::Value:
        break;
    }
    // The types that read the value in a way of their own return from this switch; the single
    // integers leave it and share the checks after it.
    switch (m.type) {
    case T::Text:
        return PropValue::fromText(textOf(value));
    case T::Time: {
        const auto time = parseExifDateTime(textOf(value));
        return time ? PropValue::fromFileTime(*time) : PropValue();
    }
    case T::Double:
    case T::DoubleVector: {
        std::vector<double> items;
        for (const Ratio& r : ratiosOf(value)) {
            const auto v = ratioValue(r);
            // One zero denominator anywhere drops the property, even a single Double whose first
            // rational is sound, because the list is built before its first item is taken.
            if (!v)
                return {};
            items.push_back(*v);
        }
        if (items.empty())
            return {};
        return m.type == T::Double ? PropValue::fromDouble(items[0]) : PropValue::fromDoubleVector(items);
    }
    case T::UInt8Vector: {
        std::vector<std::uint8_t> bytes;
        // Each component is cut to its low eight bits, whatever type the tag has; a version stored
        // as the bytes 2 3 0 0 comes out unchanged.
        for (long i = 0; i < value.count(); ++i)
            bytes.push_back(static_cast<std::uint8_t>(value.toLong(i)));
        return PropValue::fromUInt8Vector(bytes);
    }
    default:
        break;
    }
    // toLong would answer for a rational too, with the quotient cut to a whole number, so anything
    // but an integer type is refused first.
    if (!isInteger(value.typeId()))
        return {};
    // Only the first component counts for a single integer, as with a speed rating stored as a
    // list.
    const std::int64_t v = value.toLong(0);
    switch (m.type) {
    case T::UInt8:
        return integerInRange<std::uint8_t>(v) ? PropValue::fromUInt8(static_cast<std::uint8_t>(v)) : PropValue();
    case T::UInt16:
        // A file may store a wider type than the property has: 70000 in a 32-bit tag gives nothing
        // here, where a plain cast would make it 4464.
        return integerInRange<std::uint16_t>(v) ? PropValue::fromUInt16(static_cast<std::uint16_t>(v)) : PropValue();
    case T::UInt32:
        return integerInRange<std::uint32_t>(v) ? PropValue::fromUInt32(static_cast<std::uint32_t>(v)) : PropValue();
    default:
        return {};
    }
}

// A double as a rational of the key's kind, exact for decimals of up to six places.
Ratio ratioFromDouble(double v, bool isSigned)
{
    // The largest numerator that the 32-bit field of this kind can hold.
    const double limit = isSigned ? 2147483647.0 : 4294967295.0;
    std::int64_t denominator = 1;
    // The denominator grows by tens until the scaled value is whole to within 1e-9, until it
    // reaches 1000000, or until another ten would push the numerator over the limit. So 2.8 gives
    // 28/10, 0.0125 gives 125/10000, and a third stops at 333333/1000000.
    while (denominator < 1000000 && std::fabs(v * denominator - std::round(v * denominator)) > 1e-9 &&
           std::fabs(v * denominator * 10) <= limit)
        denominator *= 10;
    double numerator = std::round(v * static_cast<double>(denominator));
    // An unsigned rational cannot hold a negative number, so one becomes zero.
    if (!isSigned && numerator < 0)
        numerator = 0;
    // A value too large for the field is held at the limit instead of wrapping: 1e12 for an
    // unsigned key gives 4294967295/1.
    if (numerator > limit)
        numerator = limit;
    if (numerator < -limit)
        numerator = -limit;
    return {static_cast<std::int64_t>(numerator), denominator};
}

// Exiv2 refuses a number list with a trailing blank.
void appendItem(std::string& text, const std::string& item)
{
    if (!text.empty())
        text += ' ';
    text += item;
}

// Gives the list form in which Exiv2 reads rationals, such as 48/1 51/1 296/10.
std::string ratiosText(const std::vector<Ratio>& ratios)
{
    std::string text;
    for (const Ratio& r : ratios)
        appendItem(text, std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
    return text;
}

// The property as the text form Exiv2 reads for a value of the given type.
std::optional<std::string> valueText(const PropValue& v, Exiv2::TypeId type)
{
    const bool rational = isRational(type);
    const bool isSigned = type == Exiv2::signedRational;
    // Lists the items as decimal numbers parted by single blanks, the form in which Exiv2 reads
    // bytes.
    auto numbers = [&](const auto& items) {
        std::string text;
        for (const auto& x : items)
            appendItem(text, std::to_string(+x));
        return text;
    };
    switch (v.type()) {
    case T::Text: {
        std::string text = v.toText();
        // Exiv2 takes the character set of a comment from this prefix and does not count it as
        // part of the words; textOf leaves it out again on reading.
        if (type == Exiv2::comment)
            return "charset=Ascii " + text;
        // The reverse of textOf: the characters 0230 are handed over as 48 50 51 48, because Exiv2
        // reads numbers for these types, not letters.
        if (type == Exiv2::undefined || type == Exiv2::unsignedByte)
            return numbers(std::vector<std::uint8_t>(text.begin(), text.end()));
        return text;
    }
    case T::Time: {
        // Written in local time because parseExifDateTime reads it so. In another zone, a date
        // copied from one file to the next would shift by the offset.
        const auto t = v.toLocalCalendarTime();
        if (!t)
            return std::nullopt;
        return formatC("%04d:%02d:%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute, t->second);
    }
    case T::Double:
        if (rational)
            return ratiosText({ratioFromDouble(v.asDouble(), isSigned)});
        // A key that holds no rationals gets the nearest whole number.
        return std::to_string(std::llround(v.asDouble()));
    case T::DoubleVector: {
        // Rationals are written whatever the key's type; the double lists in the table are GPS
        // coordinates.
        std::vector<Ratio> ratios;
        for (double d : *v.asDoubleVector())
            ratios.push_back(ratioFromDouble(d, isSigned));
        return ratiosText(ratios);
    }
    case T::UInt8Vector:
        return numbers(*v.asUInt8Vector());
    case T::UInt8:
    case T::UInt16:
    case T::UInt32:
    case T::Int32:
        // A whole number for a rational key is written over 1, so 5 becomes 5/1.
        return rational ? v.toText() + "/1" : v.toText();
    // Types without a text form here make writeValue refuse the property.
    default:
        return std::nullopt;
    }
}

// The numbers of a numerator or denominator property.
std::optional<std::vector<std::int64_t>> partNumbers(const PropValue& v)
{
    // The signed type is taken by itself so that a negative numerator survives, as in an exposure
    // bias of -1/3; the other path yields unsigned numbers.
    if (v.type() == T::Int32)
        return std::vector<std::int64_t>{v.asInt32()};
    const auto items = v.toUInt32Vector(std::numeric_limits<std::size_t>::max());
    // An empty list is refused, since writeValue sizes the tag's rationals by it and would be left
    // with none.
    if (!items || items->empty())
        return std::nullopt;
    return std::vector<std::int64_t>(items->begin(), items->end());
}

// A Value replaces the tag as a whole, while a numerator or denominator is merged into what the
// tag already holds. False means that the property's type or text does not suit the key; nothing
// is stored then.
bool writeValue(const PhotoPropertyMapping& m, const PropValue& v, Exiv2::ExifData& exif)
{
    const Exiv2::ExifKey key(m.exifKey);
    auto existing = exif.findKey(key);
    // An empty property removes the whole tag, whichever part it names: clearing a denominator
    // takes the numerator with it. Removing a tag that is not there counts as success.
    if (v.isEmpty()) {
        if (existing != exif.end())
            exif.erase(existing);
        return true;
    }
    if (m.part == P::Value) {
        // The type must be the one in the table. A UInt16 given for a UInt32 property is refused,
        // not converted.
        if (v.type() != m.type)
            return false;
        // The key's default type is used even when a tag of another type is already there, so a
        // full value also resets the type.
        const Exiv2::TypeId type = key.defaultTypeId();
        const auto text = valueText(v, type);
        if (!text)
            return false;
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
        // Parsing goes into a separate value first, so text that Exiv2 rejects leaves the old tag
        // as it was.
        if (value->read(*text) != 0)
            return false;
        // The index operator adds the key when it is missing, and setValue stores a copy, so the
        // local value still frees its own.
        exif[m.exifKey].setValue(value.get());
        return true;
    }
    // Numerators and denominators change one side of the rationals already there, so
    // the value and its two parts may come in any order.
    const auto numbers = partNumbers(v);
    if (!numbers)
        return false;
    const bool numerator = m.part == P::Numerator;
    // A tag already there keeps its type, since only one side of it changes.
    const Exiv2::TypeId type = existing != exif.end() ? existing->typeId() : key.defaultTypeId();
    if (!isRational(type)) {
        // For an integer key the numerator is the whole value. A denominator, or a part meant for
        // a key that is neither integer nor rational, is passed over and reported as success, so a
        // caller that copies all the parts meets no failure.
        if (!numerator || !isInteger(type))
            return true; // an integer value has no denominator of its own
        std::string text;
        for (std::int64_t n : *numbers)
            appendItem(text, std::to_string(n));
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
        if (value->read(text) != 0)
            return false;
        exif[m.exifKey].setValue(value.get());
        return true;
    }
    // Starting from no tag, numerator 28 gives 28/1 and then denominator 10 gives 28/10. In the
    // other order the steps are 0/10 and 28/10, with the same end.
    std::vector<Ratio> ratios = existing != exif.end() ? ratiosOf(existing->value()) : std::vector<Ratio>();
    // The new list sets the length: surplus rationals are cut off and missing ones start as 0/1,
    // so that a numerator set on them reads as a whole number until its denominator comes.
    ratios.resize(numbers->size(), Ratio{0, 1});
    for (std::size_t i = 0; i < numbers->size(); ++i)
        (numerator ? ratios[i].numerator : ratios[i].denominator) = (*numbers)[i];
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    if (value->read(ratiosText(ratios)) != 0)
        return false;
    exif[m.exifKey].setValue(value.get());
    return true;
}

// The tags Exiv2 decoded out of the maker note (its own groups, and its byte order).
bool isMakerNoteTag(const Exiv2::Exifdatum& datum)
{
    // Of the MakerNote group only the byte order counts. The undecoded Exif.Photo.MakerNote entry
    // is in the Photo group and does not match, so neither copying nor erasing by this test
    // touches it.
    const std::string group = datum.groupName();
    return group == "MakerNote" ? datum.tagName() == "ByteOrder" : Exiv2::ExifTags::isMakerGroup(group);
}

// Builds an Exif block of its own instead of handing out the raw bytes: the maker's decoded tags
// with the camera make and the byte order beside them. writeMakerNote decodes the same form, and
// Exiv2 lays out the note anew for its new place.
PropValue readMakerNote(const Exiv2::ExifData& all)
{
    Exiv2::ExifData note;
    // The byte order is held back here, since by itself it would make the set look filled although
    // no maker tag was found.
    for (const Exiv2::Exifdatum& datum : all)
        if (isMakerNoteTag(datum) && datum.groupName() != "MakerNote")
            note.add(datum);
    if (note.empty())
        return {};
    // Exiv2 recognises a maker note by the camera make beside it.
    const auto make = all.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    if (make != all.end())
        note.add(*make);
    // Little-endian holds unless the file's note is marked MM; the new block is then encoded in
    // the order the note had.
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    const auto byteOrder = all.findKey(Exiv2::ExifKey("Exif.MakerNote.ByteOrder"));
    if (byteOrder != all.end()) {
        note.add(*byteOrder);
        if (byteOrder->toString() == "MM")
            order = Exiv2::bigEndian;
    }
    Exiv2::Blob block;
    Exiv2::ExifParser::encode(block, order, note);
    // Exiv2 can end up with nothing to encode; the property then counts as missing.
    if (block.empty())
        return {};
    return PropValue::fromUInt8Vector(std::vector<std::uint8_t>(block.begin(), block.end()));
}

// Takes a block as readMakerNote makes it and moves the maker tags in it into exif. True means
// that at least one real maker tag arrived, or that an empty property cleared the note.
bool writeMakerNote(const PropValue& v, Exiv2::ExifData& exif)
{
    // The old maker tags go first, so that the notes of two cameras do not mix. erase returns the
    // next position, which is why the loop has no step of its own.
    for (auto it = exif.begin(); it != exif.end();)
        it = isMakerNoteTag(*it) ? exif.erase(it) : std::next(it);
    if (v.isEmpty())
        return true;
    const std::vector<std::uint8_t>* block = v.asUInt8Vector();
    // The size is passed to Exiv2 as 32 bits, so a longer block would be cut short without this
    // test. A property of another type gives a null pointer and is refused too.
    if (!block || block->empty() || block->size() > UINT32_MAX)
        return false;
    Exiv2::ExifData note;
    Exiv2::ExifParser::decode(note, block->data(), static_cast<std::uint32_t>(block->size()));
    bool any = false;
    // Only maker tags are carried over. The camera make in the block was there for the decoding,
    // and adding it would put a second Exif.Image.Make beside one set on its own.
    for (const Exiv2::Exifdatum& datum : note)
        if (isMakerNoteTag(datum)) {
            exif.add(datum);
            // A byte order without any maker tag does not count as a note.
            any = any || datum.groupName() != "MakerNote";
        }
    return any;
}

} // namespace

// The constructors of the reader and the writer come through here, possibly on several threads,
// and the XMP parser's start-up must not run twice at once. Muting the log keeps Exiv2's
// complaints about damaged files off the error stream.
void initializeExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

const std::vector<PhotoPropertyMapping>& photoPropertyMappings()
{
    return kMappings;
}

// The match is exact, including case. The pointer leads into the constant table and is good for
// the life of the program. A name can be found and still have a null exifKey, so callers test
// both.
const PhotoPropertyMapping* findPhotoPropertyMapping(std::string_view name)
{
    for (const PhotoPropertyMapping& m : kMappings)
        if (name == m.name)
            return &m;
    return nullptr;
}

struct MetadataQueryReader::Exif
{
    Exiv2::ExifData data;
};

// Reads the tags out of a whole image file in memory. They are copied, so the reader does not need
// the file's bytes once it is built.
MetadataQueryReader::MetadataQueryReader(const std::uint8_t* file, std::size_t size) : exif(std::make_unique<Exif>())
{
    initializeExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file, static_cast<long>(size));
        if (image.get()) {
            // Opening only recognises the format; the tags are not there until this call, which
            // can throw on damaged data.
            image->readMetadata();
            exif->data = image->exifData();
        }
    } catch (...) {
        exif->data.clear(); // unreadable metadata reads as none
    }
}

MetadataQueryReader::MetadataQueryReader() : exif(std::make_unique<Exif>())
{
    initializeExiv2();
}

// Reads a bare Exif block in TIFF form instead of an image file. A null, empty, oversized or
// undecodable block still gives a reader, one without tags in which each lookup returns false.
std::unique_ptr<MetadataQueryReader> MetadataQueryReader::fromExifBlock(const std::uint8_t* tiff, std::size_t size,
                                                                        bool withoutOrientation)
{
    std::unique_ptr<MetadataQueryReader> reader(new MetadataQueryReader());
    if (!tiff || size == 0 || size > UINT32_MAX)
        return reader;
    try {
        Exiv2::ExifParser::decode(reader->exif->data, tiff, static_cast<std::uint32_t>(size));
        // With the tag gone, both System.Photo.Orientation and its text form read as missing.
        if (withoutOrientation) {
            const auto orientation = reader->exif->data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (orientation != reader->exif->data.end())
                reader->exif->data.erase(orientation);
        }
    } catch (...) {
        // Decoding may have stored some tags before it threw; they are dropped so that a damaged
        // block does not read as half a set.
        reader->exif->data.clear();
    }
    return reader;
}

// Defaulted at this point because unique_ptr needs the complete Exif type to delete it.
MetadataQueryReader::~MetadataQueryReader() = default;

bool MetadataQueryReader::getMetadataByName(std::string_view name, PropValue& value) const
{
    // Cleared before any return, so a caller that reuses one variable does not see the value of an
    // earlier name.
    value.clear();
    const PhotoPropertyMapping* m = findPhotoPropertyMapping(name);
    // Some names are listed without an Exif home, such as System.Photo.Event; they are known but
    // have no value here.
    if (!m || !m->exifKey)
        return false;
    try {
        // Taken before the key is looked up, because the note is put together from the maker's
        // decoded tags and not from the entry the key names.
        if (m->part == P::MakerNote) {
            value = readMakerNote(exif->data);
            return !value.isEmpty();
        }
        const auto datum = exif->data.findKey(Exiv2::ExifKey(m->exifKey));
        if (datum == exif->data.end())
            return false;
        value = readValue(*m, *datum, exif->data);
    } catch (...) {
        // Exiv2 reports errors by throwing; a value it cannot handle reads as missing.
        value.clear();
    }
    return !value.isEmpty();
}

struct MetadataQueryWriter::Exif
{
    Exiv2::ExifData data;
};

MetadataQueryWriter::MetadataQueryWriter() : exif(std::make_unique<Exif>())
{
    initializeExiv2();
}

MetadataQueryWriter::~MetadataQueryWriter() = default;

// Collects the property in the writer's own set of tags; no file is touched before writeInto.
// Exceptions from Exiv2 come back as false.
bool MetadataQueryWriter::setMetadataByName(std::string_view name, const PropValue& value)
{
    const PhotoPropertyMapping* m = findPhotoPropertyMapping(name);
    // Text and Decimal are views of a tag that other names write: a decimal latitude is stored
    // through System.GPS.Latitude and System.GPS.LatitudeRef. Refusing them keeps a derived form
    // from overwriting the real value.
    if (!m || !m->exifKey || m->part == P::Text || m->part == P::Decimal)
        return false;
    try {
        if (m->part == P::MakerNote)
            return writeMakerNote(value, exif->data);
        return writeValue(*m, value, exif->data);
    } catch (...) {
        return false;
    }
}

bool MetadataQueryWriter::isEmpty() const
{
    return exif->data.empty();
}

// Merges the collected tags into an encoded image held in memory. The new bytes replace file only
// in the swap at the end, so after false it still holds the old ones.
bool MetadataQueryWriter::writeInto(std::vector<std::uint8_t>& file) const
{
    // With nothing to add the image is not rewritten, and a format that Exiv2 cannot open still
    // succeeds.
    if (exif->data.empty())
        return true;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        if (!image.get())
            return false;
        // Writing puts back what the image object holds, so the file's own metadata must be read
        // first or it would be lost.
        image->readMetadata();
        Exiv2::ExifData& target = image->exifData();
        for (const Exiv2::Exifdatum& datum : exif->data)
            target[datum.key()] = datum.value();
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return false;
        // The size is asked after the write, since the new metadata changes the length.
        const long size = io.size();
        std::vector<std::uint8_t> written(static_cast<std::size_t>(size));
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = io.read(written.data(), size);
        io.close();
        // A short read would leave zeros at the end of the image, so it counts as failure.
        if (read != size)
            return false;
        file.swap(written);
        return true;
    } catch (...) {
        return false;
    }
}
