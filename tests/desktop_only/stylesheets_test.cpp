/*
 * Pins the generated style sheet texts character by character, and checks that two calls of one
 * generator give equal texts in separate storage. The first test compares each text with a
 * literal, so a changed space, colour or order of rules fails it. The second puts the same
 * generators behind one function pointer type and writes into one result to see that the other
 * stays as it was.
 */
#include "stylesheets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StyleSheetsTest, TextsAreExact)
{
    // The compiler joins neighbouring literals with nothing between them, so the expected text has
    // no space or line break between one rule's closing brace and the next selector.
    EXPECT_STREQ(applicationStyleSheet().c_str(),
                 "QWidget {color: #ffffff;font: 12px 'Segoe UI';}QWidget[enabled=\"false\"] {color: #777777;}"
                 "QWidget:disabled {color: #777777;}");
    EXPECT_STREQ(pushButtonStyleSheet(true).c_str(),
                 "QPushButton {color:#ffffff; border-radius:4px; background-color: rgba(55, 133, 205, 255); "
                 "padding-left:15px; padding-right:15px; height:28px;}"
                 "QPushButton::pressed { background-color: rgba(75, 153, 225, 255);}"
                 "QPushButton::disabled { color:rgba(95, 173, 245, 255);}");
    // The plain variant has no rule for the disabled state.
    EXPECT_STREQ(pushButtonStyleSheet(false).c_str(),
                 "QPushButton {color:#ffffff; border-radius:4px; background-color: #646464; "
                 "padding-left:15px; padding-right:15px; height:28px;}"
                 "QPushButton::pressed { background-color: #545454;}");
    EXPECT_STREQ(comboBoxStyleSheet().c_str(),
                 "QComboBox {color:#ffffff; border-radius:4px; background-color: #646464; padding-left:15px; "
                 "padding-right:15px; height:24px;}"
                 "QComboBox::drop-down {border:0px; subcontrol-origin: padding; subcontrol-position: top right; "
                 "width: 0px; padding-right:10px; padding-left:0px;}"
                 "QComboBox::down-arrow {image: url(:/img/down_arrow.png)}"
                 "QComboBox QAbstractItemView { border: 0px; background-color: #000000;}");
    EXPECT_STREQ(floatingMenuStyleSheet().c_str(),
                 "*{font-size:11px;background:transparent;background-image:none;"
                 "border-image: url(:/img/floating_menu_bg_plain.png) 8 8 8 8;border-top: 8px transparent;"
                 "border-bottom: 8px transparent;border-right: 8px transparent;border-left: 8px transparent;}"
                 "QMenu::item::selected {background-color: #323232;}QMenu::item::disabled {color: #444444;}");
}

TEST(StyleSheetsTest, EachCallIsANewEqualText)
{
    using Sheet = GrowString (*)();
    // Lambdas without captures convert to a plain function pointer, which lets both push button
    // variants stand beside the functions that take no argument.
    const Sheet sheets[] = {applicationStyleSheet, comboBoxStyleSheet, floatingMenuStyleSheet,
                            [] { return pushButtonStyleSheet(true); }, [] { return pushButtonStyleSheet(false); }};
    for (Sheet sheet : sheets) {
        GrowString first = sheet();
        const GrowString second = sheet();
        ASSERT_TRUE(first == second);
        EXPECT_NE(first.data, second.data);
        // This has to be a copy: a kept c_str() pointer would follow a change in shared storage
        // and compare equal to itself.
        const std::string before = second.c_str();
        // The texts start with 'Q' or '*', so '#' is a real change in each case.
        first.data[0] = '#';
        EXPECT_EQ(second.c_str(), before);
    }
}

} // namespace
