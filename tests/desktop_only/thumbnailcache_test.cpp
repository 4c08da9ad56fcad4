/*
 * Runs a ThumbnailCache on real files in temporary folders and checks its thumbnails, its cache
 * files and the source sizes it reports. Helpers write pictures, clips and raw files into a
 * browsing folder; a rescan turns that folder into entries, a worker makes the cache files, and
 * the tests read them back through Qt or through the cache. Some tests skip the scan and call
 * makeThumbnail directly. The threading tests hold the cache's own locks to stop a worker at a
 * known point, so their order of locking, starting, waiting and unlocking must stay as it is.
 */
#include "thumbnailcache.h"

#include "filters/utility/tscolormanager.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "media/tsmedialoader.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/platform/rawheiffixtures.h"
#include "tessavoy_std_core/testsupport.h"

#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::TempFolder;

// A still whose left half is red and right half blue, written through the codecs.
void writePicture(const std::string& path, int width, int height)
{
    IntImage image(width, height, IntImage::RGB, IntImage::Depth8);
    std::uint8_t* p = image.data8();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            // Integer division: with an odd width the middle column is blue.
            const bool left = x < width / 2;
            p[0] = left ? 230 : 20;
            p[1] = 20;
            p[2] = left ? 20 : 230;
        }
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on and reports its own failures after this one.
    ASSERT_TRUE(saveIntImageFile(path, image, 95, nullptr)) << path;
}

void writeClip(const std::string& path, int firstFrame = 0, std::vector<std::uint8_t> icc = {})
{
    TestClipSettings clip;
    clip.path = path;
    clip.frames = 3;
    clip.firstFrame = firstFrame;
    clip.iccProfile = std::move(icc);
    const std::string extension = fs::path(path).extension().string();
    // The two MPEG names get an explicit muxer and codec; other extensions keep the defaults of
    // TestClipSettings.
    if (extension == ".mpg" || extension == ".mpeg") {
        clip.muxer = "mpeg";
        clip.videoCodec = "mpeg1video";
    }
    ASSERT_TRUE(writeTestClip(clip)) << path;
}

// What is in the file, read back by Qt rather than by the program's loader.
struct ReadBack
{
    explicit ReadBack(const std::string& path)
    {
        QImageReader reader(QString::fromStdString(path));
        format = reader.format().toStdString();
        // On a file Qt cannot read this is a null image of size 0 x 0, so the size checks of the
        // callers fail for a missing cache file too.
        image = reader.read();
    }
    std::string format;
    QImage image;
};

// A cache over its own browsing and cache folders.
struct CacheFixture
{
    CacheFixture()
        : cache(TSString(folder.file("Thumb Cache")))
    {
        fs::create_directory(source());
        // The expected sizes below are worked out for this box of 700 x 600 unless a test sets its
        // own.
        cache.setMaxThumbnailSize(700, 600);
        cache.enableVideoThumbnails();
        cache.fBrowsingFolder = withTrailingSlash(TSString(source()));
    }
    std::string source() const { return folder.file("photos"); }
    std::string photo(const std::string& name) const { return source() + "/" + name; }
    std::string cached(const std::string& name) const { return folder.file("Thumb Cache") + "/" + name; }
    // Scans and runs a worker to its end.
    void scanAndMake()
    {
        // The scan must come first, since it sets up the entries the worker goes through. Waiting
        // at the end lets callers look at the cache folder without a worker still writing to it.
        cache.rescanFolder();
        cache.startWorker();
        cache.waitForWorkers();
    }
    std::vector<std::string> cacheFiles() const
    {
        std::vector<std::string> names;
        // The iterator throws when the folder does not exist, so this may be called only once
        // something has created it.
        for (const auto& entry : fs::directory_iterator(folder.file("Thumb Cache")))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, hence the sort. It goes by bytes, so capitals come
        // before small letters: "photo.PNG.png" stands before "photo.jpeg.jpg".
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the cache because the constructor names the cache folder through it.
    // Destruction runs the other way round, so the cache is gone before the folder object is.
    TempFolder folder;
    ThumbnailCache cache;
};

using Names = std::vector<std::string>;

// Waits, for at most ten seconds, until the condition holds.
template <typename Condition> bool eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the clock, so one that already holds succeeds without a
    // sleep. It runs on the calling thread about once a millisecond and must not block, or the
    // limit of ten seconds means nothing.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThumbnailCacheTest, FilesOfTheFolderBecomeThumbnailsNamedAfterThem)
{
    CacheFixture f;
    writePicture(f.photo("photo.PNG"), 1000, 500);
    writePicture(f.photo("photo.jpeg"), 500, 1000);
    writePicture(f.photo("small.tif"), 300, 200);
    writePicture(f.photo(".hidden.png"), 20, 20);
    testsupport::writeFile(f.photo("notes.txt"), "not a picture");
    fs::create_directory(f.photo("album"));
    writeClip(f.photo("clip.mov"));
    writeClip(f.photo("clip.mpg"));
    writeClip(f.photo("clip.mpeg"));

    f.cache.rescanFolder();
    const std::vector<TSString> entries = f.cache.entries();
    // Entries are ordered without regard to case, so photo.jpeg precedes photo.PNG, unlike in the
    // byte order of cacheFiles(). The hidden picture, the text file and the subfolder are left
    // out, and the capital extension is accepted.
    const Names expected = { "clip.mov", "clip.mpeg", "clip.mpg", "photo.jpeg", "photo.PNG", "small.tif" };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[i], f.photo(expected[i])) << i;

    f.cache.startWorker();
    f.cache.waitForWorkers();
    // The new extension is added to the whole name instead of replacing the old one; otherwise the
    // three clips, which share a stem, would fall on one cache file. JPEG and video sources give a
    // .jpg here, PNG and TIFF sources a .png.
    EXPECT_EQ(f.cacheFiles(),
        (Names {
            "clip.mov.jpg", "clip.mpeg.jpg", "clip.mpg.jpg", "photo.PNG.png", "photo.jpeg.jpg", "small.tif.png" }));
    struct Case
    {
        const char* file;
        const char* format;
        QSize size;
    };
    // The smaller of the two ratios to the box decides. For 1000 x 500 these are 700/1000 = 0.7
    // and 600/500 = 1.2, giving 700 x 350; for 500 x 1000 they are 1.4 and 0.6, giving 300 x 600.
    // A source that fits, such as 300 x 200, is not enlarged.
    const Case cases[] = {
        { "photo.PNG.png", "png", QSize(700, 350) },
        { "photo.jpeg.jpg", "jpeg", QSize(300, 600) },
        { "small.tif.png", "png", QSize(300, 200) },
        { "clip.mov.jpg", "jpeg", QSize(64, 48) },
        { "clip.mpg.jpg", "jpeg", QSize(64, 48) },
        { "clip.mpeg.jpg", "jpeg", QSize(64, 48) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReadBack back(f.cached(c.file));
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.image.size(), c.size);
    }
    // The picture itself, scaled.
    const QImage wide = ReadBack(f.cached("photo.PNG.png")).image;
    // The colours meet at column 350 of 700, so columns 100 and 600 lie well inside their halves,
    // and the limits leave room for small changes of the levels.
    EXPECT_GT(qRed(wide.pixel(100, 175)), 200);
    EXPECT_LT(qBlue(wide.pixel(100, 175)), 50);
    EXPECT_GT(qBlue(wide.pixel(600, 175)), 200);

    // The entry knows the source's name and size.
    IntImage thumbnail;
    ThumbnailInfo info;
    ASSERT_TRUE(f.cache.loadCachedThumbnail(TSString(f.photo("photo.jpeg")), thumbnail, &info));
    EXPECT_EQ(info.name, "photo.jpeg");
    EXPECT_EQ(info.width, 500);
    EXPECT_EQ(info.height, 1000);
    EXPECT_EQ(thumbnail.width, 300);
    ASSERT_TRUE(f.cache.loadCachedThumbnail(TSString(f.photo("clip.mov")), thumbnail, &info));
    EXPECT_EQ(info.width, 64);
    // The text file never became an entry, so there is no thumbnail to load for it.
    EXPECT_FALSE(f.cache.loadCachedThumbnail(TSString(f.photo("notes.txt")), thumbnail, &info));
}

TEST(ThumbnailCacheTest, ThumbnailsFitTheBoxWithAtLeastOnePixel)
{
    struct Case
    {
        int width, height;
        QSize thumbnail;
    };
    // Scaled sides are cut to whole pixels but kept at one or more. For 10000 x 10 the factor is
    // 0.07, which leaves 0.7 of a row; without the lower limit the thumbnail would have no rows at
    // all.
    const Case cases[] = {
        { 699, 599, QSize(699, 599) }, // smaller both ways: as it is
        { 700, 300, QSize(700, 300) }, // as wide as the box
        { 1000, 500, QSize(700, 350) },
        { 500, 1000, QSize(300, 600) },
        { 10000, 10, QSize(700, 1) },
        { 10, 10000, QSize(1, 600) },
    };
    CacheFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // One path serves for each case: makeThumbnail is called without a scan, so it must read
        // the file as it is now, not a result of the case before.
        const std::string path = f.photo("picture.png");
        writePicture(path, c.width, c.height);
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        ASSERT_TRUE(f.cache.makeThumbnail(TSString(path), decoded, thumbnail, &info));
        EXPECT_EQ(QSize(thumbnail.width, thumbnail.height), c.thumbnail);
        EXPECT_EQ(QSize(info.width, info.height), QSize(c.width, c.height));
    }
}

// Mean absolute difference of two pictures of the same shape, in levels of 8 bits.
double meanDifference(const IntImage& a, const IntImage& b)
{
    // Both pictures need the same number of samples, as the loop is bounded by the first alone.
    // Dividing 16-bit samples by 257 brings 65535 to 255, so the two depths can be compared. Empty
    // pictures give 0/0, a NaN, which fails the comparisons of the caller.
    double sum = 0;
    for (std::size_t i = 0; i < a.sampleCount(); ++i) {
        const double x = a.depth == IntImage::Depth16 ? a.data16()[i] / 257.0 : a.data8()[i];
        const double y = b.depth == IntImage::Depth16 ? b.data16()[i] / 257.0 : b.data8()[i];
        sum += std::abs(x - y);
    }
    return sum / double(a.sampleCount());
}

TEST(ThumbnailCacheTest, ThumbnailsDecodeReducedYetLookAsTheWholePictureScaledDown)
{
    struct Case
    {
        const char* name;
        int width, height; // as stored
        int orientation;   // 0: no tag
        QSize box;
        QSize decoded;   // what the reduced decode gives, upright
        QSize thumbnail; // as today: from the upright whole picture
    };
    // A reduced decode is taken only if it still covers the thumbnail. For 3000 x 2000 in 700 x
    // 600 the thumbnail is 700 x 466 (2000 * 700 / 3000 = 466.7, cut); a quarter, 750 x 500,
    // covers it, while an eighth, 375 x 250, does not. For 1300 x 900 even a half, 650 x 450, is
    // smaller than 700 x 484, so the whole picture is decoded.
    const Case cases[] = {
        { "landscape.jpg", 3000, 2000, 0, QSize(700, 600), QSize(750, 500), QSize(700, 466) },   // 1/4
        { "small-box.jpg", 3000, 2000, 0, QSize(300, 300), QSize(375, 250), QSize(300, 200) },   // 1/8
        { "half.jpg", 1600, 1000, 0, QSize(700, 600), QSize(800, 500), QSize(700, 437) },        // 1/2
        { "portrait.jpg", 2000, 3000, 0, QSize(700, 600), QSize(500, 750), QSize(400, 600) },    // 1/4
        { "turned.jpg", 3000, 2000, 6, QSize(700, 600), QSize(500, 750), QSize(400, 600) },      // upright 2000 x 3000
        { "fits.jpg", 1300, 900, 0, QSize(700, 600), QSize(1300, 900), QSize(700, 484) },        // 1/2 too small
        { "deep.png", 1600, 1200, 0, QSize(700, 600), QSize(1600, 1200), QSize(700, 525) },      // no reduced decode
        { "photo.heic", 1280, 852, 0, QSize(300, 300), QSize(320, 213), QSize(300, 199) },       // the stored thumbnail
    };
    CacheFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.photo(c.name);
        const std::vector<std::uint8_t> rgb = stills::cameraLikeSamples(c.width, c.height);
        const std::string name = c.name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png") {
            IntImage deep(c.width, c.height, IntImage::RGB, IntImage::Depth16);
            // The factor 257 spreads 8 bits over 16, and the added 0 to 250 fills in values
            // between those steps, so a path that drops to 8 bits on the way would change the
            // samples.
            for (std::size_t i = 0; i < rgb.size(); ++i)
                deep.data16()[i] = static_cast<std::uint16_t>(rgb[i] * 257 + (i % 251));
            MediaInfo sixteen;
            sixteen.fBitDepth = 16;
            ASSERT_TRUE(saveIntImageFile(path, deep, 90, &sixteen));
        } else if (name.size() > 5 && name.substr(name.size() - 5) == ".heic") {
            // libheif can be built without an HEVC encoder, so the case is skipped with a printed
            // note instead of failing on such a machine.
            if (!heif_have_encoder_for_format(heif_compression_HEVC)) {
                std::printf("no HEVC encoder: the HEIF case is left out\n");
                continue;
            }
            ASSERT_TRUE(stills::writeHeifWithThumbnail(path, c.width, c.height, rgb, 4));
        } else {
            stills::writeJpeg(path, c.width, c.height, 3, rgb, {}, false, 90);
            if (c.orientation)
                stills::addExif(path, { { "Exif.Image.Orientation", std::to_string(c.orientation) } });
        }
        f.cache.setMaxThumbnailSize(c.box.width(), c.box.height());
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        ASSERT_TRUE(f.cache.makeThumbnail(TSString(path), decoded, thumbnail, &info));
        EXPECT_EQ(QSize(decoded.width, decoded.height), c.decoded);
        EXPECT_EQ(QSize(thumbnail.width, thumbnail.height), c.thumbnail);
        // Orientation 6 asks for a quarter turn, which swaps the sides. The info gives the size of
        // the whole upright source, here 2000 x 3000, and not that of the reduced decode.
        const QSize upright = c.orientation == 6 ? QSize(c.height, c.width) : QSize(c.width, c.height);
        EXPECT_EQ(QSize(info.width, info.height), upright);

        // Today's thumbnail: the whole picture decoded, then area-sampled.
        IntImage whole;
        ASSERT_TRUE(loadIntImageFile(path, whole, true, nullptr));
        ASSERT_EQ(QSize(whole.width, whole.height), upright);
        IntImage expected(c.thumbnail.width(), c.thumbnail.height(), whole.layout, whole.depth);
        scaleToFill(whole, c.thumbnail.width(), c.thumbnail.height(), &expected);
        // These two are fatal because meanDifference goes through both pictures sample by sample
        // and needs the same layout in each.
        ASSERT_EQ(thumbnail.layout, expected.layout);
        ASSERT_EQ(thumbnail.depth, expected.depth);
        const double difference = meanDifference(thumbnail, expected);
        // Reducing in the decoder and then scaling does not average quite the same pixels as
        // scaling the whole picture, so a mean of two levels out of 255 is allowed.
        EXPECT_LE(difference, 2.0);
        if (decoded.width == whole.width && decoded.height == whole.height) {
            EXPECT_EQ(difference, 0.0); // not reduced: today's thumbnail exactly
        }
    }
}

TEST(ThumbnailCacheTest, ACameraRawThumbnailIsItsStoredPreviewWhenThatIsLargeEnough)
{
    struct Case
    {
        const char* name;
        int orientation;
        QSize box;
        QSize decoded; // upright
        QSize thumbnail;
        bool preview; // made from the stored preview, not the developed picture
    };
    // The stored preview is 300 x 200, the picture itself 600 x 400. In the 300 x 300 box the
    // thumbnail needs just 300 x 200, which the preview supplies; in the 700 x 600 box it needs
    // the full 600 x 400, so the raw data must be developed.
    const Case cases[] = {
        { "upright", 1, QSize(300, 300), QSize(300, 200), QSize(300, 200), true },
        { "turned", 6, QSize(300, 300), QSize(200, 300), QSize(200, 300), true },
        { "preview too small", 1, QSize(700, 600), QSize(600, 400), QSize(600, 400), false },
    };
    const std::array<std::uint8_t, 3> colour = { 200, 120, 40 };
    CacheFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.photo(std::string(c.name) + ".dng");
        stills::writeLinearDngWithPreview(path, 600, 400, c.orientation, 300, 200, colour);
        f.cache.setMaxThumbnailSize(c.box.width(), c.box.height());
        IntImage decoded;
        IntImage thumbnail;
        ThumbnailInfo info;
        ASSERT_TRUE(f.cache.makeThumbnail(TSString(path), decoded, thumbnail, &info));
        EXPECT_EQ(QSize(decoded.width, decoded.height), c.decoded);
        EXPECT_EQ(QSize(thumbnail.width, thumbnail.height), c.thumbnail);
        EXPECT_EQ(QSize(info.width, info.height), c.orientation == 6 ? QSize(400, 600) : QSize(600, 400));
        std::uint16_t p[4];
        thumbnail.pixel16(thumbnail.width / 2, thumbnail.height / 2, p);
        // An exact match tells the two sources apart: the preview's colour arrives unchanged, only
        // widened to 16 bits, so that 200 becomes 51400.
        const bool previewColour = p[0] == colour[0] * 257 && p[1] == colour[1] * 257 && p[2] == colour[2] * 257;
        EXPECT_EQ(previewColour, c.preview);
    }
}

TEST(ThumbnailCacheTest, AVideoThumbnailIsConvertedByTheClipsProfile)
{
    CacheFixture f;
    // Both clips start at the same frame, which leaves the profile as their only difference.
    writeClip(f.photo("plain.mov"), 12);
    writeClip(f.photo("tagged.mov"), 12, getRec709IccProfile());
    f.cache.rescanFolder();

    IntImage plain;
    IntImage tagged;
    // No worker has run, so getThumbnail has to make these two itself.
    ASSERT_TRUE(f.cache.getThumbnail(TSString(f.photo("plain.mov")), plain, nullptr));
    ASSERT_TRUE(f.cache.getThumbnail(TSString(f.photo("tagged.mov")), tagged, nullptr));
    const std::vector<std::uint8_t> icc = getRec709IccProfile();
    const TSColorManager manager(icc.data(), icc.size());
    IntImage expected = plain;
    applyColorTransform(expected, manager);
    ASSERT_EQ(tagged.sampleCount(), expected.sampleCount());
    EXPECT_EQ(std::vector<std::uint16_t>(tagged.data16(), tagged.data16() + tagged.sampleCount()),
        std::vector<std::uint16_t>(expected.data16(), expected.data16() + expected.sampleCount()));
    std::uint16_t before[4];
    std::uint16_t after[4];
    plain.pixel16(10, 10, before);
    tagged.pixel16(10, 10, after);
    // Without this check the test would also pass for a profile that changes nothing. The second
    // channel must move by more than five 8-bit levels, 257 * 5 = 1285 in 16 bits.
    EXPECT_GT(std::abs(int(after[1]) - int(before[1])), 257 * 5); // the profile changes this grey
}

TEST(ThumbnailCacheTest, RescansKeepWhatIsUnchangedAndDeleteWhatIsStale)
{
    CacheFixture f;
    writePicture(f.photo("a.png"), 800, 800);
    writePicture(f.photo("b.png"), 40, 40);
    f.scanAndMake();
    ASSERT_EQ(f.cacheFiles(), (Names { "a.png.png", "b.png.png" }));
    EXPECT_EQ(ReadBack(f.cached("a.png.png")).image.size(), QSize(600, 600));

    // a.png changes on disk: its cache file goes at the rescan and comes back new.
    writePicture(f.photo("a.png"), 800, 400);
    // A rewrite soon after the first one could leave the same modification time on a coarse file
    // clock; ten seconds more make the change plain to the rescan.
    fs::last_write_time(f.photo("a.png"), fs::last_write_time(f.photo("a.png")) + std::chrono::seconds(10));
    f.cache.rescanFolder();
    EXPECT_EQ(f.cacheFiles(), (Names { "b.png.png" }));
    f.cache.startWorker();
    f.cache.waitForWorkers();
    // The first version, 800 x 800, was limited by the height of the box, the new one by its
    // width, so the size alone proves that the file was made anew.
    EXPECT_EQ(ReadBack(f.cached("a.png.png")).image.size(), QSize(700, 350));
    IntImage thumbnail;
    ThumbnailInfo info;
    ASSERT_TRUE(f.cache.loadCachedThumbnail(TSString(f.photo("b.png")), thumbnail, &info));
    EXPECT_EQ(info.width, 40); // kept across the rescans

    // Another folder: the previous folder's files go.
    const std::string other = f.folder.file("other");
    fs::create_directory(other);
    writePicture(other + "/c.jpg", 30, 30);
    // The folder is changed only after waitForWorkers has returned, so no worker is using it.
    f.cache.fBrowsingFolder = withTrailingSlash(TSString(other));
    f.cache.rescanFolder();
    EXPECT_EQ(f.cacheFiles(), Names());
    f.cache.startWorker();
    f.cache.waitForWorkers();
    EXPECT_EQ(f.cacheFiles(), (Names { "c.jpg.jpg" }));
}

TEST(ThumbnailCacheTest, TheFirstWorkerOfARunEmptiesTheCacheFolder)
{
    CacheFixture f;
    fs::create_directories(f.cached("old folder"));
    testsupport::writeFile(f.cached("left.jpg.jpg"), "from an earlier run");
    writePicture(f.photo("a.png"), 40, 40);
    f.cache.rescanFolder();
    // runWorker works on the calling thread, so there is nothing to wait for. The subfolder left
    // in the cache folder must go as well as the file.
    f.cache.runWorker(false);
    EXPECT_EQ(f.cacheFiles(), (Names { "a.png.png" }));

    testsupport::writeFile(f.cached("later.jpg.jpg"), "written meanwhile");
    // A later run does not empty the folder by itself, so the foreign file stays; passing true
    // asks for the emptying again, after which a.png.png is back because the same run makes it
    // anew.
    f.cache.runWorker(false);
    EXPECT_EQ(f.cacheFiles(), (Names { "a.png.png", "later.jpg.jpg" }));
    f.cache.runWorker(true);
    EXPECT_EQ(f.cacheFiles(), (Names { "a.png.png" }));
}

TEST(ThumbnailCacheTest, WithoutAnAbsoluteCacheFolderNothingOnDiskIsTouched)
{
    TempFolder folder;
    // The working folder belongs to the whole process, so the old one is kept and put back before
    // the temporary folder object ends.
    const fs::path working = fs::current_path();
    fs::current_path(folder.path);
    // What the working folder holds must survive the cache: an empty folder used to
    // name "<name>.png" there, a relative one "./Thumb Cache".
    fs::create_directories("Thumb Cache");
    testsupport::writeFile("Thumb Cache/keep.txt", "mine");
    testsupport::writeFile("a.png.png", "mine too");
    fs::create_directory("photos");
    writePicture(folder.file("photos/a.png"), 40, 40);
    fs::create_directory("others");

    for (const char* cacheFolder : { "", "Thumb Cache" }) {
        SCOPED_TRACE(cacheFolder);
        ThumbnailCache cache { TSString(cacheFolder) };
        cache.fBrowsingFolder = withTrailingSlash(TSString(folder.file("photos")));
        cache.rescanFolder();
        cache.runWorker(false);
        IntImage thumbnail;
        ThumbnailInfo info;
        // With nothing stored on disk there is nothing to load, yet getThumbnail still delivers
        // the picture by making it in memory.
        EXPECT_FALSE(cache.loadCachedThumbnail(TSString(folder.file("photos/a.png")), thumbnail, &info));
        ASSERT_TRUE(cache.getThumbnail(TSString(folder.file("photos/a.png")), thumbnail, &info));
        EXPECT_EQ(thumbnail.width, 40);
        // The previous folder's entries are stale now.
        cache.fBrowsingFolder = withTrailingSlash(TSString(folder.file("others")));
        cache.rescanFolder();
        EXPECT_EQ(testsupport::readFile("Thumb Cache/keep.txt"), "mine");
        EXPECT_EQ(testsupport::readFile("a.png.png"), "mine too");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The full listing shows that neither cache added a file or folder here, besides leaving the
    // existing ones alone.
    EXPECT_EQ(names, (Names { "Thumb Cache", "a.png.png", "others", "photos" }));
    fs::current_path(working);
}

TEST(ThumbnailCacheTest, ARescanStopsTheWorkerAfterItsCurrentFile)
{
    CacheFixture f;
    for (const char* name : { "a.png", "b.png", "c.png", "d.png" })
        writePicture(f.photo(name), 40, 40);
    f.cache.rescanFolder();

    // Holding the entry lock stops the worker once it has saved its first file.
    f.cache.fEntryLock.lock();
    f.cache.startWorker();
    ASSERT_TRUE(eventually([&] { return fs::exists(f.cached("a.png.png")); }));
    // The rescan runs on its own thread because this one holds the entry lock, which is not
    // recursive. The lock is released only after the abort request is seen; released earlier, the
    // worker could go on to b.png before the request arrives.
    std::thread rescan([&] { f.cache.rescanFolder(); });
    ASSERT_TRUE(eventually([&] { return f.cache.fAbortRequest.load(); }));
    f.cache.fEntryLock.unlock();
    rescan.join();
    f.cache.waitForWorkers();
    EXPECT_EQ(f.cacheFiles(), (Names { "a.png.png" }));
    // The request must be withdrawn once the rescan is done, or the next worker would stop early
    // too.
    EXPECT_FALSE(f.cache.fAbortRequest);

    // The next worker goes on with what is missing.
    f.cache.startWorker();
    f.cache.waitForWorkers();
    EXPECT_EQ(f.cacheFiles(), (Names { "a.png.png", "b.png.png", "c.png.png", "d.png.png" }));
}

TEST(ThumbnailCacheTest, AFileMetBeforeItsInfoIsReadOnlyWithTheInfo)
{
    CacheFixture f;
    writePicture(f.photo("photo.png"), 800, 400);
    f.scanAndMake();
    const TSString path(f.photo("photo.png"));

    // The worker's moment between storing the file and its info, under the make lock.
    std::unique_lock<std::mutex> make(f.cache.fMakeLock);
    ThumbnailInfo stored;
    {
        const std::lock_guard<std::mutex> entries(f.cache.fEntryLock);
        std::swap(stored, f.cache.fEntries[0].info);
    }
    ThumbnailInfo read;
    std::thread reader([&] {
        IntImage image;
        EXPECT_TRUE(f.cache.getThumbnail(path, image, &read));
    });
    // Gives the reader time to meet the file without its info. On a slow machine it may come later
    // and find the info in place; the test then still passes but does not exercise the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        const std::lock_guard<std::mutex> entries(f.cache.fEntryLock);
        // The info goes back before the make lock is released, so a reader waiting for that lock
        // finds it complete.
        f.cache.fEntries[0].info = stored;
    }
    make.unlock();
    reader.join();
    EXPECT_EQ(read.width, 800);
    EXPECT_EQ(read.height, 400);

    // A file of that name that this cache never made (another program's): made again.
    {
        const std::lock_guard<std::mutex> entries(f.cache.fEntryLock);
        // The state on disk is the same as above, but now no one holds the make lock and no info
        // will follow, so waiting cannot help. The new thumbnail must also fill in the entry, as
        // the last check shows.
        f.cache.fEntries[0].info = ThumbnailInfo();
    }
    IntImage image;
    read = ThumbnailInfo();
    EXPECT_TRUE(f.cache.getThumbnail(path, image, &read));
    EXPECT_EQ(read.width, 800);
    EXPECT_EQ(f.cache.fEntries[0].info.width, 800);
}

TEST(ThumbnailCacheTest, DestroyingTheCacheWaitsForItsWorkers)
{
    TempFolder folder;
    const std::string photos = folder.file("photos");
    fs::create_directory(photos);
    for (const char* name : { "a.png", "b.png", "c.png" })
        writePicture(photos + "/" + name, 40, 40);
    // On the heap, so that another thread can destroy it at a chosen moment.
    auto* cache = new ThumbnailCache(TSString(folder.file("Thumb Cache")));
    cache->fBrowsingFolder = withTrailingSlash(TSString(photos));
    cache->rescanFolder();

    // One worker in the middle of its first file, a second one waiting to start.
    cache->fEntryLock.lock();
    cache->startWorker();
    ASSERT_TRUE(eventually([&] { return fs::exists(folder.file("Thumb Cache/a.png.png")); }));
    cache->startWorker();
    std::atomic<bool> destroyed { false };
    std::thread closer([&] {
        delete cache;
        destroyed = true;
    });
    // Using the cache during its destruction works here only because the destructor is waiting for
    // a worker stopped at the entry lock. The unlock below is the last use this thread may make of
    // it.
    ASSERT_TRUE(eventually([&] { return cache->fClosing.load(); }));
    EXPECT_FALSE(destroyed);
    cache->fEntryLock.unlock();
    closer.join();
    EXPECT_TRUE(destroyed);
    // The first worker stopped after a.png, and the second, which had not begun, made nothing
    // either.
    EXPECT_FALSE(fs::exists(folder.file("Thumb Cache/b.png.png")));
}

// Collects what would reach the user as a message box.
std::vector<std::string> shownBoxes;
void collectBox(const char*, const char* message)
{
    // The handler is a plain function pointer without room for a context, hence the shared list.
    // The text is copied, so it does not matter how long the message lives.
    shownBoxes.push_back(message);
}

TEST(ThumbnailCacheTest, UndecodableFilesArePrintedAndPassedOver)
{
    CacheFixture f;
    testsupport::writeFile(f.photo("broken.jpg"), "this is no JPEG");
    writePicture(f.photo("good.png"), 40, 40);
    // Met first, a FIFO is passed over at once, not waited on; the files after it
    // still get their thumbnails.
    const testsupport::Fifo fifo(f.photo("a.jpg"));
    ASSERT_TRUE(fifo.made);
    shownBoxes.clear();
    setImageLoaderMessageHandler(collectBox);
    // The capture redirects the standard output of the whole process, so it takes in the worker's
    // lines too; scanAndMake waits for the worker, so they are complete when the text is fetched.
    testing::internal::CaptureStdout();
    f.scanAndMake();
    IntImage thumbnail;
    const bool made = f.cache.getThumbnail(TSString(f.photo("broken.jpg")), thumbnail, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Reset before the checks, so that the collector does not stay installed whatever they find.
    setImageLoaderMessageHandler(nullptr);

    EXPECT_FALSE(made);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_NE(printed.find("CACHE MAKING NEW THUMB " + f.photo("broken.jpg") + "\nCannot decode file 002."),
        std::string::npos)
        << printed;
    EXPECT_NE(printed.find("CACHE MAKING NEW THUMB " + f.photo("a.jpg") + "\nCannot decode file 002. (not a regular file)"),
        std::string::npos)
        << printed;
    // A failed source leaves no cache file behind, not even an empty one.
    EXPECT_EQ(f.cacheFiles(), (Names { "good.png.png" }));
}

} // namespace
