/*
 * Holds the table of built-in border pictures against the PNG files embedded under :/img/ and
 * against the filters built from it. The first test loads each picture and its thumbnail the way a
 * user's own file is loaded, then compares the size and opening found in the pixels with the
 * table. The second checks the order, names, flags and paths of the list from
 * buildBorderFilterList, whose filters belong to the caller and are deleted at the end.
 */
#include "filters/looks/borderlist.h"
#include "filters/looks/borderpictures.h"
#include "filters/looks/imagemodborderfile.h"
#include "filters/looks/imagemodborderfilecustom.h"
#include "filters/looks/imagemodborderfillout.h"
#include "filters/looks/imagemodborderplain.h"

#include "lookstestsupport.h"
#include "media/multiimageloadersaver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using lookstest::ScopedLoader;

// Each embedded picture, read back as a user's border, has the table's size and opening.
TEST(BorderPicturesTest, EachPictureHasItsSizeAndOpening)
{
    // The embedded paths need the real loader, so it is in place before the first border reads its
    // picture.
    ScopedLoader use(installGlobalImageLoaderSaver());
    for (const BorderPictureSpec& spec : kBorderPictures) {
        struct Twin
        {
            const char* name;
            int width, height;
        };
        // The insets are fractions of the size, so one set has to fit the full picture and its
        // smaller thumbnail alike.
        for (const Twin twin : {Twin{spec.picture, spec.fullPixelWidth(), spec.fullPixelHeight()},
                                Twin{spec.thumbnail, spec.thumbnailWidth, spec.thumbnailHeight}}) {
            const std::string path = std::string(":/img/") + twin.name + ".png";
            SCOPED_TRACE(path);
            bool loaded = false;
            // The constructor prints the opening it finds; capturing that keeps it out of the test
            // log.
            testing::internal::CaptureStdout();
            ImageModBorderFile border(GrowString(path.c_str()), &loaded);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(loaded);
            EXPECT_EQ(border.full.width, twin.width);
            EXPECT_EQ(border.full.height, twin.height);
            // Within one pixel of the table's insets at this size (the far insets read
            // back count the last see-through pixel itself; single precision on top).
            const double pixel = 1.0 + 1e-4;
            // Multiplying by the width turns the fractions into pixels, so that the tolerance
            // means one pixel at either size.
            EXPECT_NEAR(border.left * twin.width, spec.left * twin.width, pixel);
            EXPECT_NEAR(border.right * twin.width, spec.right * twin.width, pixel);
            EXPECT_NEAR(border.top * twin.height, spec.top * twin.height, pixel);
            EXPECT_NEAR(border.bottom * twin.height, spec.bottom * twin.height, pixel);

            // Opaque outside the opening, see-through in its middle.
            const ByteImage picture(path.c_str(), &loaded, 4);
            // The 1e-3 absorbs rounding: an inset of 64 pixels that comes out as 64.000001 would
            // otherwise be rounded up to 65 and shift the opening by one.
            const int x0 = static_cast<int>(std::ceil(spec.left * twin.width - 1e-3));
            const int x1 = twin.width - static_cast<int>(spec.right * twin.width + 1e-3);
            const int y0 = static_cast<int>(std::ceil(spec.top * twin.height - 1e-3));
            const int y1 = twin.height - static_cast<int>(spec.bottom * twin.height + 1e-3);
            // Counted over the whole picture and checked once, so that a wrong inset gives one
            // failure and not thousands. An alpha below 252 counts as see-through.
            int seeThroughOutside = 0;
            for (int y = 0; y < twin.height; ++y)
                for (int x = 0; x < twin.width; ++x)
                    if ((x < x0 || x >= x1 || y < y0 || y >= y1) && picture.row(y)[x * 4 + 3] < 252)
                        ++seeThroughOutside;
            EXPECT_EQ(seeThroughOutside, 0);
            EXPECT_EQ(picture.row((y0 + y1) / 2)[(x0 + x1) / 2 * 4 + 3], 0);
        }
    }
}

// The eighteen borders in the builder's order, the panel's three marked.
TEST(BorderPicturesTest, BorderListInTheBuildersOrder)
{
    const GrowArray<ImageMod*> borders = buildBorderFilterList();
    ASSERT_EQ(borders.count, 4 + kBorderPictureCount);
    EXPECT_NE(dynamic_cast<ImageModBorderPlain*>(borders[0]), nullptr);
    EXPECT_STREQ(borders[0]->name.c_str(), "Custom Straight");
    EXPECT_STREQ(borders[1]->name.c_str(), "Custom Rounded");
    EXPECT_NE(dynamic_cast<ImageModBorderFillout*>(borders[2]), nullptr);
    EXPECT_NE(dynamic_cast<ImageModBorderFileCustom*>(borders[3]), nullptr);
    for (int i = 0; i < borders.count; ++i) {
        // Only entries 1 to 3 carry the flag; the plain border at 0 and the pictures from 4 on do
        // not.
        EXPECT_EQ(borders[i]->fromCatalogue, i >= 1 && i <= 3) << i;
        EXPECT_EQ(borders[i]->kind(), kKindBorder);
        // The last variable of each border is its colour, and its green sample is enough to tell
        // the light default of the first three from the dark one of the rest.
        EXPECT_EQ(borders[i]->colorAt(borders[i]->variables.count - 1).g, i < 3 ? 255.0f : 0.0f) << i;
    }
    for (int i = 0; i < kBorderPictureCount; ++i) {
        const BorderPictureSpec& spec = kBorderPictures[i];
        auto* border = dynamic_cast<ImageModBorderFile*>(borders[4 + i]);
        ASSERT_NE(border, nullptr) << i;
        EXPECT_STREQ(border->name.c_str(), spec.id);
        EXPECT_STREQ(border->title().c_str(), spec.id);
        EXPECT_EQ(border->description.length(), 0);
        EXPECT_EQ(std::string(border->full.path.c_str()), std::string(":/img/") + spec.picture + ".png");
        EXPECT_EQ(std::string(border->thumbnail.path.c_str()), std::string(":/img/") + spec.thumbnail + ".png");
        // This is the table's nominal width, not the pixel width of the file, which the test above
        // compares.
        EXPECT_EQ(border->full.width, spec.width);
        EXPECT_EQ(border->thumbnail.height, spec.thumbnailHeight);
        // These come from the table and are not measured in the picture, so they have to match
        // exactly.
        EXPECT_EQ(border->left, spec.left);
        EXPECT_EQ(border->bottom, spec.bottom);
        EXPECT_EQ(border->aspect, static_cast<float>(spec.width) / static_cast<float>(spec.height));
    }
    // Fixed names at both ends catch a reordered table, which the loop above would follow without
    // failing.
    EXPECT_STREQ(borders[4]->name.c_str(), "47mm Square");
    EXPECT_STREQ(borders[17]->name.c_str(), "Paper");
    for (ImageMod* b : borders)
        delete b;
}

} // namespace
