/*
 * These tests fill a tooltip box through showInfo, lay it out with layoutContents and then read
 * its labels, size and timer directly. The expected geometry is in exact pixels, built from
 * margins of 10 and 20 around the picture, title and text. LevelFilter and the flat photos give
 * previews whose colour is known beforehand, so one pixel tells which filters ran and which
 * animation frame was drawn. The box is lent a raw source pointer and a list of filters, while the
 * tests keep ownership of both.
 */
#include "tstooltipbox.h"

#include "filters/engine/imagemod.h"
#include "utilities/floatimage.h"

#include "widgettesting.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Paints every colour sample with its Level; with an animator the Level runs from 0 to
// 190 over 20 frames of `secondsPerFrame`.
class LevelFilter : public ImageMod
{
public:
    // The animated form runs for 20 * frameSeconds, so at the default 0.05 it lasts one second.
    // Twenty frames have 19 steps between them, which makes each step 190 / 19 = 10 levels.
    LevelFilter(float level, bool animated, float frameSeconds = 0.05f) : ImageMod("Level", "")
    {
        secondsPerFrame = frameSeconds;
        addVariable(ImageModVariable("Level").setFloat(level, 0, 255, false, false));
        if (animated)
            addFloatAnimator(variableAt(0), GrowString("0 190"), 20 * frameSeconds);
    }
    // A clone keeps the animator and the frame time but starts at Level 0. Whoever needs the
    // current Level must copy the settings as well.
    ImageMod* clone() const override { return new LevelFilter(0, hasAnimators(), secondsPerFrame); }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        // Pixels are channels apart but only colorChannels samples are written, so an alpha
        // channel keeps its values.
        for (int p = 0; p < image.width * image.height; ++p)
            for (int c = 0; c < image.colorChannels; ++c)
                image.buffer[p * image.channels + c] = floatAt(0);
    }
};

std::unique_ptr<FloatImage> photo(int width, int height, float r, float g, float b)
{
    auto image = std::make_unique<FloatImage>(width, height, 3);
    for (int p = 0; p < width * height; ++p) {
        image->buffer[p * 3] = r;
        image->buffer[p * 3 + 1] = g;
        image->buffer[p * 3 + 2] = b;
    }
    return image;
}

QRgb previewPixel(const TSToolTipBox& box)
{
    // One corner pixel is enough because the photos and the filter are uniform across the picture.
    // The preview label must already hold a pixmap.
    return box.previewLabel->pixmap(Qt::ReturnByValue).toImage().pixel(0, 0);
}

TEST(TSToolTipBoxTest, StacksTitleAndTextWithTheirMargins)
{
    struct Case
    {
        const char* title;
        const char* text;
        int titleY; // -1: hidden
        int textY;  // without a title
    };
    const Case cases[] = {{"Exposure", "Brightens or darkens the whole picture.", 20, 0},
                          {"", "Only a text.", -1, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSToolTipBox box(nullptr);
        box.showInfo(GrowString(c.title), GrowString(c.text), nullptr, nullptr);
        box.layoutContents();
        EXPECT_EQ(box.width(), 350);
        EXPECT_FALSE(box.previewLabel->isVisibleTo(&box));
        // isVisibleTo asks whether the label would show if the box did, so the box itself need not
        // be shown.
        EXPECT_EQ(box.titleLabel->isVisibleTo(&box), c.titleY >= 0);
        if (c.titleY >= 0) {
            EXPECT_EQ(box.titleLabel->geometry().topLeft(), QPoint(10, c.titleY));
            EXPECT_EQ(box.titleLabel->width(), 330);
            EXPECT_GT(box.titleLabel->height(), 10);
            // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap
            // of 10.
            EXPECT_EQ(box.textLabel->y(), box.titleLabel->geometry().bottom() + 1 + 10);
        } else {
            EXPECT_EQ(box.textLabel->y(), c.textY);
        }
        EXPECT_GT(box.textLabel->height(), 10);
        EXPECT_EQ(box.height(), box.textLabel->geometry().bottom() + 1 + 20);
        EXPECT_EQ(box.backgroundLabel->size(), box.size());
    }
}

TEST(TSToolTipBoxTest, TheTitleIsPlainTextAndTheTextKeepsItsMarkup)
{
    TSToolTipBox box(nullptr);
    box.showInfo(GrowString("a<b & c"), GrowString("one<br>two"), nullptr, nullptr);
    // The title is escaped before it is wrapped in markup, so a "<" typed in a name cannot start a
    // tag.
    EXPECT_TRUE(box.titleLabel->text().contains("a&lt;b &amp; c"));
    EXPECT_TRUE(box.titleLabel->text().startsWith("<span style=\" font-size:15px; font-weight:bold;\">"));
    EXPECT_EQ(box.textLabel->text(), "one<br>two");
}

TEST(TSToolTipBoxTest, APictureWidensTheBoxAndShowsThePhotoThroughTheFilters)
{
    TSToolTipBox box(nullptr);
    const auto big = photo(700, 600, 100.7f, 50.2f, 200.9f);
    box.sourceImage = big.get();
    GrowArray<ImageMod*> none;
    // An empty list still asks for a picture, unlike the null list of the earlier tests, which
    // hides the preview.
    box.showInfo(GrowString("Title"), GrowString(""), &none, nullptr);
    box.layoutContents();
    EXPECT_EQ(box.previewLabel->size(), QSize(350, 300)); // shrunk into 350 x 300
    // The picture's 350 plus 10 on either side; below, the title starts at 10 + 300 + 10 = 320.
    EXPECT_EQ(box.width(), 370);
    EXPECT_EQ(box.previewLabel->pos(), QPoint(10, 10));
    EXPECT_EQ(box.titleLabel->y(), 320);
    // Fractions are cut off, not rounded: 100.7 becomes 100 and 200.9 becomes 200.
    EXPECT_EQ(previewPixel(box), qRgb(100, 50, 200));

    // Later boxes keep the title's width, and a small photo keeps its size.
    const auto small = photo(40, 30, 10, 20, 30);
    box.sourceImage = small.get();
    LevelFilter level(77, false);
    GrowArray<ImageMod*> list{&level};
    box.showInfo(GrowString("Again"), GrowString(""), &list, nullptr);
    box.layoutContents();
    EXPECT_EQ(box.previewLabel->size(), QSize(40, 30));
    EXPECT_EQ(box.width(), 370);
    EXPECT_EQ(previewPixel(box), qRgb(77, 77, 77));
    EXPECT_FALSE(box.animationTimer.isActive());
}

TEST(TSToolTipBoxTest, AnAnimatedFilterPlaysWhileTheBoxIsShown)
{
    QWidget window;
    TSToolTipBox* box = new TSToolTipBox(&window);
    window.show();
    const auto source = photo(20, 20, 0, 0, 0);
    box->sourceImage = source.get();
    LevelFilter still(30, false);
    LevelFilter moving(0, true);
    GrowArray<ImageMod*> list{&still, &moving};
    // The last argument names the filter whose animation sets the pace. Its 0.05 seconds per frame
    // become an interval of 50 ms.
    box->showInfo(GrowString("Moving"), GrowString(""), &list, &moving);
    box->layoutContents();
    box->show();
    ASSERT_EQ(box->filterClones.count, 2);
    ASSERT_EQ(box->animatedClones.count, 1);
    EXPECT_EQ(box->frameInterval, 50);
    EXPECT_TRUE(box->animationTimer.isActive());
    EXPECT_TRUE(box->animationTimer.isSingleShot());
    EXPECT_EQ(box->animationTimer.interval(), 50);
    // frameNumber is already the next frame to draw, since showInfo has drawn frame 0. The moving
    // filter comes last in the list and overwrites the still one's 30.
    EXPECT_EQ(box->frameNumber, 1);
    EXPECT_EQ(previewPixel(*box), qRgb(0, 0, 0)); // frame 0
    // The timeout signal is raised by name, so the next frame is drawn at once and the test does
    // not depend on real time.
    QMetaObject::invokeMethod(&box->animationTimer, "timeout");
    EXPECT_EQ(box->frameNumber, 2);
    EXPECT_EQ(previewPixel(*box), qRgb(10, 10, 10)); // frame 1
    EXPECT_EQ(moving.floatAt(0), 0); // the tray's own filter is left alone
    EXPECT_TRUE(box->animationTimer.isActive());

    box->hide();
    EXPECT_FALSE(box->animationTimer.isActive());
    box->show();
    EXPECT_TRUE(box->animationTimer.isActive());

    // A frame of no duration still leaves the GUI thread time between frames.
    LevelFilter instant(0, true, 0);
    GrowArray<ImageMod*> fast{&instant};
    box->showInfo(GrowString(""), GrowString("Fast"), &fast, &instant);
    EXPECT_EQ(box->frameInterval, 10);
    // The clones of the previous call are replaced, not added to.
    EXPECT_EQ(box->animatedClones.count, 1);
}

} // namespace
