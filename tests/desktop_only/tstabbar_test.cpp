/*
 * Checks how a tab sizes itself to its label and how the tab bar places, shows and reports its
 * tabs. The bar tests share a fixture that shows the bar and records the ids carried by its two
 * signals. A click on a close button only reports the id; the test then removes the tab itself, as
 * the bar's owner would.
 */
#include "tstabbar.h"

#include "tspushbutton.h"
#include "tstabbutton.h"

#include <QFontMetrics>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Measures with the tab's own font, so the expected sizes hold whatever font the platform
// supplies.
int labelWidth(const TSTabButton& tab, const char* text)
{
    return QFontMetrics(tab.font()).boundingRect(text).width();
}

TEST(TSTabButtonTest, SizesItselfToItsLabel)
{
    TSTabButton vertical(1, nullptr, "Presets", 1);
    EXPECT_EQ(vertical.font().pixelSize(), 13); // the sheet's type
    EXPECT_EQ(vertical.size(), QSize(23, labelWidth(vertical, "Presets") + 40));
    EXPECT_TRUE(vertical.isChecked());

    TSTabButton horizontal(2, nullptr, "Holiday.jpg", 0);
    EXPECT_EQ(horizontal.size(), QSize(labelWidth(horizontal, "Holiday.jpg") + 44, 28));

    // The new length counts once updateSize runs. Of the 60, 44 is padding, which leaves the 16
    // that the shortened text must fit.
    horizontal.forcedLength = 60;
    horizontal.updateSize();
    EXPECT_EQ(horizontal.size(), QSize(60, 28));
    EXPECT_TRUE(horizontal.shownText.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(horizontal.font()).horizontalAdvance(horizontal.shownText), 16);
}

// The bar is shown at once because isVisible on a tab is true only while its parents are visible
// too.
struct BarFixture
{
    explicit BarFixture(int width = 600) : bar(nullptr)
    {
        bar.resize(width, 28);
        bar.show();
        QObject::connect(&bar, &TSTabBar::tabActivated, [this](int id) { activated.push_back(id); });
        QObject::connect(&bar, &TSTabBar::tabRequestedClose, [this](int id) { closed.push_back(id); });
    }
    TSTabBar bar;
    std::vector<int> activated;
    std::vector<int> closed;
};

TEST(TSTabBarTest, OneDocumentShowsNoTabTwoShowBoth)
{
    BarFixture f;
    f.bar.addTab(7);
    ASSERT_EQ(f.bar.tabs.count, 1);
    EXPECT_FALSE(f.bar.tabs[0]->isVisible());
    EXPECT_EQ(f.bar.currentIndex, 0);

    f.bar.addTab(9);
    ASSERT_EQ(f.bar.tabs.count, 2);
    EXPECT_TRUE(f.bar.tabs[0]->isVisible());
    EXPECT_TRUE(f.bar.tabs[1]->isVisible());
    // Adding a second tab leaves the first one current, and only the current tab shows its close
    // button.
    EXPECT_TRUE(f.bar.tabs[0]->isChecked());
    EXPECT_FALSE(f.bar.tabs[1]->isChecked());
    EXPECT_TRUE(f.bar.closeButtons[0]->isVisible());
    EXPECT_FALSE(f.bar.closeButtons[1]->isVisible());
    EXPECT_EQ(f.bar.tabs[0]->label.c_str(), std::string("Empty Tab"));
    EXPECT_EQ(f.bar.tabs[0]->pos(), QPoint(20, 0));
    EXPECT_EQ(f.bar.tabs[1]->pos(), QPoint(20 + f.bar.tabs[0]->width(), 0));
    EXPECT_EQ(f.bar.closeButtons[1]->geometry(), QRect(3, 8, 18, 18));
    EXPECT_EQ(f.bar.closeButtons[1]->parentWidget(), f.bar.tabs[1]);
}

TEST(TSTabBarTest, CrowdedTabsShareTheWidth)
{
    BarFixture f(400);
    for (int id = 1; id <= 3; ++id) {
        f.bar.addTab(id);
        // The label is set directly on the tab, hence the layoutTabs call below. 400 less 20 at
        // each end is 360, so each tab gets 120 and they start at 20, 140 and 260.
        f.bar.tabs[id - 1]->label = "A long holiday photograph name.jpg";
    }
    f.bar.layoutTabs();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.bar.tabs[i]->width(), 360 / 3) << i;
        EXPECT_TRUE(f.bar.tabs[i]->shownText.startsWith("A long")) << i;
        EXPECT_TRUE(f.bar.tabs[i]->shownText.endsWith(QChar(0x2026))) << i;
        EXPECT_EQ(f.bar.tabs[i]->x(), 20 + i * (360 / 3)) << i;
    }
}

TEST(TSTabBarTest, ClicksReportTheTabsIdNotItsPlace)
{
    BarFixture f;
    f.bar.addTab(7);
    f.bar.addTab(9);
    // x 40 is clear of the close button, which spans 3 to 20. Id 9 sits at index 1, so mixing up
    // the two would show.
    QTest::mouseClick(f.bar.tabs[1], Qt::LeftButton, {}, QPoint(40, 14));
    EXPECT_EQ(f.activated, std::vector<int>{9});
    EXPECT_EQ(f.bar.currentIndex, 1);
    EXPECT_TRUE(f.bar.tabs[1]->isChecked());
    EXPECT_FALSE(f.bar.closeButtons[0]->isVisible());
    ASSERT_TRUE(f.bar.closeButtons[1]->isVisible());

    QTest::mouseClick(f.bar.closeButtons[1], Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(f.closed, std::vector<int>{9});

    // The caller removes the tab; the one left is the only document, so no tab shows.
    f.bar.removeTab(9);
    ASSERT_EQ(f.bar.tabs.count, 1);
    EXPECT_EQ(f.bar.tabs[0]->id, 7);
    EXPECT_EQ(f.bar.closeButtons.count, 1);
    EXPECT_FALSE(f.bar.tabs[0]->isVisible());
}

} // namespace
