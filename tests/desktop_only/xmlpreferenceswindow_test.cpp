/*
 * Checks a preferences window whose controls read their start values from an XML store and write
 * changes back to its file. The fixture builds the window over an empty temporary folder, and the
 * tests then work the controls as a user would. Results are checked in two places: the store in
 * memory, which has the defaults once the window opens, and the file, which appears only after a
 * control changes. The last test recomputes the row layout from the measured widths.
 */
#include "xmlpreferenceswindow.h"

#include "utilities/xmlpreferences.h"

#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A window with the program's four rows over a store in a fresh folder.
struct PreferencesFixture
{
    // The folder is declared before the store, so its path exists when the store is built from it.
    PreferencesFixture() : store(GrowString(folder.file("prefs.xml").c_str())) {}

    XmlPreferencesWindow* open()
    {
        window = std::make_unique<XmlPreferencesWindow>(&parent, &store);
        addStandardPreferenceRows(window.get());
        window->show();
        return window.get();
    }
    // The cast gives null when the row holds another kind of control: row 1 is a check box, the
    // other three are lists.
    QComboBox* choice(int row) const { return qobject_cast<QComboBox*>(window->rowControls[row]); }
    QCheckBox* check(int row) const { return qobject_cast<QCheckBox*>(window->rowControls[row]); }
    std::string stored() const { return testsupport::readFile(folder.file("prefs.xml")); }

    testsupport::TempFolder folder;
    XmlPreferences store;
    QWidget parent;
    // Declared last and so destroyed first, before the parent and the store it was given.
    std::unique_ptr<XmlPreferencesWindow> window;
};

TEST(XmlPreferencesWindow, FirstOpeningShowsTheDefaultsAndWritesNothing)
{
    PreferencesFixture f;
    XmlPreferencesWindow* window = f.open();

    EXPECT_EQ(window->windowTitle(), "Tindralux Preferences");
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(grabImage(*window).size(), QSize(500, 250));
    ASSERT_EQ(window->rowControls.count, 4);
    EXPECT_EQ(window->rowLabels[0]->text(), "Working Color Space (Photos):");
    EXPECT_EQ(window->rowLabels[1]->text(), "Convert Color Space On Load (Photos):");
    EXPECT_EQ(f.choice(0)->currentText(), "Display");
    EXPECT_TRUE(f.check(1)->isChecked());
    EXPECT_EQ(f.choice(2)->currentText(), "3 seconds");
    EXPECT_EQ(f.choice(3)->currentText(), "Display Resolution");

    // The keys exist in the store now, but nothing reached the disk.
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("prefs.xml")));
    // The fallback of -9 would come back if the key were missing, so 1 proves that opening the
    // window stored the default. It is the list index of "3 seconds".
    EXPECT_EQ(f.store.getInt("PreviewVideoLength", -9), 1);
    EXPECT_EQ(f.store.getInt("WorkingColorProfile", -9), 2);
}

TEST(XmlPreferencesWindow, EveryChangeIsWrittenToTheFileAtOnce)
{
    PreferencesFixture f;
    f.open();

    f.check(1)->setChecked(false);
    EXPECT_NE(f.stored().find("<ColorProfileBakeImport type=\"bool\">0</ColorProfileBakeImport>"), std::string::npos);

    f.choice(2)->setCurrentText("Full");
    EXPECT_NE(f.stored().find("<PreviewVideoLength type=\"int\">4</PreviewVideoLength>"), std::string::npos);

    // Only the row that changed moves.
    XmlPreferences reread(GrowString(f.folder.file("prefs.xml").c_str()));
    // Read by a second store from the file alone. The untouched row is there too, with its default
    // of 0, so a change writes more than its own key.
    EXPECT_EQ(reread.getInt("PreviewVideoSize", -9), 0);
    EXPECT_FALSE(reread.getBool("ColorProfileBakeImport", true));

    // "Close" hides; the window stays for the next opening to replace.
    QTest::mouseClick(f.window->closeButton, Qt::LeftButton);
    EXPECT_FALSE(f.window->isVisible());
}

TEST(XmlPreferencesWindow, AStoredIndexOutsideTheListShowsNothingAndIsNeverStoredNegative)
{
    PreferencesFixture f;
    // With false as the last argument the value stays in memory: no file exists when the test
    // looks for one below.
    f.store.setInt("PreviewVideoSize", 9, false);
    f.open();
    EXPECT_EQ(f.choice(3)->currentIndex(), -1);

    f.choice(3)->clear(); // a list that empties itself reports -1
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("prefs.xml")));
    // The 9 is kept although the list cannot show it. Taking -1 for a choice would have
    // overwritten it and created the file.
    EXPECT_EQ(f.store.getInt("PreviewVideoSize", -9), 9);

    f.choice(0)->setCurrentIndex(3);
    EXPECT_NE(f.stored().find("<WorkingColorProfile type=\"int\">3</WorkingColorProfile>"), std::string::npos);
}

TEST(XmlPreferencesWindow, LabelsEndTenPixelsLeftOfTheCentredControlColumn)
{
    PreferencesFixture f;
    XmlPreferencesWindow* window = f.open();
    int widestLabel = 0;
    int widestControl = 0;
    for (int i = 0; i < window->rowLabels.count; i++) {
        widestLabel = std::max(widestLabel, window->rowLabels[i]->width());
        widestControl = std::max(widestControl, window->rowControls[i]->width());
    }
    // The space right of the widest label is shared equally on both sides of the control column.
    // Labels of 240 and controls of 150 pixels would give 250 + 100 / 2 = 300, with the labels
    // ending at 290.
    const int x0 = 10 + widestLabel + (500 - 10 - widestLabel - widestControl) / 2;
    int y = 50;
    for (int i = 0; i < window->rowLabels.count; i++) {
        QLabel* label = window->rowLabels[i];
        QWidget* control = window->rowControls[i];
        // QRect's right() is the last column inside the rectangle, hence the 1 added here and to
        // the button's corner below.
        EXPECT_EQ(label->geometry().right() + 1, x0 - 10) << i;
        EXPECT_EQ(control->pos(), QPoint(x0, y + window->rowOffsets[i])) << i;
        EXPECT_EQ(label->y(), y) << i;
        // The taller of label and control sets the step to the next row. A control's own offset,
        // -5 for the first list, shifts only that control.
        y += std::max(label->height(), control->height()) + 5;
    }
    EXPECT_EQ(window->rowOffsets[0], -5);
    EXPECT_EQ(window->rowOffsets[1], 0);
    QPushButton* close = window->closeButton;
    EXPECT_EQ(close->geometry().bottomRight() + QPoint(1, 1), QPoint(500 - 12, 250 - 12));
}

} // namespace
