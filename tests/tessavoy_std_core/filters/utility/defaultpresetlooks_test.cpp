// The default presets compiled into the program: every document reads cleanly and
// changes a photo, no two of a section look alike, and the black-and-white sections
// give grey; the sections of film stocks, old pictures and frames are built on the
// film looks and borders.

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

// Smooth gradients of every hue with some detail, as a photo has.
FloatImage testPhoto()
{
    const int w = 96, h = 64;
    FloatImage photo(w, h, 3);
    for (int y = 0; y < h; ++y) {
        float* row = photo.row(y);
        for (int x = 0; x < w; ++x, row += 3) {
            const float detail = 12.0f * std::sin(x * 0.9f) * std::cos(y * 0.7f);
            row[0] = std::clamp(255.0f * x / (w - 1) + detail, 0.0f, 255.0f);
            row[1] = std::clamp(255.0f * y / (h - 1) - detail, 0.0f, 255.0f);
            row[2] = std::clamp(128.0f + 110.0f * std::sin((x + y) * 0.08f), 0.0f, 255.0f);
        }
    }
    return photo;
}

struct Rendered
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // RGB

    bool operator==(const Rendered& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

Rendered render(const FloatImage& photo, const GrowArray<ImageMod*>& filters)
{
    IntImage out;
    renderToOutputImage(photo, out, 0, 0, filtersInWritingOrder(filters), false, nullptr);
    Rendered r;
    r.width = out.width;
    r.height = out.height;
    const auto* bytes = static_cast<const unsigned char*>(out.data);
    for (int i = 0; i < out.width * out.height; ++i)
        for (int c = 0; c < 3; ++c)
            r.pixels.push_back(bytes[i * out.channels + std::min(c, out.channels - 1)]);
    return r;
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

TEST(DefaultPresetLooks, EveryPresetReadsAndChangesTheLookDistinctly)
{
    testsupport::TempFolder temp;
    const std::string presets = temp.file("Presets/");
    ASSERT_TRUE(installFilterBundle(kDefaultPresetsResource, GrowString(presets.c_str())));
    installGlobalImageLoaderSaver(); // the picture borders' pictures load as in the program
    FilterRegistry registry;
    fillFilterRegistry(registry);
    const FloatImage photo = testPhoto();
    const Rendered plain = render(photo, GrowArray<ImageMod*>());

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
        std::map<std::string, Rendered> looks;
        int withLook = 0, withBorder = 0;
        for (const auto& entry : fs::directory_iterator(presets + section)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(std::string(section) + "/" + name);
            EXPECT_TRUE(isFilterDocumentPath(GrowString(name.c_str())));
            int status = -1;
            GrowArray<ImageMod*> filters = readFilterFile(entry.path().c_str(), registry.prototypes(), &status);
            EXPECT_EQ(status, kDocumentRead);
            EXPECT_GT(filters.count, 0);
            const Rendered look = render(photo, filters);
            withLook += holds<ImageModStyle>(filters);
            withBorder += holds<ImageModBorder>(filters);
            for (ImageMod* f : filters)
                delete f;
            EXPECT_FALSE(look == plain) << "leaves the photo as it was";
            if (blackAndWhite) {
                EXPECT_TRUE(isGrey(look)) << "not grey";
            }
            for (const auto& [other, otherLook] : looks)
                EXPECT_FALSE(look == otherLook) << "looks like " << other;
            looks[name] = look;
        }
        EXPECT_GE(looks.size(), 5u) << section;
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
