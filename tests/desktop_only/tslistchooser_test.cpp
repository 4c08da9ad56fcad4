/*
 * Checks a chooser made of a button with the current name and a list that opens above it and
 * answers to mouse, keys, wheel and focus. The Chooser fixture builds one in a window and logs its
 * four signals, and many tests compare that log after each action. Opening sends toggled, the
 * first hover aboutToChange, and a choice, a kept item or a lost focus sends changed before the
 * closing toggled; closing with the button sends no changed. The last test covers the functions
 * that tie a chooser to a variable.
 */
#include "tslistchooser.h"

#include "filters/engine/imagemodvariable.h"
#include "screendevicepixelratio.h"
#include "tsscroller.h"

#include "paneltesting.h"
#include "widgettesting.h"

#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A chooser set up as the control builder does it, with a log of its signals.
struct Chooser
{
    explicit Chooser(const std::vector<const char*>& names, int separator = -1, int current = 0)
    {
        window.resize(500, 1200);
        chooser = new TSListChooser(&window);
        // Far enough down for a list of up to 500 pixels to fit above the button.
        chooser->move(100, 1000);
        // Serves as another widget that can take the focus from the list.
        other = new QLineEdit(&window);
        other->move(300, 1100);
        TSListChooserList* list = chooser->list;
        list->maxListHeight = 500;
        for (const char* name : names) {
            // The button and the list each keep the names, so a row number must mean the same
            // entry in both.
            chooser->items.append(name);
            list->names.append(name);
        }
        list->separatorIndex = separator;
        // The layout comes after the names, the height limit and the separator, because the row
        // positions and the list's size depend on them. Placing the list above the button further
        // down needs the final height in turn.
        list->layoutItems();
        list->currentRow = list->hoveredRow = current;
        chooser->currentIndex = current;
        chooser->updateButtonText();
        chooser->positionList();
        // Connected last, so that nothing done during the setup gets into the log.
        record(&TSListChooser::itemAboutToChange, "aboutToChange");
        record(&TSListChooser::itemHovered, "hovered");
        record(&TSListChooser::itemChanged, "changed");
        record(&TSListChooser::listToggled, "toggled");
    }

    void record(void (TSListChooser::*signal)(QWidget*), const char* name)
    {
        QObject::connect(chooser, signal, [this, name](QWidget* sender) {
            // A signal that carries the wrong widget becomes an entry no test expects, and so
            // fails the comparison.
            log.push_back(sender == chooser ? name : "from another");
        });
    }

    std::vector<std::string> take()
    {
        // Swapping empties the log, so each comparison covers only what happened since the one
        // before.
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    // The middle of a row's band in the list.
    QPoint rowPoint(int row) const
    {
        const TSListChooserList* list = chooser->list;
        // rowTops holds one entry more than there are rows, the end of the last one, so row + 1 is
        // valid for the last row too. Unscrolled, with tops at 10 and 32, row 0 gives 21 + 2 = 23.
        // The scroll offset is zero or negative and is therefore added.
        return QPoint(30, list->scrollOffset + (list->rowTops[row] + list->rowTops[row + 1]) / 2 + 2);
    }

    QWidget window;
    TSListChooser* chooser;
    QLineEdit* other;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(TSListChooser, SeparatorRowCarriesTheGapAndTheLine)
{
    Chooser c({"A", "B", "C", "D"}, 2);
    TSListChooserList* list = c.chooser->list;
    // Rows are 22 high and start at 10. The separator row C takes a gap of 10 as well, so D starts
    // at 54 + 32 = 86. The last entry is the end of D, and 6 pixels below it make up the height of
    // 114.
    EXPECT_EQ(std::vector<int>(list->rowTops.begin(), list->rowTops.end()), (std::vector<int>{10, 32, 54, 86, 108}));
    EXPECT_EQ(list->height(), 114);
    EXPECT_EQ(list->width(), 120);

    list->hoveredRow = 2;
    const QImage image = grabImage(*list);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb band = qRgb(50, 50, 50);
    // The line is a single pixel high, 5 below C's top at 54 and so in the middle of the gap.
    EXPECT_EQ(image.pixel(60, 59), white);
    EXPECT_NE(image.pixel(60, 58), white);
    EXPECT_NE(image.pixel(60, 60), white);
    // The highlight of C starts under the gap and ends where D begins.
    EXPECT_EQ(image.pixel(100, 64), band);
    EXPECT_EQ(image.pixel(100, 85), band);
    EXPECT_NE(image.pixel(100, 63), band);
    EXPECT_NE(image.pixel(100, 86), band);
    EXPECT_EQ(image.pixel(4, 70), band);
    EXPECT_NE(image.pixel(3, 70), band);

    // No separator: rows follow each other without gap.
    Chooser plain({"A", "B", "C"});
    EXPECT_EQ(std::vector<int>(plain.chooser->list->rowTops.begin(), plain.chooser->list->rowTops.end()),
        (std::vector<int>{10, 32, 54, 76}));
}

TEST(TSListChooser, OpensCentredAboveTheButton)
{
    Chooser c({"A", "B", "C", "D"}, 2);
    EXPECT_FALSE(c.chooser->list->isVisibleTo(&c.window));
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    EXPECT_TRUE(c.chooser->list->isVisibleTo(&c.window));
    // The list is 120 wide on a button of 130, hence 5 to the right. Its bottom edge reaches 4
    // pixels into the button: 1000 + 4 - 114 = 890.
    EXPECT_EQ(c.chooser->list->pos(), QPoint(100 + 5, 1000 + 4 - 114));
    EXPECT_EQ(c.take(), (Log{"toggled"}));
}

TEST(TSListChooser, PressInTheTopMarginKeepsTheItemAndCloses)
{
    Chooser c({"A", "B", "C"}, -1, 1);
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    // The first row starts at y 10, so y 5 hits none, which the list marks as row -1.
    moveMouse(c.chooser->list, QPoint(30, 5));
    EXPECT_EQ(c.chooser->list->hoveredRow, -1);
    QTest::mouseClick(c.chooser->list, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    EXPECT_EQ(c.chooser->currentIndex, 1);
    EXPECT_FALSE(c.chooser->list->isVisibleTo(&c.window));
    // Even a hover outside the rows starts the period, and changed is sent although the item stays
    // the same.
    EXPECT_EQ(c.take(), (Log{"toggled", "aboutToChange", "hovered", "changed", "toggled"}));
    // A hover outside the rows reports the current item.
    EXPECT_EQ(c.chooser->hoveredIndex, 1);
}

TEST(TSListChooser, KeysMoveTheHoverReturnChoosesEscapeKeeps)
{
    Chooser c({"A", "B", "C", "D"}, -1, 1);
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    QTest::keyClick(c.chooser->list, Qt::Key_Down);
    QTest::keyClick(c.chooser->list, Qt::Key_Down);
    QTest::keyClick(c.chooser->list, Qt::Key_Down); // stops at the last row
    EXPECT_EQ(c.chooser->hoveredIndex, 3);
    QTest::keyClick(c.chooser->list, Qt::Key_Return);
    EXPECT_EQ(c.chooser->currentIndex, 3);
    EXPECT_EQ(c.chooser->text(), "D");
    // The third key leaves the hover on row 3 but reports it again, which makes three hovered
    // entries for two moves.
    EXPECT_EQ(c.take(), (Log{"toggled", "aboutToChange", "hovered", "hovered", "hovered", "changed", "toggled"}));

    QTest::mouseClick(c.chooser, Qt::LeftButton);
    // Five steps are more than the three from row 3 to the top, so the hover has to stop at the
    // first row.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(c.chooser->list, Qt::Key_Up);
    EXPECT_EQ(c.chooser->hoveredIndex, 0);
    QTest::keyClick(c.chooser->list, Qt::Key_Escape);
    // The hover stands on row 0 here, but Escape goes back to the entry chosen before.
    EXPECT_EQ(c.chooser->currentIndex, 3);
    EXPECT_FALSE(c.chooser->list->isVisibleTo(&c.window));
    const Log log = c.take();
    EXPECT_EQ(log.front(), "toggled");
    // The number of hovered entries is left open; what counts is that the period starts once and
    // ends with changed and toggled.
    EXPECT_EQ(std::count(log.begin(), log.end(), "aboutToChange"), 1);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (Log{"changed", "toggled"}));
}

TEST(TSListChooser, TheButtonClosesWithoutAChange)
{
    Chooser c({"A", "B", "C"});
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    moveMouse(c.chooser->list, c.rowPoint(1));
    moveMouse(c.chooser->list, c.rowPoint(2));
    moveMouse(c.chooser->list, c.rowPoint(2));
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    EXPECT_EQ(c.chooser->currentIndex, 0);
    // Unlike a repeated key, a second mouse move on the same row is not reported: three moves give
    // two hovered entries. Closing by the button leaves out changed.
    EXPECT_EQ(c.take(), (Log{"toggled", "aboutToChange", "hovered", "hovered", "toggled"}));

    // Without hover notification the list still marks the period's start.
    c.chooser->hoverNotification = false;
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    moveMouse(c.chooser->list, c.rowPoint(1));
    QTest::mouseClick(c.chooser->list, Qt::LeftButton, Qt::NoModifier, c.rowPoint(1));
    EXPECT_EQ(c.chooser->currentIndex, 1);
    EXPECT_EQ(c.take(), (Log{"toggled", "aboutToChange", "changed", "toggled"}));
}

TEST(TSListChooser, LosingTheFocusOutsideTheButtonClosesOnTheCurrentItem)
{
    Chooser c({"A", "B", "C"}, -1, 2);
    c.window.show();
    QApplication::setActiveWindow(&c.window);
    // Keyboard focus needs a window that is shown and active; the tests before this one do without
    // by asking isVisibleTo.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));

    // On losing the focus the list looks at where the pointer is. If it closed while the pointer
    // is over the button, the click on the button would find it closed and open it again.
    QCursor::setPos(c.chooser->mapToGlobal(QPoint(10, 10)));
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    ASSERT_TRUE(c.chooser->list->hasFocus());
    c.other->setFocus(); // the pointer is over the button: the list stays
    EXPECT_TRUE(c.chooser->list->isVisible());
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    EXPECT_EQ(c.take(), (Log{"toggled", "toggled"}));

    QTest::mouseClick(c.chooser, Qt::LeftButton);
    ASSERT_TRUE(c.chooser->list->hasFocus());
    // With the pointer away from the button, the same loss of focus closes the list.
    QCursor::setPos(c.other->mapToGlobal(QPoint(5, 5)));
    c.other->setFocus();
    EXPECT_FALSE(c.chooser->list->isVisible());
    EXPECT_EQ(c.chooser->currentIndex, 2);
    // Nothing was hovered in this period, so there is no aboutToChange, yet changed is still sent.
    EXPECT_EQ(c.take(), (Log{"toggled", "changed", "toggled"}));

    // A choice that hides the list moves the focus too; it closes the period once.
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    QTest::keyClick(c.chooser->list, Qt::Key_Up);
    QTest::keyClick(c.chooser->list, Qt::Key_Return);
    EXPECT_EQ(c.chooser->currentIndex, 1);
    EXPECT_EQ(c.take(), (Log{"toggled", "aboutToChange", "hovered", "changed", "toggled"}));
}

TEST(TSListChooser, LongListsScrollWithinTheirRows)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("Row " + std::to_string(i));
    // The pointers are taken once all names are in place, because a growing vector moves its
    // strings and pointers taken earlier could dangle.
    std::vector<const char*> pointers;
    for (const std::string& n : names)
        pointers.push_back(n.c_str());
    Chooser c(pointers);
    TSListChooserList* list = c.chooser->list;
    EXPECT_EQ(list->height(), 500);
    // The furthest the list may scroll: its 40 rows end at 10 + 880 = 890 and must stop 6 above
    // the bottom edge, so the offset is 500 - 6 - 890 = -396.
    const int lowest = 500 - 6 - (10 + 40 * 22);
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    EXPECT_TRUE(list->scroller->handle->isVisibleTo(list));

    for (int i = 0; i < 10; ++i) {
        sendWheel(list, QPoint(30, 100), -120);
        EXPECT_LE(list->scrollOffset, 0);
        EXPECT_GE(list->scrollOffset, lowest);
    }
    EXPECT_EQ(list->scrollOffset, lowest);
    // The scroller counts the same distance as a positive number.
    EXPECT_EQ(list->scroller->value, float(-lowest));

    // The keys keep the hovered row in view.
    for (int i = 0; i < 39; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    // From any of the 40 rows, 39 steps up are enough to arrive here.
    EXPECT_EQ(list->hoveredRow, 0);
    EXPECT_EQ(list->scrollOffset, 0);
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(list, Qt::Key_Down);
        const int top = list->scrollOffset + list->rowTops[list->hoveredRow];
        EXPECT_GE(top, list->topMargin);
        // A row 22 high with 6 pixels kept free below it fits whole only if its top is at 472 or
        // above.
        EXPECT_LE(top, 500 - 22 - 6);
    }
    // Far more than the distance left, to show that scrolling up is held at 0.
    sendWheel(list, QPoint(30, 100), 5000);
    EXPECT_EQ(list->scrollOffset, 0);

    // Opening shows the current row.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    // The 30 steps down from row 0 ended here, and Return made it the current row.
    EXPECT_EQ(list->currentRow, 30);
    const int top = list->scrollOffset + list->rowTops[30];
    EXPECT_GE(top, list->topMargin);
    EXPECT_LE(top, 500 - 22 - 6);
}

TEST(TSListChooser, ButtonShowsTheCurrentNameElidedBesideTheArrow)
{
    Chooser c({"Short", "A rather long name that does not fit on the button at all"});
    c.window.show(); // resizes arrive as events
    EXPECT_EQ(c.chooser->text(), "Short");
    c.chooser->currentIndex = 1;
    c.chooser->updateButtonText();
    const QString shown = c.chooser->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The name may use what 49 reserved pixels leave of the button's 130, which is 81.
    EXPECT_LE(c.chooser->fontMetrics().horizontalAdvance(shown), 130 - 49);
    // The button text is not updated by hand here: the resize alone has to bring back the full
    // name.
    c.chooser->resize(600, 20); // wider, the whole name fits
    EXPECT_EQ(c.chooser->text().toStdString(), "A rather long name that does not fit on the button at all");
    // There are only two items, so this index has no name and the button must show an empty text.
    c.chooser->currentIndex = 7;
    c.chooser->updateButtonText();
    EXPECT_EQ(c.chooser->text(), "");

    EXPECT_EQ(c.chooser->arrow->geometry(), QRect(0, 17, 16, 11));
}

// The button's panel rule reaches its arrow too: its borders and padding must not crop
// the arrow picture down to a stray tick at the button's left.
TEST(TSListChooser, TheArrowIsDrawnWhole)
{
    Chooser c({"None", "Square"});
    c.chooser->resize(130, 48); // as the tile controls show it
    c.window.show();
    // Brought to the arrow widget's size of 16 x 11, so that the two can be compared pixel by
    // pixel.
    const QImage picture = skinPixmapForScreen(":/img/list_chooser_arrow.png")
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32)
                               .scaled(16, 11);
    const QImage arrow = paintedPixels(*c.chooser->arrow);
    ASSERT_EQ(arrow.size(), picture.size());
    EXPECT_EQ(paintedBounds(arrow), paintedBounds(picture));
    EXPECT_TRUE(differingPixels(arrow, picture).isEmpty()) << "differ in " << differingPixels(arrow, picture).x();

    // On the button, the chevron's light pixels stand where the picture puts them.
    const QImage button = paintedPixels(*c.chooser);
    // Finds the smallest rectangle around the pixels that are both fairly opaque and light, which
    // leaves out a dark background. If there are none, the rectangle stays empty.
    const auto lightPixels = [](const QImage& image, QRect area) {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) > 120)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    // The arrow sits at (0, 17) on the button, so the picture's bounds are moved there before
    // comparing.
    const QRect expected = lightPixels(picture, picture.rect()).translated(0, 17);
    // Two empty rectangles would compare equal even with no arrow drawn.
    ASSERT_FALSE(expected.isEmpty());
    // Only the left 30 pixels are searched, so that the name further right cannot widen the
    // bounds.
    EXPECT_EQ(lightPixels(button, QRect(0, 0, 30, 48)), expected);
}

} // namespace

TEST(TSListChooser, ControlRowFollowsTheChoiceButNotWhileItsEntryIsHovered)
{
    QWidget window;
    window.resize(500, 900);
    ImageModVariable variable("Method");
    variable.setChoice({GrowString("Soft"), GrowString("Hard"), GrowString("Linear")}, 1, 1);
    // Turns up again below as the chooser's hoverNotification.
    variable.hoverPreview = false;
    TSListChooser* chooser = makeListControl(&window, variable);
    EXPECT_TRUE(chooser->isHidden());
    // The list belongs to the window and not to the button, since Qt clips a child to its parent
    // and the list opens outside the button.
    EXPECT_EQ(chooser->list->parentWidget(), &window);
    EXPECT_EQ(chooser->items.count, 3);
    EXPECT_EQ(chooser->currentIndex, 1);
    EXPECT_EQ(chooser->list->hoveredRow, 1);
    EXPECT_EQ(chooser->list->separatorIndex, 1);
    EXPECT_EQ(chooser->list->maxListHeight, 500);
    EXPECT_FALSE(chooser->hoverNotification);
    EXPECT_TRUE(chooser->text().startsWith("Hard"));

    chooser->currentIndex = 2;
    writeListControl(*chooser, variable);
    EXPECT_EQ(variable.choiceData()->selectedIndex, 2);
    // Writing the choice sets both indices of the variable, not just the selected one.
    EXPECT_EQ(variable.choiceData()->secondIndex, 2);

    // A sync takes over the variable's index only if it names an entry and is not the one being
    // hovered. From 2, an index of 0 with no hover is taken, 1 with row 1 hovered is ignored, and
    // 3 lies beyond the entries 0 to 2.
    struct Case
    {
        int selected;
        int hovered;
        int current; // afterwards, from 2
    } cases[] = {
        {0, -1, 0},
        {1, 1, 2}, // a hover preview of entry 1: the chooser keeps its entry
        {3, -1, 2}, // no such entry
    };
    for (const Case& c : cases) {
        // Set again for each case, as the one before may have moved it.
        chooser->currentIndex = 2;
        chooser->hoveredIndex = c.hovered;
        variable.choiceData()->selectedIndex = c.selected;
        syncListControl(*chooser, variable);
        EXPECT_EQ(chooser->currentIndex, c.current) << c.selected;
    }
}
