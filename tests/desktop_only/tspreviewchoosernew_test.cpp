/*
 * Runs a grid of file thumbnails over real folders. StripFolder writes pictures into a temporary
 * directory and lets a ThumbnailCache make its files; stripOf then gives the cache and a list of
 * filters to the chooser. A worker renders the thumbnails and hands them over through the event
 * queue, so tests wait with the event loop running, except where one holds it back on purpose.
 * Hiding the chooser, by a choice or otherwise, has to end its worker, which workerCount shows.
 */
#include "tspreviewchoosernew.h"

#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "thumbnailcache.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "mediawidgettesting.h"
#include "previewtesting.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A browsing folder with its thumbnail cache, the cache files made.
struct StripFolder
{
    StripFolder() : cache(TSString(folder.file("Thumb Cache")))
    {
        fs::create_directory(folder.file("photos"));
        // This limit sets the sizes in the tests: an 800 x 600 picture is stored as 400 x 300,
        // while a 200 x 150 one keeps its size.
        cache.setMaxThumbnailSize(400, 400);
        cache.fBrowsingFolder = withTrailingSlash(TSString(folder.file("photos")));
    }
    std::string photo(const std::string& name) const { return folder.file("photos") + "/" + name; }
    // A failed ASSERT leaves just this helper, not the calling test, and needs a void return type.
    void picture(const std::string& name, int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(photo(name))));
    }
    void broken(const std::string& name) { testsupport::writeFile(photo(name), "not a picture at all"); }
    // Returns once the cache's workers are done, so the cache files exist before a chooser asks
    // for them.
    void scan()
    {
        cache.rescanFolder();
        cache.startWorker();
        cache.waitForWorkers();
    }
    // The cache file's name is the whole picture name plus ".png", as in "a.png.png". The
    // conversion gives both sides of an image comparison the same format.
    QImage cacheFile(const std::string& name) const
    {
        return QImage(QString::fromStdString(folder.file("Thumb Cache") + "/" + name))
            .convertToFormat(QImage::Format_RGB32);
    }

    // Declared before the cache, because the constructor builds the cache's path from it. In
    // reverse order, the cache is also destroyed before its directory goes.
    testsupport::TempFolder folder;
    ThumbnailCache cache;
};

std::unique_ptr<TSPreviewChooserNew> stripOf(StripFolder& f, int width, int height,
                                             const GrowArray<ImageMod*>& filters = {})
{
    // The strip works with a pointer to the folder's cache, so the StripFolder has to be declared
    // before the strip and outlive it.
    auto strip = std::make_unique<TSPreviewChooserNew>(nullptr);
    strip->resize(width, height);
    strip->setFolder(&f.cache, filters);
    return strip;
}

// Takes chosen indices because a broken file never becomes rendered, so waiting for all would run
// into the timeout.
bool allRendered(const TSPreviewChooserNew& strip, std::initializer_list<int> indices)
{
    for (int i : indices)
        if (!strip.thumbnails[static_cast<std::size_t>(i)]->rendered)
            return false;
    return true;
}

QImage thumbPicture(const TSPreviewChooserNew& strip, int index)
{
    return strip.thumbnails[static_cast<std::size_t>(index)]->picture.toImage().convertToFormat(QImage::Format_RGB32);
}

// Records the pixel scale the filter is handed.
class ScaleProbe : public ImageMod
{
public:
    explicit ScaleProbe(std::shared_ptr<std::atomic<float>> seen) : ImageMod("Scale Probe", ""), fSeen(seen) { }
    // The clone shares the same value through the shared pointer, so the test can read what a copy
    // saw. The value is atomic because rendering happens on a worker.
    ImageMod* clone() const override { return new ScaleProbe(fSeen); }
    // The picture is left unchanged, so the filters after the probe still get the original
    // colours.
    void processFloat(FloatImage& image, const FilterRenderContext*) override { fSeen->store(image.scale); }
    std::shared_ptr<std::atomic<float>> fSeen;
};

TEST(TSPreviewChooserNewTest, ThumbnailsSitInCentredColumnsWithTheirNames)
{
    StripFolder f;
    f.picture("a.png", 200, 150, qRgb(10, 20, 30));
    // A backslash is part of this file's name and must appear in the caption as it is, not split
    // the name like a path.
    f.picture("back\\slash.png", 40, 40, qRgb(10, 20, 30));
    f.picture("c.png", 40, 40, qRgb(10, 20, 30));
    f.scan();
    auto strip = stripOf(f, 1000, 800);
    ASSERT_EQ(strip->thumbnails.size(), 3u);
    // Two 300 px columns fit into 1000: x 30 and 354, shifted by 158 to centre them.
    EXPECT_EQ(strip->thumbnails[0]->pos(), QPoint(188, 30));
    EXPECT_EQ(strip->thumbnails[1]->pos(), QPoint(512, 30));
    EXPECT_EQ(strip->thumbnails[2]->x(), 188);
    EXPECT_EQ(strip->thumbnails[2]->y(), 30 + strip->thumbnails[0]->height() + 22);
    // The caption starts 7 pixels below the 300 pixel box, so the total height depends on the font
    // only through the caption.
    EXPECT_EQ(strip->thumbnails[0]->height(), 300 + strip->thumbnails[0]->caption->height() + 7);
    EXPECT_EQ(strip->thumbnails[1]->caption->text(), "back\\slash.png");
    EXPECT_FALSE(strip->scroller->isVisible());
}

TEST(TSPreviewChooserNewTest, PlainThumbnailsShowTheCacheFilesUnscaledAndCentred)
{
    StripFolder f;
    f.picture("a.png", 200, 150, qRgb(200, 120, 40));
    f.broken("b.jpg");
    f.picture("c.png", 800, 400, qRgb(30, 90, 210));
    f.scan();
    auto strip = stripOf(f, 1000, 800);
    strip->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return allRendered(*strip, {0, 2}); }, 20000));
    const TSPreviewChooserNew::ChooserThumb* small = strip->thumbnails[0];
    // A small picture is not enlarged but centred in the 300 pixel box: (300 - 200) / 2 = 50 and
    // (300 - 150) / 2 = 75.
    EXPECT_EQ(QRect(small->xOffset, small->yOffset, small->imageWidth, small->imageHeight), QRect(50, 75, 200, 150));
    // The caption moves up to the picture's lower edge, at y 232, instead of staying below the
    // full box.
    EXPECT_EQ(small->caption->y(), 75 + 150 + 7);
    EXPECT_EQ(thumbPicture(*strip, 0), f.cacheFile("a.png.png"));
    // 400 x 200 in the cache, scaled smoothly into the box.
    EXPECT_EQ(thumbPicture(*strip, 2).size(), QSize(300, 150));
    EXPECT_EQ(thumbPicture(*strip, 2).pixel(150, 75), qRgb(30, 90, 210));

    // The broken file stays an empty box with its name, also after further rounds.
    QTest::qWait(250);
    EXPECT_FALSE(strip->thumbnails[1]->rendered);
    EXPECT_EQ(strip->thumbnails[1]->caption->text(), "b.jpg");

    const QImage shown = grabImage(*strip);
    shown.save("/tmp/tspreviewchoosernew.png");
    EXPECT_EQ(shown.pixel(188 + 50, 30 + 75), qRgb(200, 120, 40));
    // One pixel further left is outside the centred picture and shows the black background, which
    // fixes the picture's left edge exactly.
    EXPECT_EQ(shown.pixel(188 + 49, 30 + 75), qRgb(0, 0, 0));
    strip->hide();
    // Checked straight after hide() with no event handling between, so hiding itself has to end
    // the worker.
    EXPECT_EQ(strip->workerCount(), 0);
}

TEST(TSPreviewChooserNewTest, FiltersRenderOverTheThumbnailAtItsFullSizeScale)
{
    StripFolder f;
    f.picture("wide.png", 800, 600, qRgb(120, 60, 30));
    f.scan();
    auto seen = std::make_shared<std::atomic<float>>(0.0f);
    ScaleProbe probe(seen);
    ImageModExposure exposure(0.5f);
    auto strip = stripOf(f, 1000, 800, listOf({&probe, &exposure}));
    strip->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return allRendered(*strip, {0}); }, 20000));

    // What Exposure makes of the cache file's colour.
    const QImage cached = f.cacheFile("wide.png.png");
    ASSERT_EQ(cached.size(), QSize(400, 300));
    // One pixel of the file's colour takes the same way from integers to floats and back, so
    // rounding matches that of the real thumbnail.
    IntImage one(1, 1, IntImage::RGB, IntImage::Depth8);
    one.data8()[0] = 120;
    one.data8()[1] = 60;
    one.data8()[2] = 30;
    FloatImage expected;
    ASSERT_TRUE(expected.fromIntImage(one));
    ProcessedImageState engine(false, 256);
    engine.start(listOf({&exposure}), &expected, nullptr, 0, nullptr);
    ASSERT_TRUE(expected.toIntImage(one));
    const QRgb lifted = qRgb(one.data8()[0], one.data8()[1], one.data8()[2]);
    // If the exposure left the colour alone, the checks below would pass without any filter having
    // run.
    ASSERT_NE(lifted, qRgb(120, 60, 30));

    const QImage picture = thumbPicture(*strip, 0);
    EXPECT_EQ(picture.size(), QSize(300, 225));
    EXPECT_EQ(picture.pixel(0, 0), lifted);
    EXPECT_EQ(picture.pixel(299, 224), lifted);
    // Source pixels per picture pixel: 800 / 300, not just the cache file's 800 / 400.
    EXPECT_FLOAT_EQ(seen->load(), 800.0f / 300.0f);
}

TEST(TSPreviewChooserNewTest, AWheelRestartsTheRoundAndFarThumbnailsAreFreed)
{
    StripFolder f;
    // Numbers from 10 to 21 all have two digits, so sorting by name keeps the order in which the
    // files were made.
    for (int i = 0; i < 12; ++i)
        f.picture("p" + std::to_string(10 + i) + ".png", 60, 40, qRgb(90, 90, 90));
    f.scan();
    auto strip = stripOf(f, 1000, 400);
    ASSERT_FALSE(strip->scroller->isHidden());
    strip->show();
    // Wanted: in view, or within one view above or below.
    auto wanted = [&](std::size_t i) {
        const int t = strip->thumbnails[i]->y() + strip->content->y();
        return t + strip->thumbnails[i]->height() > -400 && t < 800;
    };
    auto matchesView = [&] {
        // The flag and the picture must agree: a wanted thumbnail is rendered and has a picture,
        // any other has neither. Checking the flag alone would miss a picture that was never
        // freed.
        for (std::size_t i = 0; i < strip->thumbnails.size(); ++i)
            if (strip->thumbnails[i]->rendered != wanted(i) || strip->thumbnails[i]->picture.isNull() == wanted(i))
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(matchesView, 20000));
    EXPECT_FALSE(strip->thumbnails[0]->picture.isNull());

    sendWheel(strip.get(), QPoint(500, 200), -2500);
    EXPECT_TRUE(strip->restartTimer.isActive());
    EXPECT_TRUE(strip->restartTimer.isSingleShot());
    EXPECT_EQ(strip->restartTimer.interval(), 100);
    // The wheel moves the content over some time, so the position is read only after the
    // scroller's timer has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->scroller->activateTimer->isActive(); }, 5000));
    // The first thumbnail must be more than a whole view of 400 above the top to be freed. It ends
    // little below y 337, so 1000 pixels of scrolling are enough.
    EXPECT_LT(strip->content->y(), -1000);
    ASSERT_TRUE(QTest::qWaitFor(matchesView, 20000));
    EXPECT_TRUE(strip->thumbnails[0]->picture.isNull());
    EXPECT_TRUE(strip->thumbnails[11]->rendered);
}

TEST(TSPreviewChooserNewTest, AClickOpensItsFileOnceAndClosingOpensNothing)
{
    StripFolder f;
    f.picture("a.png", 60, 40, qRgb(90, 90, 90));
    f.picture("b.png", 60, 40, qRgb(90, 90, 90));
    f.scan();
    for (const char* how : {"click", "Escape", "close button"}) {
        SCOPED_TRACE(how);
        auto strip = stripOf(f, 1000, 800);
        std::vector<std::string> opened;
        strip->choiceAction = [&](const TSString& path) { opened.push_back(path); };
        strip->show();
        if (std::string(how) == "click") {
            sendMouse(strip.get(), QEvent::MouseButtonPress, QPoint(600, 400), Qt::LeftButton, Qt::LeftButton);
            EXPECT_TRUE(opened.empty()); // below the thumbnails
            // The second column starts at (512, 30), so this point is just inside the thumbnail of
            // b.png.
            sendMouse(strip.get(), QEvent::MouseButtonPress, QPoint(520, 40), Qt::LeftButton, Qt::LeftButton);
            EXPECT_EQ(opened, std::vector<std::string>{f.photo("b.png")});
        } else {
            if (std::string(how) == "Escape")
                QTest::keyClick(strip.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(strip->closeButton, Qt::LeftButton);
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_TRUE(strip->isHidden());
        EXPECT_EQ(strip->workerCount(), 0);
    }
}

TEST(TSPreviewChooserNewTest, PicturesForAnEarlierFolderNeverReachTheNewOne)
{
    StripFolder first;
    for (const char* name : {"a.png", "b.png", "c.png"})
        first.picture(name, 60, 40, qRgb(200, 0, 0));
    first.scan();
    StripFolder second;
    // Broken files can't give a picture of their own, so a thumbnail marked as rendered later
    // could have got it only from the first folder. Both folders hold three files, so a late index
    // would fit the new list as well.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        second.broken(name);
    second.scan();

    auto gate = std::make_shared<PassGate>();
    GateFilter counted(gate);
    auto strip = stripOf(first, 1000, 800, listOf({&counted}));
    strip->show();
    // Without handling events: once the second render began, the first picture's
    // hand-over waits in the queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (gate->enteredCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // With fewer than two renders begun, no hand-over would be sure to be waiting and the test
    // would prove nothing.
    ASSERT_GE(gate->enteredCount(), 2);
    strip->setFolder(&second.cache, {});
    // Events are handled again here, which delivers the waiting hand-over from the first folder.
    QTest::qWait(150);
    for (const auto* thumb : strip->thumbnails)
        EXPECT_FALSE(thumb->rendered);
}

TEST(TSPreviewChooserNewTest, FastShowHideAndFolderChangesLeaveNoWorker)
{
    StripFolder f;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        f.picture(name, 60, 40, qRgb(90, 90, 90));
    f.scan();
    AddLevelFilter lift(5);
    auto strip = stripOf(f, 1000, 800);
    for (int i = 0; i < 200; ++i) {
        strip->show();
        // Handling events in only every third round mixes rounds that deliver results with rounds
        // that leave them queued across the folder change.
        if (i % 3 == 0)
            QCoreApplication::processEvents();
        // Alternates between no filters and one, so a restarted worker also meets a changed filter
        // list.
        strip->setFolder(&f.cache, i % 2 ? listOf({&lift}) : GrowArray<ImageMod*>());
        strip->hide();
    }
    EXPECT_EQ(strip->workerCount(), 0);
    strip->show();
    strip.reset(); // a running worker ends before the strip goes
}

} // namespace
