/*
 * Checks the text type's path rules, number trimming, replacement, tokens and conversions between
 * UTF-8, UTF-16, UTF-32 and GrowString. The path, extension, zero and replacement rules are tables
 * of input and expected output, run through one shared function. Two tests call that function,
 * once in the locale the program has and once in one that writes a decimal comma, so a rule that
 * depends on the locale fails in the second.
 */
#include "utilities/tsstring.h"

#include "tessavoy_std_core/utilities/commalocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct PathCase {
    const char* text;
    // What follows the last dot anywhere in the text, even a dot in a folder name, so
    // C:/my.pics/raw has the extension pics/raw.
    const char* extension;
    // What follows the last separator. A text that ends in a separator comes back whole, with its
    // backslashes.
    const char* fileName;
    // Written with forward slashes and, unless the text is empty, ending in one. A last part
    // without a dot counts as a folder, so C:/pics gives C:/pics/ while C:/pics/a.jpg loses its
    // file name. Without a separator nothing is cut off.
    const char* directory;
};

// The path rules search the whole text and take either separator.
const PathCase kPathCases[] = {
    {"photo.JPG", "JPG", "photo.JPG", "photo.JPG/"},
    {"archive.tar.gz", "gz", "archive.tar.gz", "archive.tar.gz/"},
    {"noext", "", "noext", "noext/"},
    {"name.", "", "name.", "name./"},
    {"C:/my.pics/raw", "pics/raw", "raw", "C:/my.pics/raw/"},
    {"C:\\pics\\a.jpg", "jpg", "a.jpg", "C:/pics/"},
    {"C:/pics/a.jpg", "jpg", "a.jpg", "C:/pics/"},
    {"C:\\pics\\", "", "C:\\pics\\", "C:/pics/"},
    {"C:/pics", "", "pics", "C:/pics/"},
    {"C:/pics/", "", "C:/pics/", "C:/pics/"},
    {"", "", "", ""},
};

struct EditCase {
    const char* before;
    const char* after;
};

// The extension is compared without regard to case and added, dot included, when it differs. A
// text that already ends in a dot therefore gets a second one.
const EditCase kExtensionCases[] = {
    {"out", "out.jpg"},
    {"out.JPG", "out.JPG"},
    {"out.png", "out.png.jpg"},
    {"out.", "out..jpg"},
    {"my.pics/out", "my.pics/out.jpg"},
};

// Zeros go only if the text has a dot, so 100 stays. The dot itself goes once nothing follows it,
// but only that one: 1.0.0 becomes 1.0.
const EditCase kZeroCases[] = {
    {"1.500000", "1.5"}, {"2.000000", "2"}, {"10.0", "10"}, {"0.000000", "0"},
    {"-0.250000", "-0.25"}, {".000", ""}, {"1.0.0", "1.0"}, {"100", "100"},
};

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
};

// A chain of overlapping matches yields a single replacement, so aaaa gives b and not bb. An empty
// pattern matches before each byte and at the end.
const ReplaceCase kReplaceCases[] = {
    {"aaa", "aa", "b", "b"}, // matches overlap: searched again one byte on
    {"aaaa", "aa", "b", "b"},
    {"ab", "", "x", "xaxbx"},
    {"C:\\a\\b.jpg", "\\", "/", "C:/a/b.jpg"},
    {"one\r\ntwo\r\n", "\r\n", "\n", "one\ntwo\n"},
    {"plain", "x", "y", "plain"},
    {"", "a", "b", ""},
};

void checkPathsAndNumbers()
{
    for (const PathCase& c : kPathCases) {
        const TSString text(c.text);
        EXPECT_EQ(text.fileExtension(), c.extension) << c.text;
        EXPECT_EQ(text.fileName(), c.fileName) << c.text;
        EXPECT_EQ(text.directory(), c.directory) << c.text;
    }
    for (const EditCase& c : kExtensionCases) {
        TSString text(c.before);
        text.ensureExtension("jpg");
        EXPECT_EQ(text, c.after) << c.before;
    }
    for (const EditCase& c : kZeroCases) {
        TSString text(c.before);
        text.stripTrailingZeros();
        EXPECT_EQ(text, c.after) << c.before;
    }
    for (const ReplaceCase& c : kReplaceCases) {
        // The member and the free function must give the same result.
        EXPECT_EQ(TSString(c.text).replaceAll(c.pattern, c.replacement), c.result) << c.text;
        EXPECT_EQ(replaceAllIn(c.text, c.pattern, c.replacement), c.result) << c.text;
    }
}

} // namespace

TEST(TSStringText, PathsExtensionsZerosAndReplacement)
{
    checkPathsAndNumbers();
}

TEST(TSStringText, HoldUnderACommaLocale)
{
    CommaLocale locale;
    // The locale may be absent on the machine, in which case the test is skipped and does not
    // fail.
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    checkPathsAndNumbers();
    TSString text("Straße.JPG");
    EXPECT_EQ(text.toLower(), "straße.jpg");
}

TEST(TSStringText, SlashesCaseAndSearch)
{
    TSString path("C:\\a\\b/c");
    path.toForwardSlashes();
    EXPECT_EQ(path, "C:/a/b/c");

    // Only A-Z fold: the two bytes of an accented capital stay as they are.
    EXPECT_TRUE(TSString("JPEG").equalsIgnoreCase("jpeg"));
    EXPECT_FALSE(TSString("\xC3\x89t\xC3\xA9").equalsIgnoreCase("\xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(TSString("jpg").equalsIgnoreCase("jpeg"));
    // The literals are split because a hex escape takes all hex digits that follow, and B and c
    // would be read as part of it.
    EXPECT_EQ(TSString("\xC3\x80" "Bc-Z").toLower(), "\xC3\x80" "bc-z");

    EXPECT_EQ(TSString("a/b/c").lastIndexOf('/'), 3u);
    EXPECT_EQ(TSString("abc").lastIndexOf('/'), TSString::npos);
}

TEST(TSStringText, TakeTokenKeepsQuotesAndTheEndingBlank)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens; // successive results, the last one ""
    };
    // Blanks, tabs and newlines end a token outside quotes, but a carriage return does not and
    // stays in it. Quotes are kept in the result, even in the middle of a token. Leading blanks
    // are skipped, so a text of blanks alone gives an empty token.
    const Case cases[] = {
        {"  jpg jpeg", {"jpg", "jpeg", ""}},
        {"   ", {""}},
        {"a\r\nb", {"a\r", "b", ""}},
        {"one \"two three\" four", {"one", "\"two three\"", "four", ""}},
        {"x \"two three\"", {"x", "\"two three\"", ""}},
        {"a \"b c", {"a", "\"b c", ""}}, // an unbalanced quote takes the rest
        {"k=\"v w\"\tz", {"k=\"v w\"", "z", ""}},
    };
    for (const Case& c : cases) {
        TSString text(c.text);
        for (const std::string& expected : c.tokens)
            EXPECT_EQ(text.takeToken(), expected) << c.text;
        EXPECT_EQ(text, "") << c.text;
    }

    // The first token takes the blanks before it but leaves the one that ended it.
    TSString text("  jpg jpeg");
    text.takeToken();
    EXPECT_EQ(text, " jpeg");
}

TEST(TSStringText, Utf8ToAndFromCodePoints)
{
    const TSString text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a, e acute, euro, emoji
    EXPECT_EQ(text.toUtf32(), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(utf32ToUtf8(text.toUtf32()), text);

    struct Case {
        const char* bytes;
        std::u32string codePoints;
    };
    // Each byte of a malformed sequence becomes its own U+FFFD: the two bytes of a cut-off euro
    // sign give two, and a valid byte after them is read normally.
    const Case malformed[] = {
        {"a\xFF", {U'a', 0xFFFD}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                   // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},       // a surrogate
        {"\xE2\x82", {0xFFFD, 0xFFFD}},                   // cut short
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        {"\xE2\x82z", {0xFFFD, 0xFFFD, U'z'}},
    };
    for (const Case& c : malformed) {
        EXPECT_EQ(TSString(c.bytes).toUtf32(), c.codePoints) << c.bytes;
        EXPECT_FALSE(isValidUtf8(c.bytes)) << c.bytes;
    }
    EXPECT_TRUE(isValidUtf8(text));

    // Code points that UTF-8 cannot carry, a surrogate and one past U+10FFFF, are written as the
    // three bytes of U+FFFD.
    EXPECT_EQ(utf32ToUtf8(std::u32string{0xD800, U'x', 0x110000}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(TSStringText, Utf16ConversionsRoundTrip)
{
    const TSString text("a\xC3\xA9\xF0\x9F\x98\x80");
    // The caller owns the array, hence the unique_ptr of array type.
    const std::unique_ptr<char16_t[]> wide(text.toWide());
    // The emoji takes two units, and the 0 at the end is compared as well, so the terminator is
    // checked.
    const char16_t expected[] = {u'a', 0xE9, 0xD83D, 0xDE00, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wide[i], expected[i]) << i;
    EXPECT_EQ(toUtf8(wide.get()), text);

    const std::unique_ptr<char16_t[]> empty(TSString().toWide());
    EXPECT_EQ(empty[0], 0);

    // A GrowString converts the same way, up to its first NUL; the unallocated one is empty.
    const std::unique_ptr<char16_t[]> grown(GrowString(text.c_str()).toWide());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grown[i], expected[i]) << i;
    const std::unique_ptr<char16_t[]> unallocated(GrowString(nullptr).toWide());
    EXPECT_EQ(unallocated[0], 0);

    // A low surrogate with no high one before it, then a high one cut off by the end: each becomes
    // U+FFFD.
    const char16_t lone[] = {u'x', 0xDC00, 0xD800, 0};
    EXPECT_EQ(toUtf8(lone), "x\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(TSStringText, ConvertsToGrowStringsAndBack)
{
    // The explicit length carries the NUL into the std::string; the conversion to GrowString then
    // stops at it.
    const GrowString cut = TSString(std::string("ab\0cd", 5));
    EXPECT_STREQ(cut.c_str(), "ab");
    EXPECT_EQ(cut.length(), 2);

    EXPECT_EQ(toGrowStringArray({}).count, 0);
    const GrowArray<GrowString> array = toGrowStringArray({"one", "", "three"});
    ASSERT_EQ(array.count, 3);
    EXPECT_STREQ(array[0].c_str(), "one");
    EXPECT_STREQ(array[1].c_str(), "");
    EXPECT_STREQ(array[2].c_str(), "three");
    EXPECT_EQ(toStringVector(array), (std::vector<TSString>{"one", "", "three"}));

    // An unallocated string turns into an empty text and is not dropped from the list.
    GrowArray<GrowString> unallocated;
    unallocated.append(GrowString(nullptr));
    EXPECT_EQ(toStringVector(unallocated), std::vector<TSString>{""});
}
