/*
 * Checks the hover previews by calling showFileHover(), showFilterHover() and
 * showPresetsQuicklook() directly, without moving a mouse. HoverWindow supplies the tooltip box
 * and the images those calls fill; FilterHoverFixture supplies a display with a flat grey photo
 * and a tray of filters to choose from. Because the photo is flat and the test filters add a fixed
 * level, the expected pixel is a plain sum, and a filter wrongly put in or left out shows up as a
 * wrong number.
 */
#include "hoverpreviews.h"

#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "thumbnailcache.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspreviewchooser.h"
#include "tstooltipbox.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "mediawidgettesting.h"
#include "previewtesting.h"
#include "trayfilters.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The window's part: a side panel at panelX, the box and the pictures it keeps.
struct HoverWindow
{
    HoverWindow() : box(&window)
    {
        window.resize(1200, 800);
        // A child hidden explicitly stays hidden when its parent is shown, so a later isVisible()
        // is the doing of the call under test.
        box.hide();
        window.show();
    }
    // Declared before the box, its child, so that the box is destroyed first and detaches itself.
    // The other way round the window would delete a member it never allocated.
    QWidget window;
    TSToolTipBox box;
    IntImage pixels;
    FloatImage thumbnail;
    FloatImage geometryPreview;
    int panelX = 900;
};

// Reads the label's markup the way Qt lays it out: a break tag becomes a newline and an escaped
// less-than sign becomes the sign itself.
QString plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Samples the middle of the picture. Without a picture the result is 0, whose alpha is 0; qRgb()
// sets alpha to 255, so a missing preview can't match an expected colour.
QRgb boxPixel(const TSToolTipBox& box)
{
    const QImage picture = box.previewLabel->pixmap(Qt::ReturnByValue).toImage();
    return picture.isNull() ? 0 : picture.pixel(picture.width() / 2, picture.height() / 2);
}

TEST(HoverPreviewsTest, AFileShowsItsThumbnailSizeAndPathBesideThePanel)
{
    testsupport::TempFolder folder;
    const std::string photos = folder.file("photos");
    fs::create_directory(photos);
    // The less-than sign checks escaping: put into the label unescaped, it could be read as the
    // start of a tag and swallow the rest of the name.
    const std::string path = photos + "/a<b.png";
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(qRgb(40, 160, 90));
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    testsupport::writeFile(photos + "/broken.png", "not a picture");
    ThumbnailCache cache(TSString(folder.file("Thumb Cache")));
    cache.fBrowsingFolder = withTrailingSlash(TSString(photos));
    bool pending = true;
    flushThumbnailCache(cache, pending);
    EXPECT_FALSE(pending);
    cache.waitForWorkers();
    {
        // As if the source were a 24-megapixel photo: the box reads the size the cache
        // recorded, never the source.
        const std::lock_guard<std::mutex> lock(cache.fEntryLock);
        // Entry 0 has to be the good picture, not broken.png, since these numbers are read back
        // from its hover text.
        cache.fEntries[0].info.width = 6000;
        cache.fEntries[0].info.height = 4000;
    }

    HoverWindow w;
    ASSERT_TRUE(showFileHover(w.box, cache, TSString(path), w.pixels, w.thumbnail, w.panelX));
    EXPECT_EQ(w.box.textLabel->text().toStdString(), "6000 x 4000<br>" + photos + "/a&lt;b.png");
    EXPECT_EQ(plainText(w.box.textLabel->text()).toStdString(), "6000 x 4000\n" + path);
    EXPECT_EQ(plainText(w.box.titleLabel->text()), "a<b.png");
    EXPECT_TRUE(w.box.isVisible());
    // The box's right edge touches the panel's left edge at 900, whatever width its text gives it.
    EXPECT_EQ(w.box.pos(), QPoint(w.panelX - w.box.width(), 0));
    // The scale relates the recorded source width to the thumbnail's own 300 pixels, here 20
    // source pixels to one.
    EXPECT_FLOAT_EQ(w.thumbnail.scale, 6000.0f / 300.0f);
    EXPECT_EQ(boxPixel(w.box), qRgb(40, 160, 90));
    grabImage(w.window).save("/tmp/hoverpreviews_file.png");

    // A file without a thumbnail changes nothing.
    const QString text = w.box.textLabel->text();
    EXPECT_FALSE(showFileHover(w.box, cache, TSString(photos + "/broken.png"), w.pixels, w.thumbnail, w.panelX));
    EXPECT_EQ(w.box.textLabel->text(), text);
    EXPECT_TRUE(w.box.isVisible());

    // Nothing pending: no second rescan.
    cache.fBrowsingFolder = TSString("/nowhere/");
    flushThumbnailCache(cache, pending);
    EXPECT_EQ(cache.entries().size(), 2u);
}

// A display showing a flat photo, and a tray of a pinned and a loose filter, a crop and a
// size filter.
struct FilterHoverFixture
{
    FilterHoverFixture() : display(displayShowing(600, 400, flatPhoto(600, 400, 100, 100, 100))), tray(nullptr)
    {
        AddLevelFilter pinnedFilter(20, "Pinned");
        pinnedFilter.pinned = true;
        AddLevelFilter looseFilter(30, "Loose");
        TrayTestFilter crop = cropFilter();
        // Pinned, so that its absence from the base list comes from its being a crop and not from
        // its being loose.
        crop.pinned = true;
        TrayTestFilter size("Size", kStageOutput, kKindPlain, {kTagOutputSize});
        for (ImageMod* filter : std::initializer_list<ImageMod*>{&pinnedFilter, &looseFilter, &crop, &size})
            tray.fRootCompound.addCopyOf(*filter);
        // The tray gets the address of a member. The profile is declared before the tray and the
        // display, so it is destroyed after both.
        tray.fDefaultColorProfile = &profile;
        display->setFilters(tray.filtersForRendering(true, true), false);
        settle(*display);
    }
    ImageModColorProfile profile; // the medium's, as the window sets it
    std::unique_ptr<TSMediaWidget> display;
    TrayWidget tray;
};

TEST(HoverPreviewsTest, TheBaseListLeavesOutCropAndSizeAndLooseTilesUnlessAppending)
{
    FilterHoverFixture f;
    // Joins the names in list order, so one comparison checks which filters are there and how they
    // are ordered.
    auto names = [](const GrowArray<ImageMod*>& list) {
        std::string joined;
        for (ImageMod* filter : list)
            joined += std::string(filter->name.c_str()) + ";";
        return joined;
    };
    const std::string profile = f.tray.colorProfileFilter()->name.c_str();
    EXPECT_EQ(names(previewBaseList(f.tray, false)), "Pinned;");
    EXPECT_EQ(names(previewBaseList(f.tray, true)), "Pinned;Loose;" + profile + ";"); // in stage order
}

TEST(HoverPreviewsTest, AFilterShowsOverTheGeometryPreviewAndThePinnedTiles)
{
    FilterHoverFixture f;
    HoverWindow w;
    AddLevelFilter hovered(5, "Hovered");
    hovered.description = GrowString("Lifts every sample.");
    struct Case
    {
        bool append;
        int level;
    };
    // The photo's 100 plus 20 from the pinned tile plus 5 from the hovered filter gives 125;
    // appending also counts the loose tile's 30, giving 155.
    for (const Case& c : {Case{false, 125}, Case{true, 155}}) {
        SCOPED_TRACE(c.append);
        showFilterHover(w.box, &hovered, c.append, *f.display, f.tray, w.geometryPreview, w.panelX);
        // 600 x 400 fitted to a width of 350: 350 * 400 / 600 = 233.3, cut to 233.
        EXPECT_EQ(QSize(w.geometryPreview.width, w.geometryPreview.height), QSize(350, 233));
        // The box refers to the caller's image by address instead of copying it.
        EXPECT_EQ(w.box.sourceImage, &w.geometryPreview);
        ASSERT_TRUE(w.box.hasPreview);
        EXPECT_EQ(w.box.previewLabel->size(), QSize(350, 233));
        EXPECT_EQ(boxPixel(w.box), qRgb(c.level, c.level, c.level));
        EXPECT_EQ(w.box.textLabel->text(), "Lifts every sample.");
        EXPECT_EQ(w.box.pos(), QPoint(w.panelX - w.box.width(), 0));
        EXPECT_TRUE(w.box.isVisible());
    }
    grabImage(w.window).save("/tmp/hoverpreviews_filter.png");

    // Without hover support: title and description only.
    class NoPreview : public AddLevelFilter
    {
    public:
        NoPreview() : AddLevelFilter(1, "No Preview") { description = GrowString("Shown as words."); }
        // The one difference from the filters above that matters here, so the missing picture can
        // be put down to this answer.
        bool supportsHoverPreview() const override { return false; }
    } plain;
    showFilterHover(w.box, &plain, false, *f.display, f.tray, w.geometryPreview, w.panelX);
    EXPECT_FALSE(w.box.hasPreview);
    // isVisibleTo() asks about the label's own state, whether or not the box itself is on screen.
    EXPECT_FALSE(w.box.previewLabel->isVisibleTo(&w.box));
    EXPECT_EQ(w.box.textLabel->text(), "Shown as words.");

    // A null filter is valid input and takes the box away.
    showFilterHover(w.box, nullptr, false, *f.display, f.tray, w.geometryPreview, w.panelX);
    EXPECT_TRUE(w.box.isHidden());
}

TEST(HoverPreviewsTest, ThePresetsQuicklookOpensOverTheDisplaysPicture)
{
    FilterHoverFixture f;
    QWidget window;
    window.resize(1200, 800);
    TSPreviewChooser chooser(&window);
    chooser.resize(1200, 800);
    FloatImage geometryPreview;
    // The unique_ptr owns the preset; the section carries a bare pointer to it.
    std::unique_ptr<ImageMod> preset(presetOf("Lift", {new AddLevelFilter(1)}));
    GrowArray<PresetSection> sections;
    PresetSection section;
    section.name = GrowString("Mine");
    section.filters.append(preset.get());
    sections.append(section);
    window.show();
    showPresetsQuicklook(chooser, sections, false, *f.display, f.tray, geometryPreview, 1200, 800);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(chooser.sourcePicture, &geometryPreview);
    EXPECT_EQ(QSize(geometryPreview.width, geometryPreview.height), QSize(600, 400)); // fitted, never enlarged
    ASSERT_EQ(chooser.baseFilters.count, 1);
    EXPECT_STREQ(chooser.baseFilters[0]->name.c_str(), "Pinned");
    // The picture is read after two waits: the chooser's timer has to stop, then the item's jobs
    // have to end. qWaitFor() keeps events running meanwhile, which the timer needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser.recheckTimer.isActive(); }, 20000));
    chooser.items[0].preview->waitForJobs();
    // 100 from the photo, 20 from the pinned tile and 1 from the preset.
    EXPECT_EQ(qRed(chooser.items[0].preview->displayImage->pixel(10, 10)), 121);
}

} // namespace
