/*
 * Tests borders made from a picture: finding the opening in its see-through pixels, the sizes and
 * margins that follow from it, and drawing it over a photo. The custom border at the end wraps
 * such a border around a file chosen by the user. A loader that serves pictures from memory and
 * lists its loads replaces the files in most places, so sharing and caching are judged by counting
 * loads. It has to be installed before a border reads its picture, and the pictures it points to
 * have to stay alive meanwhile.
 */
#include "filters/looks/borderlist.h"
#include "filters/looks/imagemodborderfile.h"
#include "filters/looks/imagemodborderfilecustom.h"

#include "filters/engine/renderregion.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "lookstestsupport.h"
#include "media/multiimageloadersaver.h"
#include "tessavoy_std_core/testsupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using filtertest::sampleAt;
using lookstest::PictureLoader;
using lookstest::ScopedLoader;

// An opaque RGBA picture of varied colours, see-through over [x0, x1] x [y0, y1].
ByteImage framePicture(int width, int height, int x0, int y0, int x1, int y1)
{
    // The bounds of the opening are inclusive. Passing -1 for all four leaves the picture fully
    // opaque, as no pixel lies at -1.
    ByteImage picture(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            // The channels follow different formulas, so that swapped axes or channels show up;
            // the values wrap at 256.
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x + y * 3);
            p[2] = static_cast<uint8_t>(x * y);
            p[3] = x >= x0 && x <= x1 && y >= y0 && y <= y1 ? 0 : 255;
        }
    return picture;
}

// A picture border over one picture, its own thumbnail, with the given insets.
std::unique_ptr<ImageModBorderFile> borderOver(const char* path, int width, int height, const float insets[4])
{
    auto border = std::make_unique<ImageModBorderFile>(GrowString("Test Border"), GrowString("Test Border"));
    // With one picture in both roles, the output's width makes no difference to which path is
    // read.
    border->setImages(BorderImageRef(GrowString(path), width, height), BorderImageRef(GrowString(path), width, height),
                      insets);
    return border;
}

// The built-in border of that id, from the builder's list (which it keeps).
struct BuiltIn
{
    explicit BuiltIn(const char* id)
        : borders(buildBorderFilterList())
    {
        for (ImageMod* b : borders)
            if (b->name == GrowString(id))
                border = dynamic_cast<ImageModBorderFile*>(b);
    }
    ~BuiltIn()
    {
        // border points into this list and ends with it.
        for (ImageMod* b : borders)
            delete b;
    }
    GrowArray<ImageMod*> borders;
    ImageModBorderFile* border = nullptr;
};

std::unique_ptr<ImageMod> copyOf(const ImageMod& filter)
{
    // clone() makes a filter of the same type, and copySettingsFrom then brings over the settings,
    // which here include the picture and its cache.
    std::unique_ptr<ImageMod> copy(filter.clone());
    copy->copySettingsFrom(filter);
    return copy;
}

TEST(ImageModBorderFileTest, UserPictureFindsItsOpening)
{
    const ByteImage frame = framePicture(1000, 700, 100, 50, 899, 649);
    const ByteImage solid = framePicture(30, 20, -1, -1, -1, -1);
    PictureLoader loader;
    loader.pictures["/pictures/frame.png"] = &frame;
    loader.pictures["/pictures/solid.png"] = &solid;
    ScopedLoader use(&loader);

    testing::internal::CaptureStdout();
    bool loaded = false;
    ImageModBorderFile border(GrowString("/pictures/frame.png"), &loaded);
    // The line gives the first and last see-through column and row, the last ones included.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "border LRTB pixels 100 899 50 649\n");
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(border.left, 0.1f);
    // (1000 - 899) / 1000: the last see-through column is counted as well, so the 100 opaque
    // columns on the right read as 101.
    EXPECT_FLOAT_EQ(border.right, 0.101f);
    EXPECT_NEAR(border.top, 0.0714286, 1e-7); // given to seven digits
    // Likewise 51 / 700, although only 50 rows below the opening are opaque.
    EXPECT_NEAR(border.bottom, 0.0728571, 1e-7);
    EXPECT_STREQ(border.full.path.c_str(), "/pictures/frame.png");
    EXPECT_EQ(border.full.width, 1000);
    EXPECT_EQ(border.thumbnail.height, 700);
    EXPECT_FLOAT_EQ(border.aspect, 1000.0f / 700.0f);
    EXPECT_EQ(border.tags[0], kTagBorder);

    // Nothing see-through: no opening, the picture covers the photo.
    testing::internal::CaptureStdout();
    ImageModBorderFile covering(GrowString("/pictures/solid.png"), &loaded);
    // No pixel moved the limits of the search, so the near edges still stand at the last column
    // and row and the far ones at 0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "border LRTB pixels 29 0 19 0\n");
    EXPECT_TRUE(loaded);
    EXPECT_EQ(covering.left + covering.right + covering.top + covering.bottom, 0.0f);

    // loaded is still true from the border before, so the constructor has to clear it itself.
    ImageModBorderFile missing(GrowString("/pictures/none.png"), &loaded);
    EXPECT_FALSE(loaded);
}

TEST(ImageModBorderFileTest, UserPictureFromARealFile)
{
    testsupport::TempFolder temp;
    QImage file(60, 40, QImage::Format_ARGB32);
    file.fill(qRgba(20, 30, 40, 255));
    // An alpha of 251 is not quite opaque to the eye of the scan and still belongs to the opening,
    // which spans columns 5 to 49 and rows 10 to 29.
    for (int y = 10; y < 30; ++y)
        for (int x = 5; x < 50; ++x)
            file.setPixel(x, y, qRgba(0, 0, 0, 251));
    const std::string path = temp.file("frame.png");
    ASSERT_TRUE(file.save(QString::fromStdString(path), "PNG"));
    // The real loader, so that decoding the PNG from disk is part of the test.
    ScopedLoader use(installGlobalImageLoaderSaver());
    testing::internal::CaptureStdout();
    bool loaded = false;
    ImageModBorderFile border(GrowString(path.c_str()), &loaded);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "border LRTB pixels 5 49 10 29\n");
    EXPECT_TRUE(loaded);
}

TEST(ImageModBorderFileTest, AnOutputOfTheOtherOrientationTurnsThePicture)
{
    // In the order left, right, top, bottom, all different, so that a side mixed up by the turn
    // shows in the margins.
    const float insets[4] = {0.1f, 0.2f, 0.05f, 0.15f};
    auto border = borderOver("/p/wide.png", 4000, 2000, insets);
    // A landscape picture turns for a portrait output only; a square output leaves it as it is.
    EXPECT_TRUE(border->turnsFor(0.5f));
    EXPECT_FALSE(border->turnsFor(2.0f));
    EXPECT_FALSE(border->turnsFor(1.0f));
    EXPECT_FLOAT_EQ(border->outputAspect(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(border->outputAspect(3.0f), 2.0f);
    // The opening is 0.7 of the width and 0.8 of the height of a 2:1 picture, which gives 1.75;
    // turned, it is the inverse.
    EXPECT_FLOAT_EQ(border->openingAspect(3.0f), 0.7f * 2.0f / 0.8f);
    EXPECT_FLOAT_EQ(border->openingAspect(0.5f), 0.8f / (0.7f * 2.0f));

    // A 300 x 600 photo needs 375 x 857 to fill the turned opening; the turned picture's
    // proportions take 375 x 750, and the picture's bottom inset becomes the left margin.
    float w = 0;
    float h = 0;
    border->outputSize(300, 600, nullptr, 0.0f, w, h);
    EXPECT_FLOAT_EQ(w, 375.0f);
    EXPECT_EQ(h, 750.0f);
    ByteImage photo = filtertest::filled<ByteImage>(300, 600, 3, 90.0f);
    ByteImage fitted;
    border->fitImageByte(photo, &fitted, w, h, nullptr, 0.0f, true);
    // Margins are cut to whole pixels, not rounded: 56.25 becomes 56 and 18.75 becomes 18. Turning
    // clockwise sends the bottom inset to the left, top to right, left to top and right to bottom.
    EXPECT_EQ(fitted.marginLeft, 56);  // 0.15 x 375
    EXPECT_EQ(fitted.marginRight, 18); // 0.05 x 375
    EXPECT_EQ(fitted.marginTop, 75);   // 0.1 x 750
    EXPECT_EQ(fitted.marginBottom, 150);

    // Laid over a portrait output the picture turns clockwise: output (x, y) shows the
    // picture's column y, row W - 1 - x, so its top-left pixel lands top right.
    const ByteImage picture = framePicture(40, 20, -1, -1, -1, -1);
    PictureLoader loader;
    loader.pictures["/p/small.png"] = &picture;
    ScopedLoader use(&loader);
    auto small = borderOver("/p/small.png", 40, 20, nullptr);
    // Exactly the size of the turned picture, so nothing is scaled and each pixel can be compared.
    // The picture is opaque, so the blank output does not show through.
    ByteImage output(20, 40, 3);
    small->processByte(output, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(output.row(y)[x * 3 + k], picture.row(19 - x)[y * 4 + k]) << x << ", " << y;
    EXPECT_EQ(sampleAt(output, 19, 0), sampleAt(picture, 0, 0));
}

TEST(ImageModBorderFileTest, PhotosLargerThanThePictureTakeItsNominalSize)
{
    const BuiltIn builtIn("Print-W");
    ImageModBorderFile* print = builtIn.border;
    ASSERT_NE(print, nullptr);
    float w = 0;
    float h = 0;
    // Either side of this photo exceeds the nominal 2000 x 2000, so the output stops there.
    print->outputSize(5000, 4000, nullptr, 0.0f, w, h);
    EXPECT_EQ(w, 2000.0f);
    EXPECT_EQ(h, 2000.0f);
    // A smaller one keeps the framed size: 800 high needs 800 / (1 - 0.1345) to show whole.
    print->outputSize(1000, 800, nullptr, 0.0f, w, h);
    const float nh = 1.0f / (1.0f - (0.062f + 0.0725f)) * 800.0f;
    EXPECT_EQ(h, nh);
    // 800 / 0.8655 is about 924.3: the height keeps its fraction, while the width of this square
    // border is rounded to 924.
    EXPECT_EQ(w, static_cast<float>(static_cast<int>(nh + 0.5f)));
}

TEST(ImageModBorderFileTest, ThumbnailServesOutputsUpToItsWidth)
{
    const ByteImage picture = framePicture(64, 64, 0, 8, 63, 55);
    PictureLoader loader;
    // The same picture under both names: only the path that gets loaded matters here.
    loader.pictures[":/img/tl_print_w_small.png"] = &picture;
    loader.pictures[":/img/tl_print_w_large.png"] = &picture;
    ScopedLoader use(&loader);
    const BuiltIn builtIn("Print-W");
    ImageModBorderFile* print = builtIn.border;
    ASSERT_NE(print, nullptr);
    // Right at the thumbnail's width, which it still serves; one pixel more needs the large
    // picture.
    ByteImage at640(640, 640, 3);
    print->processByte(at640, nullptr);
    ASSERT_EQ(loader.loads.size(), 1u);
    EXPECT_EQ(loader.loads[0], ":/img/tl_print_w_small.png");
    ByteImage at641(641, 641, 3);
    print->processByte(at641, nullptr);
    ASSERT_EQ(loader.loads.size(), 2u);
    EXPECT_EQ(loader.loads[1], ":/img/tl_print_w_large.png");
}

TEST(ImageModBorderFileTest, ClonesShareTheScaledPicture)
{
    const ByteImage picture = framePicture(50, 40, 5, 5, 44, 34);
    PictureLoader loader;
    loader.pictures["/p/frame.png"] = &picture;
    ScopedLoader use(&loader);
    auto border = borderOver("/p/frame.png", 50, 40, nullptr);
    const std::unique_ptr<ImageMod> first = copyOf(*border);
    // A copy of a copy, to show that the cache is handed on and not just lent by the first border.
    const std::unique_ptr<ImageMod> second = copyOf(*first);
    FloatImage a = filtertest::filled<FloatImage>(100, 80, 3, 10.0f);
    FloatImage b = a;
    first->processFloat(a, nullptr);
    second->processFloat(b, nullptr);
    // One load for two renders: the second clone found the picture that the first had read.
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 1);
    EXPECT_TRUE(filtertest::identical(a, b));
    // The output is twice the picture's size, yet its corner still has the corner's colour.
    EXPECT_EQ(sampleAt(a, 0, 0, 1), sampleAt(picture, 0, 0, 1));
    // Inside the opening, which spans about 10 to 89 by 10 to 69 at this size, so the photo is
    // untouched.
    EXPECT_EQ(sampleAt(a, 50, 40), 10.0f);

    // Another size scales again from the picture already read.
    FloatImage c = filtertest::filled<FloatImage>(50, 40, 3, 10.0f);
    border->processFloat(c, nullptr);
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 1);
    EXPECT_EQ(sampleAt(c, 1, 0, 2), sampleAt(picture, 1, 0, 2));

    // New pictures start a cache of their own; the clones keep theirs.
    border->setImages(BorderImageRef(GrowString("/p/frame.png"), 50, 40),
                      BorderImageRef(GrowString("/p/frame.png"), 50, 40), nullptr);
    border->processFloat(c, nullptr);
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 2);
    // Renders with the cache from before setImages, so the count does not rise.
    first->processFloat(a, nullptr);
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 2);
}

TEST(ImageModBorderFileTest, AlphaCoversThePhotoWithoutMakingItTranslucent)
{
    // Picture alphas 0, 128, 255, 64 over photo pixels of alphas 255, 255, 0, 100.
    ByteImage picture(4, 1, 4);
    const uint8_t samples[16] = {9, 9, 9, 0, 200, 100, 0, 128, 30, 60, 90, 255, 250, 10, 128, 64};
    std::copy(samples, samples + 16, picture.buffer);
    PictureLoader loader;
    loader.pictures["/p/soft.png"] = &picture;
    ScopedLoader use(&loader);
    auto border = borderOver("/p/soft.png", 4, 1, nullptr);
    const float photo[16] = {0, 100, 200, 255, 0, 100, 200, 255, 40, 50, 60, 0, 100, 150, 200, 100};

    // The same photo in both forms, because floats keep their fractions and bytes lose them.
    FloatImage floats(4, 1, 4);
    ByteImage bytes(4, 1, 4);
    std::copy(photo, photo + 16, floats.buffer);
    std::copy(photo, photo + 16, bytes.buffer);
    border->processFloat(floats, nullptr);
    border->processByte(bytes, nullptr);
    for (int i = 0; i < 4; ++i) {
        // Divided in double and then narrowed, so that the exact comparison below sees the same
        // rounding as the render.
        const float a = static_cast<float>(samples[i * 4 + 3] / 255.0);
        for (int k = 0; k < 4; ++k) {
            // In the alpha channel the picture blends in full opacity and not its own alpha, so
            // covering a pixel can only make it more opaque.
            const float over = k < 3 ? samples[i * 4 + k] : 255.0f;
            const float x = photo[i * 4 + k];
            EXPECT_EQ(floats.buffer[i * 4 + k], over * a + x * (1.0f - a)) << i << ", " << k;
            // Bytes are truncated: the last pixel's alpha is 64 + 100 x 0.749 = 138.9, kept by the
            // floats and cut to 138 here.
            EXPECT_EQ(bytes.buffer[i * 4 + k], static_cast<int>(double(over) * a + double(x) * (1.0 - a)))
                << i << ", " << k;
        }
    }
    EXPECT_EQ(floats.buffer[3], 255.0f);  // an opaque photo stays opaque under soft edges
    EXPECT_EQ(bytes.buffer[7], 255);
    EXPECT_EQ(floats.buffer[11], 255.0f); // an opaque frame over a transparent pixel
    EXPECT_EQ(floats.buffer[0], 0.0f);    // alpha 0 keeps the photo exactly

    // An RGB photo blends its three channels; a grey one its one with the picture's red.
    FloatImage grey(4, 1, 1);
    std::fill(grey.buffer, grey.buffer + 4, 100.0f);
    border->processFloat(grey, nullptr);
    // The third pixel is opaque and its red is 30, so nothing of the grey 100 remains.
    EXPECT_EQ(grey.buffer[2], 30.0f);
}

TEST(ImageModBorderFileTest, ARegionLaysThePartOfTheFullPicture)
{
    const ByteImage picture = framePicture(90, 60, 10, 8, 79, 51);
    PictureLoader loader;
    loader.pictures["/p/frame.png"] = &picture;
    ScopedLoader use(&loader);
    auto border = borderOver("/p/frame.png", 90, 60, nullptr);
    const ByteImage source = filtertest::picture<ByteImage>(3, 90, 60);
    // The border laid over the whole photo in one go, against which the parts are compared.
    ByteImage full = source;
    border->processByte(full, nullptr);
    struct Part
    {
        int x, y, w, h;
    };
    // One part at the top left corner, one from inside the opening down to the bottom edge, and a
    // narrow strip along the right edge.
    for (const Part p : {Part{0, 0, 20, 20}, Part{30, 25, 50, 35}, Part{85, 2, 5, 50}}) {
        ByteImage part(p.w, p.h, 3);
        for (int y = 0; y < p.h; ++y)
            std::copy(source.row(p.y + y) + p.x * 3, source.row(p.y + y) + (p.x + p.w) * 3, part.row(y));
        // Tells the border where the part lies in the full output. Without it the picture would be
        // scaled down to the part's own size.
        RenderRegion region;
        region.fullWidth = 90;
        region.fullHeight = 60;
        region.offsetX = p.x;
        region.offsetY = p.y;
        FilterRenderContext ctx;
        ctx.region = &region;
        border->processByte(part, &ctx);
        for (int y = 0; y < p.h; ++y)
            ASSERT_TRUE(std::equal(part.row(y), part.row(y) + p.w * 3, full.row(p.y + y) + p.x * 3)) << p.x << ", " << y;
    }
    // The full render and the three parts share one reading of the picture.
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 1);
}

TEST(ImageModBorderFileTest, APictureThatDoesNotLoadDrawsNothing)
{
    PictureLoader loader;
    ScopedLoader use(&loader);
    auto border = borderOver("/p/gone.png", 50, 40, nullptr);
    const FloatImage photo = filtertest::picture<FloatImage>(3, 50, 40);
    FloatImage image = photo;
    border->processFloat(image, nullptr);
    // The second call shows that a failed load is not remembered.
    border->processFloat(image, nullptr);
    EXPECT_TRUE(filtertest::identical(image, photo));
    EXPECT_EQ(loader.loadsOf("/p/gone.png"), 2); // tried again each time
}

TEST(ImageModBorderFileCustomTest, WithoutAFileThePhotoStaysUnframed)
{
    PictureLoader loader;
    ScopedLoader use(&loader);
    ImageModBorderFileCustom border;
    EXPECT_STREQ(border.name.c_str(), "Custom File Border");
    EXPECT_STREQ(border.title().c_str(), "Image Border");
    ASSERT_NE(border.variables[0]->fileData(), nullptr);
    EXPECT_EQ(border.variables[0]->fileData()->fileTypes.count, 3);
    float w = 0;
    float h = 0;
    // No crop record: nothing to print of it but zeros.
    testing::internal::CaptureStdout();
    border.outputSize(300, 200, nullptr, 0.0f, w, h);
    const float crop[4] = {0.1f, 0.2f, 0.0f, 0.0f};
    float cw = 0;
    float ch = 0;
    border.outputSize(300, 200, crop, 0.0f, cw, ch);
    EXPECT_EQ(border.outputAspect(1.5f), 1.5f);
    // Only the first two of the four crop values are printed, and only outputSize and outputAspect
    // print at all.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "it's wanting these dims 0.000000 0.000000\n"
              "it's wanting these dims 0.100000 0.200000\n"
              "and aspect 1.500000\n");
    EXPECT_EQ(w, 300.0f);
    EXPECT_EQ(h, 200.0f);
    // With no picture the size follows the crop alone: 300 x (1 - 0.3) = 210.
    EXPECT_FLOAT_EQ(cw, 300.0f * 0.7f);
    EXPECT_EQ(border.openingAspect(0.5f), 0.5f);
    // Fitted as the base fits: the photo's own aspect, no frame, nothing printed.
    const FloatImage source = filtertest::picture<FloatImage>(3, 300, 200);
    FloatImage fitted;
    // An old margin that the fitting has to clear, as there is no frame.
    fitted.marginTop = 9;
    testing::internal::CaptureStdout();
    border.fitImageFloat(source, &fitted, 100, 100, nullptr, 0.0f, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fitted.width, 100);
    EXPECT_EQ(fitted.height, 67);
    EXPECT_EQ(fitted.marginTop, 0);
    const FloatImage photo = filtertest::picture<FloatImage>(3, 30, 20);
    FloatImage image = photo;
    border.processFloat(image, nullptr);
    EXPECT_TRUE(filtertest::identical(image, photo));
    EXPECT_TRUE(loader.loads.empty()); // an empty path loads nothing

    // A file that does not load is tried again by every call.
    border.variables[0]->setFile(GrowString("/p/gone.png"));
    // Setting the file only stores its path; this call makes the border read it. That is the first
    // load counted below, and outputSize makes the second.
    border.variableChanged(0);
    testing::internal::CaptureStdout();
    border.outputSize(300, 200, nullptr, 0.0f, w, h);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(loader.loadsOf("/p/gone.png"), 2);
    // A failed load leaves no picture border behind, so the photo stays unframed.
    EXPECT_EQ(border.inner, nullptr);
}

TEST(ImageModBorderFileCustomTest, FileBorderIsTheUsersPicture)
{
    const ByteImage frame = framePicture(100, 50, 10, 5, 89, 44);
    const ByteImage other = framePicture(40, 40, 4, 4, 35, 35);
    PictureLoader loader;
    loader.pictures["/p/frame.png"] = &frame;
    loader.pictures["/p/other.png"] = &other;
    ScopedLoader use(&loader);
    ImageModBorderFileCustom border;
    border.variables[0]->setFile(GrowString("/p/frame.png"));
    testing::internal::CaptureStdout();
    // The file is scanned here and not at the first render, as the captured line shows.
    border.variableChanged(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "border LRTB pixels 10 89 5 44\n");
    ASSERT_NE(border.inner, nullptr);
    float w = 0;
    float h = 0;
    float iw = 0;
    float ih = 0;
    border.outputSize(160, 80, nullptr, 0.0f, w, h);
    border.inner->outputSize(160, 80, nullptr, 0.0f, iw, ih);
    // With a file loaded, the sizes and aspects are those of the picture border inside.
    EXPECT_EQ(w, iw);
    EXPECT_EQ(h, ih);
    EXPECT_EQ(border.outputAspect(0.5f), border.inner->outputAspect(0.5f));

    // A render clone holds a copy of the picture border sharing its picture.
    const std::unique_ptr<ImageMod> copy = copyOf(border);
    auto* custom = dynamic_cast<ImageModBorderFileCustom*>(copy.get());
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(custom->inner, nullptr);
    EXPECT_EQ(custom->inner->cache, border.inner->cache);
    ByteImage image(100, 50, 3);
    custom->processByte(image, nullptr);
    EXPECT_EQ(sampleAt(image, 0, 0, 1), sampleAt(frame, 0, 0, 1));
    // The scan does not fill the cache, so the first render reads the file once more.
    EXPECT_EQ(loader.loadsOf("/p/frame.png"), 2); // the scan, then the render

    // Copying the settings of another file brings its picture along.
    ImageModBorderFileCustom second;
    second.variables[0]->setFile(GrowString("/p/other.png"));
    testing::internal::CaptureStdout();
    second.variableChanged(0);
    testing::internal::GetCapturedStdout();
    // The copy already holds a border for frame.png, which has to be replaced and not kept.
    copy->copySettingsFrom(second);
    ASSERT_NE(custom->inner, nullptr);
    EXPECT_EQ(custom->inner->cache, second.inner->cache);
    // The new picture is square, so the aspect is 1 whatever output is asked for; the 2:1 picture
    // would have answered 2.
    EXPECT_FLOAT_EQ(custom->outputAspect(2.0f), 1.0f);
}

} // namespace
