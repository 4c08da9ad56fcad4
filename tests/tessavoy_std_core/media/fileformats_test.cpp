/*
 * Checks the tables that say which image and video formats can be opened and saved, and the
 * lookups built on them. The tests read the same tables by several routes, as flat extension
 * lists, as lists per category, as parallel name, extension and option lists, and by asking
 * whether a path belongs to a category, so a changed table row usually has to be changed in more
 * than one test. The parallel lists match by index, and the table getters append to lists that the
 * caller owns.
 */
#include "media/fileformats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the strings into standard types so that a whole list can be compared with one
// expectation, order and duplicates included.
std::vector<std::string> texts(const GrowArray<GrowString>& list)
{
    std::vector<std::string> out;
    for (const GrowString& s : list)
        out.emplace_back(s.c_str());
    return out;
}

TEST(FileFormats, OpenImageExtensionsAreEachListedOnceInTableOrder)
{
    const std::vector<std::string> expected = {"jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "crw", "cr2",
        "cr3", "nef", "nrw", "dng", "arw", "sr2", "raf", "mrw", "pef", "rw2", "orf", "rwl"};
    EXPECT_EQ(getOpenImageExtensions(), expected);
    EXPECT_EQ(texts(getOpenImageExtensionList()), expected);
    // One table row holds its extensions in one string parted by spaces; the flat lists above are
    // those strings split, so "jpg jpeg" gives two entries.
    EXPECT_EQ(getOpenImageFormats().front(), (std::pair<std::string, std::string>("Jpeg Image", "jpg jpeg")));
    EXPECT_EQ(getOpenImageFormats().size(), 5u);
}

TEST(FileFormats, CategoriesListEveryExtensionWithDuplicates)
{
    // png, tif and tiff come twice because the 8-bit and the 16-bit formats have rows of their
    // own, and this list does not merge them.
    EXPECT_EQ(texts(getExtensionsForFileCategory(kFileCategorySaveImage)),
        (std::vector<std::string>{"jpg", "jpeg", "png", "tif", "tiff", "png", "tif", "tiff"}));
    EXPECT_EQ(texts(getExtensionsForFileCategory(kFileCategoryOpenVideo)),
        (std::vector<std::string>{"mov", "m4v", "avi", "mp4", "mpeg", "mpg", "wmv", "r3d"}));
    EXPECT_EQ(texts(getOpenVideoExtensionList()), texts(getExtensionsForFileCategory(kFileCategoryOpenVideo)));
    EXPECT_EQ(texts(getExtensionsForFileCategory(kFileCategorySaveVideo)),
        (std::vector<std::string>{"mov", "mp4", "m4v"}));
    // Categories run from 0 to 3. A number on either side of that range gives an empty list.
    EXPECT_EQ(getExtensionsForFileCategory(4).count, 0);
    EXPECT_EQ(getExtensionsForFileCategory(-1).count, 0);
}

TEST(FileFormats, PathsFallIntoCategoriesByTheirLastExtensionIgnoringCase)
{
    struct Case
    {
        const char* path;
        // Indexed by category number: open image, save image, open video, save video. So heic is
        // true at 0 alone, since it can be opened but not saved.
        bool inCategory[4];
    } cases[] = {
        {"/photos/IMG_1.JPG", {true, true, false, false}},
        {"/photos/a.heic", {true, false, false, false}},
        {"clip.MOV", {false, false, true, true}},
        {"clip.r3d", {false, false, true, false}},
        {"/p/a.jpg", {true, true, false, false}},
        {"a.jpeg", {true, true, false, false}},
        {"a.wmv", {false, false, true, false}},
        {"a.tar.gz", {false, false, false, false}},
        {"a.jpg.gz", {false, false, false, false}},
        {"a.", {false, false, false, false}},
        {"a", {false, false, false, false}},
        {"", {false, false, false, false}},
        {"a.Jpg", {true, true, false, false}},
        {"a.jp", {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int category = 0; category < 4; ++category)
            EXPECT_EQ(isFileOfCategory(c.path, category), c.inCategory[category]) << c.path << " " << category;
    // An unknown category holds no file, even one whose extension is in the tables.
    EXPECT_FALSE(isFileOfCategory("a.jpg", 7));
}

TEST(FileFormats, CaseFoldingIsAsciiOnly)
{
    // A Turkish dotted capital I is not an "i": "tİf" is no TIFF.
    EXPECT_FALSE(isFileOfCategory("a.t\xc4\xb0" "f", kFileCategoryOpenImage));
    EXPECT_TRUE(isPngOrTiffExtension("TIFF"));
    EXPECT_TRUE(isPngOrTiffExtension("Png"));
    EXPECT_TRUE(isPngOrTiffExtension("tif"));
    EXPECT_FALSE(isPngOrTiffExtension("jpg"));
    EXPECT_FALSE(isPngOrTiffExtension(""));
}

TEST(FileFormats, SaveTablesCarryTheirOptions)
{
    GrowArray<GrowString> names, extensions;
    GrowArray<FileFormatOption> options;
    getSaveImageFormatTable(names, extensions, &options);
    EXPECT_EQ(texts(names),
        (std::vector<std::string>{"Jpeg Image", "PNG Image", "Tiff Image", "PNG-16 Image", "Tiff-16 Image"}));
    EXPECT_EQ(texts(extensions), (std::vector<std::string>{"jpg jpeg", "png", "tif tiff", "png", "tif tiff"}));
    ASSERT_EQ(options.count, 5);
    const int flags[] = {1, 0, 0, 0, 0};
    // The code follows the depth of the format: 6 for the three 8-bit rows and 7 for the two
    // 16-bit ones. sampleBits stays 8 in all five, so it cannot be used to tell the depths apart.
    const int codes[] = {6, 6, 6, 7, 7};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(options[i].flag, flags[i]) << i;
        EXPECT_EQ(options[i].sampleBits, 8) << i;
        EXPECT_EQ(options[i].outputCode, codes[i]) << i;
    }
    const std::vector<SaveImageFormat> formats = getSaveImageFormats();
    ASSERT_EQ(formats.size(), 5u);
    EXPECT_TRUE(formats[0].qualityFlag);
    EXPECT_FALSE(formats[3].qualityFlag);
    // Here the depth is given as such: row 3 is PNG-16 with 16 bits, row 2 is plain Tiff with 8.
    EXPECT_EQ(formats[3].bits, 16);
    EXPECT_EQ(formats[2].bits, 8);

    // The lists are appended to, not replaced.
    GrowArray<GrowString> videoNames, videoExtensions;
    getSaveVideoFormatTable(videoNames, videoExtensions, &options);
    EXPECT_EQ(texts(videoNames), (std::vector<std::string>{"h.264 (mov)", "h.264 (mp4)", "h.264 (m4v)"}));
    EXPECT_EQ(texts(videoExtensions), (std::vector<std::string>{"mov", "mp4", "m4v"}));
    // The option list still holds the five image rows, so the three video rows land at 5 to 7,
    // while their names, in fresh lists, start at 0.
    ASSERT_EQ(options.count, 8);
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(options[i].flag, 1);
        EXPECT_EQ(options[i].sampleBits, 8);
        EXPECT_EQ(options[i].outputCode, 1);
    }

    getOpenVideoFormatTable(videoNames, videoExtensions);
    // Three save formats plus two open formats make five, so index 3 is the first open row and
    // index 4 the second.
    EXPECT_EQ(videoNames.count, 5);
    EXPECT_STREQ(videoNames[3].c_str(), "Quicktime Movie");
    EXPECT_STREQ(videoExtensions[4].c_str(), "r3d");
    GrowArray<GrowString> imageNames, imageExtensions;
    getOpenImageFormatTable(imageNames, imageExtensions);
    EXPECT_STREQ(imageNames[1].c_str(), "Portable Network Graphic");
    EXPECT_STREQ(imageExtensions[4].c_str(), "crw cr2 cr3 nef nrw dng arw sr2 raf mrw pef rw2 orf rwl");
}

TEST(FileFormats, NoticeTexts)
{
    EXPECT_STREQ(versionText().c_str(), "Tindralux Studio 2024.0.1 (TS)");
    EXPECT_STREQ(whatsNewText().c_str(),
        "New in this version of Tindralux: use the new Painted Mask in the Masks section of the adjustments tab to "
        "paint any adjustment on portions of your image!");
}

} // namespace
