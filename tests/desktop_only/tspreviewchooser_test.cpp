/*
 * Exercises a chooser that renders one preview per preset, grouped in collapsible sections, over a
 * shared base picture. PresetShelf owns the presets and openChooser passes them on as raw
 * pointers, so the shelf must live as long as the chooser shows them. Rendering goes on in jobs
 * while a recheck timer runs, so tests call settleChooser before they read render states or
 * pixels. Most filters add a known number to the channels, which lets a pixel's value tell which
 * of them ran.
 */
#include "tspreviewchooser.h"

#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "tsimagewithprocessing.h"
#include "tspushbutton.h"
#include "tsscroller.h"

#include "mediawidgettesting.h"
#include "previewtesting.h"
#include "widgettesting.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The side panel's side: presets (compounds) grouped in sections, as presetSections
// gives them.
struct PresetShelf
{
    // The shelf owns the presets here, while the sections hold plain pointers to the same objects.
    // Growth of the vector moves the owners, not the presets, so those pointers stay valid.
    std::vector<std::unique_ptr<ImageMod>> presets;
    GrowArray<PresetSection> sections;

    // Takes ownership and files the preset under the newest section, so section() has to be called
    // first: with no section the index would be -1.
    ImageMod* add(ImageMod* preset)
    {
        presets.emplace_back(preset);
        sections[sections.count - 1].filters.append(preset);
        return preset;
    }
    void section(const char* name, bool expanded = true)
    {
        PresetSection s;
        s.name = GrowString(name);
        s.expanded = expanded;
        sections.append(s);
    }
    // A section of n presets each lifting the picture by its number.
    void levels(const char* name, int n)
    {
        // For example, levels("Warm", 3) makes "Warm 1" to "Warm 3", which turn a grey of 100 into
        // 101, 102 and 103.
        section(name);
        for (int i = 1; i <= n; ++i)
            add(presetOf((std::string(name) + " " + std::to_string(i)).c_str(), {new AddLevelFilter(float(i))}));
    }
};

std::unique_ptr<TSPreviewChooser> openChooser(int width, int height, FloatImage* photo, const PresetShelf& shelf,
                                              const GrowArray<ImageMod*>& base = {}, bool keepAll = false)
{
    // The size is set before showPreviews because the number of columns and the margins follow
    // from the width.
    auto chooser = std::make_unique<TSPreviewChooser>(nullptr);
    chooser->resize(width, height);
    chooser->showPreviews(photo, shelf.sections, base, keepAll);
    chooser->show();
    return chooser;
}

// Lets the recheck timer run until it stops by itself, then waits for the last jobs.
bool settleChooser(TSPreviewChooser& chooser)
{
    // qWaitFor handles events while it waits, which the timer needs in order to fire. The result
    // is false if the timer is still active after 30 seconds.
    const bool stopped = QTest::qWaitFor([&] { return !chooser.recheckTimer.isActive(); }, 30000);
    for (PreviewChooserItem& item : chooser.items)
        item.preview->waitForJobs();
    // Events that the jobs queued are handled here, so a test reads the state after them.
    QCoreApplication::processEvents();
    return stopped;
}

QRgb previewPixel(const PreviewChooserItem& item, int x, int y)
{
    // A preview without a picture gives 0, a transparent pixel. It differs from the opaque colours
    // the tests expect, so a missing picture fails a check instead of crashing it.
    return item.preview->displayImage ? item.preview->displayImage->pixel(x, y) : 0;
}

// True once the chooser holds nothing that belongs to one showing: previews, sections, base
// picture, engine, filter copies and menu entries. The scroller and the close button are not
// looked at, since they stay for the next showing.
bool onlyFixedWidgetsLeft(const TSPreviewChooser& chooser)
{
    return chooser.items.empty() && chooser.sections.empty() && chooser.ownedWidgets.count == 0 &&
           !chooser.basePicture && !chooser.engine && chooser.baseFilters.count == 0 && !chooser.profileClone &&
           chooser.menu->actions().isEmpty();
}

TEST(TSPreviewChooserTest, CellsAndColumnsFollowTheBasePictureAndTheWidth)
{
    // The longer side of the photo becomes 300 and the other keeps the proportion: 400 x 300 gives
    // 300 x 225, and 300 x 400 gives 225 x 300.
    struct Case
    {
        int photoWidth, photoHeight;
        QSize cell;
        int columns;
        int leftMargin;
    };
    // 1200 / 300 = 4 columns would need 4 x 324 + 36 = 1332: three remain, a row of 948.
    const Case cases[] = {{400, 300, QSize(300, 225), 3, 126}, {300, 400, QSize(225, 300), 4, (1200 - 972) / 2}};
    // For the upright photo, 1200 / 225 gives 5 columns, but they would need 5 x 249 + 36 = 1281.
    // Four remain, a row of 4 x 225 + 3 x 24 = 972.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photoWidth);
        std::unique_ptr<FloatImage> photo(flatPhoto(c.photoWidth, c.photoHeight, 100, 100, 100));
        PresetShelf shelf;
        shelf.levels("Warm", 5);
        auto chooser = openChooser(1200, 800, photo.get(), shelf);
        const auto& items = chooser->items;
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].preview->size(), c.cell);
        const int x0 = c.leftMargin;
        EXPECT_EQ(items[0].preview->x(), x0);
        EXPECT_EQ(items[1].preview->x(), x0 + c.cell.width() + 24);
        EXPECT_EQ(items[c.columns].preview->x(), x0); // the next row
        // QRect::bottom() is the last pixel row inside the rectangle, so the next row of previews
        // starts at least 22 pixels below that.
        EXPECT_GT(items[c.columns].preview->y(), items[0].caption->geometry().bottom() + 22 - 1);
        const int lastInRow = c.columns - 1;
        EXPECT_EQ(1200 - (items[lastInRow].preview->x() + c.cell.width()), x0); // right margin
        EXPECT_EQ(items[0].caption->y(), items[0].preview->y() + c.cell.height() + 7);
        EXPECT_EQ(chooser->sections[0].titleLabel->pos(), QPoint(x0, 30));
        EXPECT_TRUE(settleChooser(*chooser));
        // The third preset adds 3 to the photo's 100. This case also saves a picture of the whole
        // chooser to look at.
        if (c.columns == 3) {
            EXPECT_EQ(qRed(previewPixel(items[2], 10, 10)), 103);
            grabImage(*chooser).save("/tmp/tspreviewchooser.png");
        }
    }
}

TEST(TSPreviewChooserTest, CollapsingASectionReportsItAndFreesItsPictures)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    PresetShelf shelf;
    shelf.levels("Warm", 3);
    shelf.levels("Cool", 2);
    auto chooser = openChooser(1200, 900, photo.get(), shelf);
    SignalLog<TSPreviewChooser, int, GrowString, bool> enabled(chooser.get(), &TSPreviewChooser::sectionEnabled);
    ASSERT_TRUE(settleChooser(*chooser));
    // The reference is used across both clicks, so it relies on the sections being changed in
    // place, not rebuilt, when one is toggled.
    const PreviewChooserSection& warm = chooser->sections[0];
    for (const PreviewChooserItem& item : warm.items)
        ASSERT_EQ(item.preview->renderState(), TSImageWithProcessing::kRendered);
    // The second section must move up when the first collapses and come back to exactly this place
    // when it expands.
    const int coolTitleY = chooser->sections[1].titleLabel->y();

    QTest::mouseClick(warm.headerButton, Qt::LeftButton);
    ASSERT_EQ(enabled.count(), 1u);
    // The signal carries 1 for the section at index 0 of the list, so its number can't be used
    // directly as an index into sections.
    EXPECT_EQ(std::get<0>(enabled.calls[0]), 1);
    EXPECT_STREQ(std::get<1>(enabled.calls[0]).c_str(), "Warm");
    EXPECT_FALSE(std::get<2>(enabled.calls[0]));
    EXPECT_LT(chooser->sections[1].titleLabel->y(), coolTitleY);
    for (const PreviewChooserItem& item : warm.items) {
        EXPECT_TRUE(item.preview->isHidden());
        // A job could still be running when the section collapses; the wait makes the check see
        // the state after it has ended.
        item.preview->waitForJobs();
        EXPECT_EQ(item.preview->renderState(), TSImageWithProcessing::kNothingRendered);
    }

    QTest::mouseClick(warm.headerButton, Qt::LeftButton);
    ASSERT_EQ(enabled.count(), 2u);
    EXPECT_TRUE(std::get<2>(enabled.calls[1]));
    // Collapsing freed the pictures, so expanding has to restart the rechecking and render them
    // again.
    ASSERT_TRUE(settleChooser(*chooser));
    for (const PreviewChooserItem& item : warm.items) {
        EXPECT_FALSE(item.preview->isHidden());
        EXPECT_EQ(item.preview->renderState(), TSImageWithProcessing::kRendered);
    }
    EXPECT_EQ(chooser->sections[1].titleLabel->y(), coolTitleY);
}

TEST(TSPreviewChooserTest, RendersNearPreviewsAndFreesFarOnesThenStops)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    PresetShelf shelf;
    shelf.levels("Many", 15); // five rows of three
    auto chooser = openChooser(1200, 300, photo.get(), shelf);
    ASSERT_TRUE(chooser->scroller->isVisible());
    // Near: within a quarter of the view above or below it.
    auto near = [&](const PreviewChooserItem& item) {
        const int t = item.preview->y() + chooser->content->y();
        return t + item.preview->height() > -75 && t < 300 + 75;
    };
    auto expectStates = [&] {
        int rendered = 0;
        for (const PreviewChooserItem& item : chooser->items) {
            EXPECT_EQ(item.preview->renderState(),
                      near(item) ? TSImageWithProcessing::kRendered : TSImageWithProcessing::kNothingRendered)
                << item.preview->y();
            rendered += near(item);
        }
        // These two bounds keep the comparison above from passing trivially, with every preview
        // near or none.
        EXPECT_GT(rendered, 0);
        EXPECT_LT(rendered, 15);
    };
    ASSERT_TRUE(settleChooser(*chooser));
    expectStates();

    chooser->scroller->value = chooser->scroller->maximum;
    // The chooser reacts to the scrolled signal, so setting the value alone would not move the
    // content. The timer had stopped by itself before, and the scroll has to start it again.
    emit chooser->scroller->scrolled(chooser->scroller->value);
    EXPECT_EQ(chooser->content->y(), -static_cast<int>(chooser->scroller->maximum));
    EXPECT_TRUE(chooser->recheckTimer.isActive());
    ASSERT_TRUE(settleChooser(*chooser));
    expectStates();
}

TEST(TSPreviewChooserTest, EscapeAndTheCloseButtonCloseWithoutAChoice)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        PresetShelf shelf;
        shelf.levels("Warm", 3);
        auto chooser = openChooser(1200, 800, photo.get(), shelf);
        SignalLog<TSPreviewChooser, ImageMod*, bool> chosen(chooser.get(), &TSPreviewChooser::previewChosen);
        // The chooser is closed without settling first, so previews may still be waiting or
        // rendering when everything is freed.
        if (escape)
            QTest::keyClick(chooser.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(chooser->closeButton, Qt::LeftButton);
        EXPECT_EQ(chosen.count(), 0u);
        EXPECT_TRUE(chooser->isHidden());
        EXPECT_TRUE(onlyFixedWidgetsLeft(*chooser));
        EXPECT_FALSE(chooser->recheckTimer.isActive());
    }
}

TEST(TSPreviewChooserTest, AClickChoosesThatPresetOnceAndFreesEverything)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    // Filters alive before the test. Comparing with this number later shows whether copies made
    // for the previews were left behind.
    const int living = AddLevelFilter::living();
    {
        AddLevelFilter pinned(20, "Pinned");
        pinned.pinned = true;
        PresetShelf shelf;
        shelf.levels("Warm", 3);
        // The same shelf and pinned filter serve both rounds, which shows that a closed chooser
        // leaves the presets usable.
        for (bool keepAll : {false, true}) {
            SCOPED_TRACE(keepAll);
            auto chooser = openChooser(1200, 800, photo.get(), shelf, listOf({&pinned}), keepAll);
            SignalLog<TSPreviewChooser, ImageMod*, bool> chosen(chooser.get(), &TSPreviewChooser::previewChosen);
            settleChooser(*chooser);
            // Clicks that miss every preview choose nothing.
            sendMouse(chooser.get(), QEvent::MouseButtonPress, QPoint(60, 500), Qt::LeftButton, Qt::LeftButton);
            // A preview's position is relative to the scrolled content, so it is mapped to the
            // chooser, which receives the event.
            const QPoint inSecond = chooser->items[1].preview->mapTo(chooser.get(), QPoint(20, 20));
            sendMouse(chooser.get(), QEvent::MouseButtonPress, inSecond, Qt::RightButton, Qt::RightButton);
            EXPECT_EQ(chosen.count(), 0u);
            // The press alone makes the choice; no release is sent.
            sendMouse(chooser.get(), QEvent::MouseButtonPress, inSecond, Qt::LeftButton, Qt::LeftButton);
            ASSERT_EQ(chosen.count(), 1u);
            // The signal hands out the caller's own preset, not a copy made for rendering, so the
            // pointer is still good after the chooser has freed its copies.
            EXPECT_EQ(std::get<0>(chosen.calls[0]), shelf.presets[1].get());
            EXPECT_EQ(std::get<1>(chosen.calls[0]), keepAll);
            EXPECT_TRUE(chooser->isHidden());
            // What remains alive is the pinned filter and the three presets on the shelf, hence 1
            // + 3 below.
            EXPECT_TRUE(onlyFixedWidgetsLeft(*chooser));
            // The clones the previews rendered are gone with them.
            EXPECT_EQ(AddLevelFilter::living(), living + 1 + 3);
        }
    }
    EXPECT_EQ(AddLevelFilter::living(), living);
}

TEST(TSPreviewChooserTest, PinnedTilesOnlyUnlessKeepAllAndCropsShapeOnlyThePicture)
{
    // Left half red, right half blue.
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 200, 0, 0));
    for (int y = 0; y < 300; ++y)
        for (int x = 200; x < 400; ++x) {
            // Pixels are three floats in a row. The photo starts out as 200, 0, 0, so moving the
            // 200 from the first to the third value turns red into blue.
            float* p = photo->row(y) + x * 3;
            p[0] = 0;
            p[2] = 200;
        }
    AddLevelFilter pinned(20, "Pinned");
    pinned.pinned = true;
    AddLevelFilter loose(30, "Loose");
    PresetShelf shelf;
    shelf.section("Crops");
    shelf.add(presetOf("Plain", {new AddLevelFilter(1)}));
    shelf.add(presetOf("Left", {cropBy(0, 0.5f, 0, 0), new AddLevelFilter(1)}));
    shelf.add(presetOf("Right", {cropBy(0.5f, 0, 0, 0), new AddLevelFilter(1)}));
    struct Case
    {
        bool keepAll;
        int lift; // what the base filters add
    };
    // Without keepAll only the pinned filter counts, which gives 20; with it the loose one joins
    // for 20 + 30 = 50. The brightest expected value is 200 + 50 + 1 = 251, still below 255, so
    // clipping can't hide a wrong sum.
    for (const Case& c : {Case{false, 20}, Case{true, 50}}) {
        SCOPED_TRACE(c.keepAll);
        auto chooser = openChooser(1200, 800, photo.get(), shelf, listOf({&pinned, &loose}), c.keepAll);
        ASSERT_TRUE(settleChooser(*chooser));
        const auto& items = chooser->items;
        ASSERT_EQ(items[0].preview->displayImage->size(), QSize(300, 225));
        EXPECT_EQ(previewPixel(items[0], 10, 10), qRgb(200 + c.lift + 1, c.lift + 1, c.lift + 1));
        EXPECT_EQ(previewPixel(items[0], 290, 10), qRgb(c.lift + 1, c.lift + 1, 200 + c.lift + 1));
        for (int i : {1, 2}) {
            // A crop inside the preset cuts the base picture; the two halves share the
            // size, so a cached base of the other half would show here.
            const QRgb expected = i == 1 ? qRgb(200 + c.lift + 1, c.lift + 1, c.lift + 1)
                                         : qRgb(c.lift + 1, c.lift + 1, 200 + c.lift + 1);
            ASSERT_EQ(items[i].preview->displayImage->size(), QSize(150, 225));
            // One point near the left edge and one near the right of the 150 pixel wide result:
            // both must have the same colour, so no strip of the other half is left.
            EXPECT_EQ(previewPixel(items[i], 5, 10), expected) << i;
            EXPECT_EQ(previewPixel(items[i], 140, 200), expected) << i;
        }
    }
    {
        // A crop among the base tiles shapes the base picture and is not rendered again.
        std::unique_ptr<ImageModCrop> crop(cropBy(0.5f, 0, 0, 0));
        crop->pinned = true;
        auto chooser = openChooser(1200, 800, photo.get(), shelf, listOf({crop.get()}), false);
        EXPECT_EQ(QSize(chooser->basePicture->width, chooser->basePicture->height), QSize(200, 300));
        // The crop has already been applied to the base picture, so it must not stay in the list,
        // or it would halve the picture a second time.
        EXPECT_EQ(chooser->baseFilters.count, 0);
        ASSERT_TRUE(settleChooser(*chooser));
        // The left half is cut away, so a place that would be red now shows blue: 200 plus the
        // preset's 1.
        EXPECT_EQ(qBlue(previewPixel(chooser->items[0], 10, 10)), 201);
    }
}

TEST(TSPreviewChooserTest, TheTrayMayFreeItsFiltersWhileTheChooserIsOpen)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    PresetShelf shelf;
    shelf.levels("Warm", 6);
    // Held by plain pointers so that the test can delete them while the chooser is open.
    auto* pinned = new AddLevelFilter(20, "Pinned");
    pinned->pinned = true;
    auto* profile = new ImageModColorProfile();
    auto chooser = std::make_unique<TSPreviewChooser>(nullptr);
    chooser->resize(1200, 800);
    // The profile is set before showPreviews, so it is in place when the chooser prepares its
    // rendering.
    chooser->colorProfileFilter = profile;
    chooser->showPreviews(photo.get(), shelf.sections, listOf({pinned}), false);
    chooser->show();
    // An undo or a closed document frees the tray's filters while previews render.
    delete pinned;
    delete profile;
    // The chooser's pointer would otherwise dangle. Rendering has to carry on from the chooser's
    // own copies.
    chooser->colorProfileFilter = nullptr;
    ASSERT_TRUE(settleChooser(*chooser));
    // The deleted filter's 20 is still in every result: 121 for the first preset up to 126 for the
    // sixth.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qRed(previewPixel(chooser->items[static_cast<std::size_t>(i)], 10, 10)), 100 + 20 + i + 1);
}

TEST(TSPreviewChooserTest, TheSectionMenuExpandsAndScrollsToItsSection)
{
    std::unique_ptr<FloatImage> photo(flatPhoto(400, 300, 100, 100, 100));
    PresetShelf shelf;
    shelf.section("Empty"); // no previews: no title, no menu entry
    shelf.levels("First", 6);
    shelf.section("Second", false);
    shelf.add(presetOf("Second 1", {new AddLevelFilter(1)}));
    shelf.levels("Third", 1);
    auto chooser = openChooser(1200, 400, photo.get(), shelf);
    SignalLog<TSPreviewChooser, int, GrowString, bool> enabled(chooser.get(), &TSPreviewChooser::sectionEnabled);
    EXPECT_TRUE(chooser->sections[0].titleLabel->isHidden());
    const QList<QAction*> entries = chooser->menu->actions();
    // The empty section has no entry, so entries and sections count differently: entry 1 is
    // "Second", which is section 2.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "First");
    // Items are numbered across the sections. Six belong to "First", so index 6 is the one preset
    // of the collapsed "Second".
    EXPECT_TRUE(chooser->items[6].preview->isHidden());

    entries[1]->trigger();
    ASSERT_EQ(enabled.count(), 1u);
    EXPECT_TRUE(std::get<2>(enabled.calls[0]));
    EXPECT_FALSE(chooser->items[6].preview->isHidden());
    const QLabel* title = chooser->sections[2].titleLabel;
    // The chosen title comes to rest at y 30, the same distance from the top that the first title
    // has before scrolling.
    EXPECT_EQ(title->mapTo(chooser.get(), QPoint(0, 0)).y(), 30);

    // The last section cannot reach the top: the scroller stops at its end.
    entries[2]->trigger();
    // "Third" was expanded already, so choosing it scrolls without reporting a change.
    EXPECT_EQ(enabled.count(), 1u);
    EXPECT_EQ(chooser->scroller->value, chooser->scroller->maximum);
    EXPECT_EQ(chooser->content->y(), -static_cast<int>(chooser->scroller->maximum));
    settleChooser(*chooser);
}

} // namespace
