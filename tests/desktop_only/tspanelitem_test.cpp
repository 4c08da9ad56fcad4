/*
 * Checks how panel rows, big buttons and headers look and react by painting them offscreen and
 * sending them pointer events. Hit areas such as plusRect are placed by painting, so a widget with
 * a plus or a star is grabbed before the pointer is moved over it. Text positions are found by
 * painting two widgets that differ only in their text and taking the rectangle of pixels that
 * differ.
 */
#include "tspanelitembigbutton.h"
#include "tspanelitemheader.h"
#include "tspanelitemlistbutton.h"

#include "paneltesting.h"
#include "widgettesting.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRowWidth = 260;

QPixmap skinPixmap(const char* path)
{
    QPixmap pixmap(path);
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

// The row's picture with the pixmap drawn where the star goes, as the row draws it.
QImage withStar(QWidget& plainRow, const QRect& starRect, const char* star)
{
    QImage image = plainRow.grab().toImage();
    {
        // The painter has to be gone before the image is converted and copied, hence the inner
        // block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(starRect, skinPixmap(star));
    }
    return image.convertToFormat(QImage::Format_ARGB32).copy(starRect);
}

// The row's first argument makes it own the filter and delete it. The row is declared after its
// parent, so it is destroyed first and has left the parent before that deletes its children; the
// filter is created before the row that takes it.
struct ListRow
{
    explicit ListRow(bool showButtons, const char* title = "Exposure")
        : filter(new TitledFilter(title)), row(true, filter, showButtons, true, &parent)
    {
        parent.resize(kRowWidth, 100);
        row.resize(kRowWidth, row.height());
        grabImage(row); // the hit areas are placed by painting
    }
    QWidget parent;
    TitledFilter* filter;
    TSPanelItemListButton row;
};

TEST(TSPanelItemListButton, HoverZonesFollowThePlusAndTheStar)
{
    // Without the buttons the whole row counts as zone 1, the one that otherwise stands for the
    // plus; with them, 0 is the plain row and 2 the star.
    ListRow plain(false);
    for (int x : {4, 100, kRowWidth - 20}) {
        moveMouse(&plain.row, QPoint(x, 18));
        EXPECT_EQ(plain.row.hoverZone(), 1) << x;
    }

    ListRow buttons(true);
    EXPECT_EQ(buttons.row.plusRect, QRect(kRowWidth - 41, 2, 31, 31));
    EXPECT_EQ(buttons.row.starRect, QRect(3, 2, 24, 31));
    // The plus covers x 219 to 249, but its zone runs on to the right edge of the row: 259 at the
    // very top still counts, while 218 no longer does.
    struct Case
    {
        QPoint at;
        int zone;
    } cases[] = {{{kRowWidth - 20, 18}, 1}, {{kRowWidth - 1, 0}, 1}, {{kRowWidth - 42, 18}, 0}, {{10, 18}, 2},
        {{100, 18}, 0}};
    for (const Case& c : cases) {
        moveMouse(&buttons.row, c.at);
        EXPECT_EQ(buttons.row.hoverZone(), c.zone) << c.at.x() << "," << c.at.y();
    }
}

TEST(TSPanelItemListButton, FirstMoveReportsThePlusAndCrossingItAgain)
{
    ListRow r(true);
    SignalLog spy(&r.row, &TSPanelItemListButton::plusHoverChanged);
    moveMouse(&r.row, QPoint(100, 18));
    moveMouse(&r.row, QPoint(110, 18));
    EXPECT_EQ(spy.count(), 1u);
    moveMouse(&r.row, QPoint(kRowWidth - 20, 18));
    EXPECT_EQ(spy.count(), 2u);
    EXPECT_EQ(std::get<0>(spy.calls[1]), &r.row);
    // Leaving forgets the hover state, so coming back counts as a first move again. Leave and
    // return together add one report.
    sendEnterLeave(&r.row, QEvent::Leave);
    EXPECT_EQ(r.row.currentPlusPixmap, nullptr);
    moveMouse(&r.row, QPoint(kRowWidth - 20, 18));
    EXPECT_EQ(spy.count(), 3u);
}

TEST(TSPanelItemListButton, FileRowWithoutPathDrawsNoText)
{
    QWidget parent;
    TSPanelItemListButton empty(false, nullptr, false, false, &parent);
    TSPanelItemListButton named(false, nullptr, false, false, &parent);
    named.filePath = "/photos/holiday.jpg";
    for (TSPanelItemListButton* row : {&empty, &named})
        row->resize(kRowWidth, row->height());
    const QImage emptyImage = grabImage(empty);
    const QImage namedImage = grabImage(named);
    // The name is drawn from x 9 on; the empty row is only the background there.
    const QRect text = differingPixels(emptyImage, namedImage);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 9);
    EXPECT_LE(text.bottom(), 24);
    // With no text, row 18 has a single colour, so its middle pixel can stand for the background.
    // The scan stops 20 pixels short of the right edge.
    const QRgb middle = emptyImage.pixel(kRowWidth / 2, 18);
    for (int x = 9; x < kRowWidth - 20; ++x)
        ASSERT_EQ(emptyImage.pixel(x, 18), middle) << x;
}

TEST(TSPanelItemListButton, StarredRowShowsTheStarForWhereThePointerIs)
{
    ListRow plainRow(true);
    const QImage plain = grabImage(plainRow.row);
    QWidget& row = plainRow.row;

    ListRow r(true);
    r.row.starred = true;
    const QRect star = r.row.starRect;
    const QImage on = withStar(row, star, ":/img/panel_button_star_empty.png");
    const QImage high = withStar(row, star, ":/img/panel_button_star_high.png");
    const QImage low = withStar(row, star, ":/img/panel_button_star_low.png");
    // If the pixmaps failed to load, nothing would be drawn and the three pictures would be equal,
    // so the checks below would prove nothing.
    ASSERT_NE(on, high);
    ASSERT_NE(high, low);

    // A starred row keeps the empty star while the pointer is away from it; on the star it turns
    // high, and low while the row is held down.
    EXPECT_EQ(grabImage(r.row).copy(star), on);
    moveMouse(&r.row, QPoint(100, 18));
    EXPECT_EQ(grabImage(r.row).copy(star), on);
    moveMouse(&r.row, QPoint(12, 18));
    EXPECT_EQ(grabImage(r.row).copy(star), high);
    r.row.setDown(true);
    EXPECT_EQ(grabImage(r.row).copy(star), low);
    r.row.setDown(false);

    // Not starred: nothing away from the row, the low star on it away from the star.
    sendEnterLeave(&r.row, QEvent::Leave);
    r.row.starred = false;
    EXPECT_EQ(grabImage(r.row).copy(star), plain.copy(star));
    moveMouse(&r.row, QPoint(100, 18));
    EXPECT_EQ(grabImage(r.row).copy(star), low);
}

TEST(TSPanelItemListButton, RightClickReportsWithoutPressing)
{
    ListRow r(true);
    SignalLog pressed(static_cast<QAbstractButton*>(&r.row), &QAbstractButton::pressed);
    SignalLog right(&r.row, &TSPanelItemListButton::buttonRightClicked);
    QTest::mouseClick(&r.row, Qt::RightButton, Qt::NoModifier, QPoint(100, 18));
    EXPECT_EQ(pressed.count(), 0u);
    EXPECT_EQ(right.count(), 1u);
    QTest::mouseClick(&r.row, Qt::LeftButton, Qt::NoModifier, QPoint(100, 18));
    EXPECT_EQ(pressed.count(), 1u);
}

TEST(TSPanelItemListButton, AnOwningRowDeletesItsFilterAndACopyStandsForItsRow)
{
    bool ownedDeleted = false;
    bool borrowedDeleted = false;
    TitledFilter borrowed("Borrowed", &borrowedDeleted);
    {
        QWidget parent;
        // The rows are children of parent and are deleted with it at the end of the block; only
        // the first was told to own its filter. borrowed lives on the stack, so deleting it
        // through a row would be an error.
        auto* owning = new TSPanelItemListButton(true, new TitledFilter("Owned", &ownedDeleted), true, true, &parent);
        auto* plain = new TSPanelItemListButton(false, &borrowed, true, false, &parent);
        auto* copy = new TSPanelItemListButton(plain, &parent);
        auto* copyOfCopy = new TSPanelItemListButton(copy, &parent);
        EXPECT_STREQ(owning->title.c_str(), "Owned");
        EXPECT_TRUE(copy->linked && copy->starred && copy->showPlus && !copy->hasMenu && !copy->ownsFilter);
        EXPECT_EQ(copy->linkedImageMod(), &borrowed);
        EXPECT_EQ(copyOfCopy->linkedImageMod(), &borrowed);
        plain->filter = nullptr; // a copy follows its link, not its own pointer
        EXPECT_EQ(copy->linkedImageMod(), nullptr);
        // Capture begins just before the block ends, when the parent deletes its rows. The exact
        // text also shows a single deletion, not one for each of the four rows.
        testing::internal::CaptureStdout();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "actually deleting the mod with this button\n");
    EXPECT_TRUE(ownedDeleted);
    EXPECT_FALSE(borrowedDeleted);
}

// The lowest row of pixels the text changes.
int textBottom(TSPanelItemBigButton& withText, TSPanelItemBigButton& without)
{
    return differingPixels(grabImage(withText), grabImage(without)).bottom();
}

TEST(TSPanelItemBigButton, TextBaselineSitsBelowTheMiddle)
{
    // For 43, int(43 x 0.5 + 6) is 27, so the text ends on row 26; for 56 the baseline is 34 and
    // the last row 33.
    for (int height : {43, 56}) {
        QWidget parent;
        TSPanelItemBigButton text(1, "EEE", false, &parent, height);
        TSPanelItemBigButton empty(1, "", false, &parent, height);
        for (TSPanelItemBigButton* b : {&text, &empty})
            b->resize(kRowWidth, b->height());
        // A capital without descender ends on the row above its baseline.
        EXPECT_EQ(textBottom(text, empty), int(height * 0.5 + 6) - 1) << height;
    }
    QWidget parent;
    // A height of 0 stands for the default, 56.
    EXPECT_EQ(TSPanelItemBigButton(1, "", false, &parent, 0).height(), 56);
}

TEST(TSPanelItemBigButton, PlusDecidesWhetherAPressAppends)
{
    QWidget parent;
    TSPanelItemBigButton noPlus(3, "Crop", false, &parent, 43);
    // Without a plus a press appends wherever the pointer is. With one, it appends only while the
    // pointer is on the plus, and leaving clears that.
    EXPECT_TRUE(noPlus.pressAppends());
    TSPanelItemBigButton plus(3, "Crop", true, &parent, 56);
    plus.resize(kRowWidth, plus.height());
    grabImage(plus);
    EXPECT_EQ(plus.plusRect, QRect(kRowWidth - 53, 12, 31, 31));
    moveMouse(&plus, QPoint(100, 28));
    EXPECT_FALSE(plus.pressAppends());
    moveMouse(&plus, QPoint(kRowWidth - 40, 28));
    EXPECT_TRUE(plus.pressAppends());
    sendEnterLeave(&plus, QEvent::Leave);
    EXPECT_FALSE(plus.pressAppends());
}

// The leftmost column the header's name changes. (A blank keeps the arrow away from
// where the name starts.)
int nameLeft(const char* iconPath)
{
    QWidget parent;
    TSPanelItemHeader named("Hue", &parent, iconPath);
    TSPanelItemHeader unnamed(" ", &parent, iconPath);
    for (TSPanelItemHeader* h : {&named, &unnamed})
        h->resize(kRowWidth, h->height());
    // Both headers draw the same icon, so it cancels out and only the name differs.
    return differingPixels(grabImage(named), grabImage(unnamed)).left();
}

TEST(TSPanelItemHeader, NameStartsAfterTheIcon)
{
    // The glyph's side bearing may take a pixel or two.
    EXPECT_GE(nameLeft(":/img/tools_icon_basics.png"), 40);
    EXPECT_LE(nameLeft(":/img/tools_icon_basics.png"), 42);
    EXPECT_GE(nameLeft(""), 9);
    EXPECT_LE(nameLeft(""), 11);
}

TEST(TSPanelItemHeader, LeftPressTogglesOtherButtonsDoNot)
{
    QWidget parent;
    TSPanelItemHeader header("Light", &parent, "");
    EXPECT_EQ(header.height(), 50);
    SignalLog toggled(&header, &TSPanelItemHeader::headerToggled);
    // Taken before the first click, as the reference for the arrow after the toggle.
    const QImage expanded = grabImage(header);
    QTest::mouseClick(&header, Qt::RightButton);
    EXPECT_EQ(toggled.count(), 0u);
    EXPECT_FALSE(header.collapsed);
    QTest::mouseClick(&header, Qt::LeftButton);
    EXPECT_EQ(toggled.count(), 1u);
    EXPECT_TRUE(header.collapsed);
    EXPECT_NE(grabImage(header), expanded); // the arrow turned
}

} // namespace
