// The default presets compiled into the program, rendered on two photo-like scenes at
// a small size: every document reads cleanly and visibly changes both photos, no two
// of a section look alike, none but frames and looks named for it clips a photo, and
// the black-and-white sections give grey; the sections of film stocks, old pictures
// and frames are built on the film looks and borders.

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/outputrender.h"
#include "filters/looks/imagemodborder.h"
#include "filters/looks/imagemodstyle.h"
#include "filters/utility/filterfiles.h"
#include "media/multiimageloadersaver.h"
#include "utilities/filterarchive.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "platform/parallel.h"
#include "platform/random.h"

#include "tessavoy_std_core/scenefixtures.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoWidth = 480, kPhotoHeight = 360;

struct Rendered
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // RGB
};

// Grain draws from the calling thread's sequence: each render starts it afresh, so that
// a preset renders the same on whichever thread, and presets that differ only in how
// much grain they add are compared on the same grain.
Rendered render(const FloatImage& photo, const GrowArray<ImageMod*>& filters)
{
    seedRandom(1);
    IntImage out;
    renderToOutputImage(photo, out, 0, 0, filtersInWritingOrder(filters), false, nullptr);
    Rendered r;
    r.width = out.width;
    r.height = out.height;
    r.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const auto* bytes = static_cast<const unsigned char*>(out.data);
    for (std::size_t i = 0; i < r.pixels.size() / 3; ++i)
        for (int c = 0; c < 3; ++c)
            r.pixels[i * 3 + c] = bytes[i * out.channels + std::min(c, out.channels - 1)];
    return r;
}

// Mean absolute difference of the samples in levels; a picture of another size
// differs by more than any level.
double difference(const Rendered& a, const Rendered& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
}

// The share of pixels at 0 or at 255 in all channels.
double clippedShare(const Rendered& r)
{
    std::size_t clipped = 0;
    for (std::size_t i = 0; i < r.pixels.size(); i += 3) {
        const int red = r.pixels[i], green = r.pixels[i + 1], blue = r.pixels[i + 2];
        clipped += (red == green && green == blue && (red == 0 || red == 255));
    }
    return r.pixels.empty() ? 0 : 3.0 * static_cast<double>(clipped) / static_cast<double>(r.pixels.size());
}

bool isGrey(const Rendered& r)
{
    for (std::size_t i = 0; i < r.pixels.size(); i += 3) {
        const int red = r.pixels[i], green = r.pixels[i + 1], blue = r.pixels[i + 2];
        if (std::abs(red - green) > 1 || std::abs(green - blue) > 1 || std::abs(red - blue) > 1)
            return false;
    }
    return true;
}

const char* const kSections[] = {"Color Essentials", "Portrait", "Film Tone", "Landscape", "Color Correction",
    "Classic Photography", "Filtered B+W", "Toolkits", "Monocolor", "B+W Essentials", "Film Techniques",
    "Film Stock Motion", "B+W Films", "Vintage", "Mattes", "Summer Flares", "Pop Art", "Architecture",
    "Film Stock Still", "Film Grain"};

// How many presets of a section hold a film look or a border.
enum Share
{
    kNone,
    kSome,
    kEvery,
};

struct SectionKind
{
    const char* section;
    Share looks;
    Share borders;
};

const SectionKind kBuiltOnLooksOrBorders[] = {
    {"Film Stock Still", kEvery, kNone},
    {"Film Stock Motion", kEvery, kNone},
    {"B+W Films", kSome, kNone},
    {"Vintage", kEvery, kSome},
    {"Mattes", kSome, kNone},
    {"Film Techniques", kSome, kNone},
    {"Toolkits", kNone, kSome},
    {"Classic Photography", kNone, kSome},
};

template <typename Kind>
bool holds(const GrowArray<ImageMod*>& filters)
{
    return std::any_of(filters.begin(), filters.end(), [](const ImageMod* f) { return dynamic_cast<const Kind*>(f); });
}

bool shareHolds(Share share, int holding, int presets)
{
    return share == kNone || (share == kSome ? holding > 0 : holding == presets);
}

// Looks whose point is to clip: frames, and looks named so.
bool mayClip(const std::string& name, bool withBorder)
{
    return withBorder || name.find("High Contrast") != std::string::npos;
}

constexpr int kPhotos = 2;

// One preset as read, rendered on each photo and measured there.
struct PresetRender
{
    std::string name;
    int status = -1;
    int filters = 0;
    bool withLook = false, withBorder = false;
    Rendered onPhoto[kPhotos];
    double changed[kPhotos] = {}; // from the plain photo
    double clipped[kPhotos] = {};
    bool grey[kPhotos] = {};
    std::vector<double> fromEarlier[kPhotos]; // from each preset before it in the section
};

TEST(DefaultPresetLooks, EveryPresetReadsAndChangesTheLookDistinctly)
{
    testsupport::TempFolder temp;
    const std::string presets = temp.file("Presets/");
    ASSERT_TRUE(installFilterBundle(kDefaultPresetsResource, GrowString(presets.c_str())));
    installGlobalImageLoaderSaver(); // the picture borders' pictures load as in the program
    FilterRegistry registry;
    fillFilterRegistry(registry);
    const FloatImage photos[kPhotos] = {scenefixtures::sceneDaylightPortrait(kPhotoWidth, kPhotoHeight),
        scenefixtures::sceneEveningStreet(kPhotoWidth, kPhotoHeight)};
    std::vector<Rendered> plain;
    for (const FloatImage& photo : photos) {
        plain.push_back(render(photo, GrowArray<ImageMod*>()));
        ASSERT_EQ(clippedShare(plain.back()), 0.0);
    }
    ASSERT_GT(difference(plain[0], plain[1]), 20.0);

    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(presets))
        if (entry.is_directory())
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected(std::begin(kSections), std::end(kSections));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(fs::is_regular_file(presets + "Custom Example.tlf"));

    for (const char* section : kSections) {
        const bool blackAndWhite = std::strstr(section, "B+W") != nullptr;
        std::vector<PresetRender> looks;
        for (const auto& entry : fs::directory_iterator(presets + section)) {
            looks.emplace_back();
            looks.back().name = entry.path().filename().string();
        }
        std::sort(looks.begin(), looks.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        // The presets of a section side by side.
        parallelFor(0, static_cast<int>(looks.size()), [&](int i) {
            PresetRender& look = looks[static_cast<std::size_t>(i)];
            const std::string path = presets + section + "/" + look.name;
            GrowArray<ImageMod*> filters =
                readFilterFile(GrowString(path.c_str()), registry.prototypes(), &look.status);
            look.filters = filters.count;
            look.withLook = holds<ImageModStyle>(filters);
            look.withBorder = holds<ImageModBorder>(filters);
            for (int p = 0; p < kPhotos; ++p)
                look.onPhoto[p] = render(photos[p], filters);
            for (ImageMod* f : filters)
                delete f;
        });
        parallelFor(0, static_cast<int>(looks.size()), [&](int i) {
            PresetRender& look = looks[static_cast<std::size_t>(i)];
            for (int p = 0; p < kPhotos; ++p) {
                look.changed[p] = difference(look.onPhoto[p], plain[p]);
                look.clipped[p] = clippedShare(look.onPhoto[p]);
                look.grey[p] = isGrey(look.onPhoto[p]);
                for (int j = 0; j < i; ++j)
                    look.fromEarlier[p].push_back(difference(look.onPhoto[p], looks[j].onPhoto[p]));
            }
        });

        int withLook = 0, withBorder = 0;
        for (std::size_t i = 0; i < looks.size(); ++i) {
            const PresetRender& look = looks[i];
            SCOPED_TRACE(std::string(section) + "/" + look.name);
            EXPECT_TRUE(isFilterDocumentPath(GrowString(look.name.c_str())));
            EXPECT_EQ(look.status, kDocumentRead);
            EXPECT_GT(look.filters, 0);
            withLook += look.withLook;
            withBorder += look.withBorder;
            for (int p = 0; p < kPhotos; ++p) {
                SCOPED_TRACE("photo " + std::to_string(p));
                EXPECT_GT(look.changed[p], 2.0) << "barely changes the photo";
                if (!mayClip(look.name, look.withBorder)) {
                    EXPECT_LE(look.clipped[p], 0.25) << "clips the photo";
                }
                if (blackAndWhite) {
                    EXPECT_TRUE(look.grey[p]) << "not grey";
                }
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_GT(look.fromEarlier[p][j], 1.0) << "looks like " << looks[j].name;
            }
        }
        EXPECT_GE(looks.size(), 12u) << section;
        EXPECT_LE(looks.size(), 20u) << section;
        for (const SectionKind& kind : kBuiltOnLooksOrBorders)
            if (std::strcmp(kind.section, section) == 0) {
                const int count = static_cast<int>(looks.size());
                EXPECT_TRUE(shareHolds(kind.looks, withLook, count)) << section << ": " << withLook << " with a look";
                EXPECT_TRUE(shareHolds(kind.borders, withBorder, count))
                    << section << ": " << withBorder << " with a border";
            }
    }
}

} // namespace
