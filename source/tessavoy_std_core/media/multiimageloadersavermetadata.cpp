/*
 * Copies photo properties by name between the codecs' metadata reader or writer and two kinds of
 * holder. One travels with an image and keeps bare values matched by position to a shared name
 * table, so reading and writing must both walk that same table. The other is a MediaInfo list
 * whose entries carry their own names and can be written back without a table. Filling that list
 * also derives the summary fields in the same pass. Camera and location texts are assembled piece
 * by piece there, so the order of the name arrays is part of the logic.
 */
#include "media/multiimageloadersavermetadata.h"

#include "media/mediainfo.h"
#include "platform/numbertext.h"
#include "platform/photometadata.h"
#include "utilities/tsstring.h"

namespace {

// Stems without their "System.Photo." prefix. CameraManufacturer has to stay before CameraModel,
// because the camera text is appended in list order. MeteringModeText has to stay present, because
// the orientation names enter the table right after it.
const char* const kPhotoNames[] = {
    "Aperture", "ApertureDenominator", "ApertureNumerator", "Brightness", "BrightnessDenominator",
    "BrightnessNumerator", "CameraManufacturer", "CameraModel", "CameraSerialNumber", "Contrast", "ContrastText",
    "DateTaken", "DigitalZoom", "DigitalZoomDenominator", "DigitalZoomNumerator", "Event", "EXIFVersion",
    "ExposureBias", "ExposureBiasDenominator", "ExposureBiasNumerator", "ExposureIndex", "ExposureIndexDenominator",
    "ExposureIndexNumerator", "ExposureProgram", "ExposureProgramText", "ExposureTime", "ExposureTimeDenominator",
    "ExposureTimeNumerator", "Flash", "FlashEnergy", "FlashEnergyDenominator", "FlashEnergyNumerator",
    "FlashManufacturer", "FlashModel", "FlashText", "FNumber", "FNumberDenominator", "FNumberNumerator",
    "FocalLength", "FocalLengthDenominator", "FocalLengthInFilm", "FocalLengthNumerator", "FocalPlaneXResolution",
    "FocalPlaneXResolutionDenominator", "FocalPlaneXResolutionNumerator", "FocalPlaneYResolution",
    "FocalPlaneYResolutionDenominator", "FocalPlaneYResolutionNumerator", "GainControl", "GainControlDenominator",
    "GainControlNumerator", "GainControlText", "ISOSpeed", "LensManufacturer", "LensModel", "LightSource",
    "MakerNote", "MakerNoteOffset", "MaxAperture", "MaxApertureDenominator", "MaxApertureNumerator", "MeteringMode",
    "MeteringModeText", "PeopleNames", "PhotometricInterpretation", "PhotometricInterpretationText", "ProgramMode",
    "ProgramModeText", "RelatedSoundFile", "Saturation", "SaturationText", "Sharpness", "SharpnessText",
    "ShutterSpeed", "ShutterSpeedDenominator", "ShutterSpeedNumerator", "SubjectDistance",
    "SubjectDistanceDenominator", "SubjectDistanceNumerator", "TagViewAggregate", "TranscodedForSync",
    "WhiteBalance", "WhiteBalanceText"};

// Each numerator stands before its denominator and the reference after both: the
// location text is built in that order.
const char* const kGpsNames[] = {
    "Altitude", "AltitudeDenominator", "AltitudeNumerator", "AltitudeRef", "AreaInformation", "Date", "DestBearing",
    "DestBearingDenominator", "DestBearingNumerator", "DestBearingRef", "DestDistance", "DestDistanceDenominator",
    "DestDistanceNumerator", "DestDistanceRef", "DestLatitude", "DestLatitudeDenominator", "DestLatitudeNumerator",
    "DestLatitudeRef", "DestLongitude", "DestLongitudeDenominator", "DestLongitudeNumerator", "DestLongitudeRef",
    "Differential", "DOP", "DOPDenominator", "DOPNumerator", "ImgDirection", "ImgDirectionDenominator",
    "ImgDirectionNumerator", "ImgDirectionRef", "Latitude", "LatitudeDecimal", "LatitudeNumerator",
    "LatitudeDenominator", "LatitudeRef", "Longitude", "LongitudeDecimal", "LongitudeNumerator",
    "LongitudeDenominator", "LongitudeRef", "MapDatum", "MeasureMode", "ProcessingMethod", "Satellites", "Speed",
    "SpeedDenominator", "SpeedNumerator", "SpeedRef", "Status", "Track", "TrackDenominator", "TrackNumerator",
    "TrackRef", "VersionID"};

// Degrees, minutes and seconds from three numerators and three denominators.
double degreesFrom(const std::vector<std::uint32_t>& numerators, const std::vector<std::uint32_t>& denominators)
{
    // Both vectors need at least three elements; nothing is checked here. Numerators 48, 51, 2952
    // over denominators 1, 1, 100 give 48 + 51/60 + 29.52/3600 = 48.8582.
    return static_cast<double>(numerators[0]) / static_cast<double>(denominators[0]) +
           static_cast<double>(numerators[1]) / static_cast<double>(denominators[1]) * (1.0 / 60.0) +
           static_cast<double>(numerators[2]) / static_cast<double>(denominators[2]) * (1.0 / 3600.0);
}

// "%f" prints six decimals, so 48.8582 comes out as 48.858200 before the trailing zeros are
// stripped.
std::string degreesText(double degrees)
{
    TSString text = formatC("%f", degrees);
    text.stripTrailingZeros();
    return text;
}

} // namespace

// The first call builds the table and later calls return the same vector. The static
// initialisation runs once even when several threads arrive together, and the reference stays
// valid while the program runs.
const std::vector<std::string>& buildPhotoPropertyTable()
{
    static const std::vector<std::string> table = [] {
        std::vector<std::string> names;
        for (const char* name : kPhotoNames) {
            names.push_back(std::string("System.Photo.") + name);
            // The string_view makes this a comparison of characters; == on two plain char pointers
            // would compare addresses.
            if (std::string_view(name) == "MeteringModeText") {
                names.push_back("System.Photo.Orientation");
                names.push_back("System.Photo.OrientationText");
            }
        }
        return names;
    }();
    return table;
}

// Returns a new vector on each call, unlike the table above. The result does not line up with that
// table by position, since the orientation names are left out here.
std::vector<std::string> getPhotoPropertyNames()
{
    std::vector<std::string> names;
    for (const char* name : kPhotoNames)
        names.push_back(std::string("System.Photo.") + name);
    for (const char* name : kGpsNames)
        names.push_back(std::string("System.GPS.") + name);
    return names;
}

MultiImageLoaderSaverMetadata* MultiImageLoaderSaverMetadata::clone() const
{
    // The caller owns the copy. The copy constructor is protected, so code outside the class
    // hierarchy duplicates the object through this method.
    return new MultiImageLoaderSaverMetadata(*this);
}

void MultiImageLoaderSaverMetadata::readFrom(const MetadataQueryReader& reader)
{
    const std::vector<std::string>& table = buildPhotoPropertyTable();
    // Emptying first makes resize create new, empty values, so a property this file lacks cannot
    // keep the value of a picture read earlier.
    clear();
    values.resize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        reader.getMetadataByName(table[i], values[i]);
}

void MultiImageLoaderSaverMetadata::writeTo(MetadataQueryWriter& writer) const
{
    const std::vector<std::string>& table = buildPhotoPropertyTable();
    // The loop indexes values by table position, so any other size would pair names with wrong
    // values or run past the end.
    if (values.empty() || values.size() != table.size())
        return;
    for (std::size_t i = 0; i < table.size(); ++i)
        writer.setMetadataByName(table[i], values[i]);
}

void MultiImageLoaderSaverMetadata::clear()
{
    values.clear();
    // Clearing alone keeps the vector's capacity; this asks for that memory back as well.
    values.shrink_to_fit();
}

void readPhotoProperties(const MetadataQueryReader& reader, MediaInfo& info)
{
    // Every name gets an entry, even when the reader has no value for it, so the list has the same
    // length and order for each file.
    auto* list = new std::vector<PhotoProperty>();
    std::string camera;
    std::string location;
    std::vector<std::uint32_t> numerators;
    for (const std::string& name : getPhotoPropertyNames()) {
        list->push_back(PhotoProperty{PropValue(), name});
        // The reference is taken again on each pass because the next push_back may move the
        // elements.
        PropValue& v = list->back().value;
        reader.getMetadataByName(name, v);
        if (name == "System.Photo.FNumber") {
            info.fFNumber = static_cast<float>(v.asDouble());
        } else if (name == "System.Photo.ExposureTimeNumerator") {
            info.fExposureNumerator = static_cast<int>(v.asUInt32());
        } else if (name == "System.Photo.ExposureTimeDenominator") {
            info.fExposureDenominator = static_cast<int>(v.asUInt32());
        } else if (name == "System.Photo.DateTaken") {
            // The date stays as it was unless the value converts to a local calendar time. The
            // text is padded to sort by time, for example "2024/03/07 09:05:02".
            if (const auto t = v.toLocalCalendarTime())
                info.fDateTaken =
                    formatC("%d/%02d/%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute, t->second);
        } else if (name == "System.Photo.CameraManufacturer") {
            camera += v.toText();
        } else if (name == "System.Photo.CameraModel") {
            // The manufacturer, if there was one, is already in the text. The space is added only
            // then, so a model on its own has no leading blank.
            if (!camera.empty())
                camera += " ";
            camera += v.toText();
        } else if (name == "System.GPS.LatitudeNumerator" ||
                   (name == "System.GPS.LongitudeNumerator" && !location.empty())) {
            // Longitude counts only once a latitude has produced text; a longitude alone leaves
            // the location empty.
            const auto items = v.toUInt32Vector();
            // A missing value or one without exactly three items becomes three zeros, so
            // degreesFrom has three numerators to index when the denominators arrive.
            numerators = items && items->size() == 3 ? *items : std::vector<std::uint32_t>(3, 0);
        } else if (name == "System.GPS.LatitudeDenominator" ||
                   (name == "System.GPS.LongitudeDenominator" && !location.empty())) {
            const auto items = v.toUInt32Vector();
            if (items && items->size() == 3) {
                // The text is non-empty here only when the longitude is being added, so this blank
                // separates the two halves, as in "48.8582 N 2.2945 E".
                if (!location.empty())
                    location += " ";
                location += degreesText(degreesFrom(numerators, *items));
            }
        } else if ((name == "System.GPS.LatitudeRef" || name == "System.GPS.LongitudeRef") && !location.empty()) {
            // The reference letter follows its number. With no number before it, the latitude
            // reference is dropped, so it never stands alone.
            location += ' ';
            location += v.toText();
        }
    }
    // Location and camera are assigned only when something was found; otherwise the record keeps
    // what it held.
    if (!location.empty())
        info.fLocation = location;
    if (!camera.empty())
        info.fCamera = camera;
    info.fPhotoProperties = list;
}

void writePhotoProperties(const MediaInfo& info, MetadataQueryWriter& writer)
{
    if (!info.fPhotoProperties)
        return;
    // Each entry supplies its own name, so entries may be added or removed without breaking the
    // pairing, unlike the positional values above.
    for (const PhotoProperty& p : *info.fPhotoProperties)
        writer.setMetadataByName(p.name, p.value);
}
