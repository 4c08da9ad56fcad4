/*
 * Exercises GrowString through small literal inputs and pins the rules a change to it has to keep.
 * The central one is that storedLength counts stored bytes including the terminator, while the
 * text ends at the first NUL, so the tests check both views separately. A string may also be
 * unallocated or hold bytes without a terminator, and the tests cover how copying, comparing,
 * terminating and growing treat those states. Later tests feed tables of input and expected output
 * to the search, token and path operations, and many also check that the source string is left
 * unchanged.
 */
#include "utilities/growstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads only up to the first NUL, so a match here says nothing about the bytes behind it or about
// storedLength; tests that care about those check them directly.
std::string text(const GrowString& s)
{
    return std::string(s.c_str());
}

// A string holding exactly these stored bytes, as a reader that fills the buffer leaves it.
GrowString rawBytes(const char* bytes, int n)
{
    GrowString s;
    // The copy below relies on reset leaving room for n bytes. storedLength is then set by hand,
    // which bypasses any terminator: rawBytes("abc", 3) holds three letters and no NUL until
    // terminate() is called.
    s.reset(n);
    std::memcpy(s.data, bytes, static_cast<size_t>(n));
    s.storedLength = n;
    return s;
}

TEST(GrowStringTest, ConstructionStates)
{
    const GrowString def;
    // Even an empty string stores one byte, its NUL, and has one spare. The same pattern holds for
    // "hello" below: 5 letters, 6 stored bytes, capacity 7.
    EXPECT_EQ(def.storedLength, 1);
    EXPECT_EQ(def.capacity, 2);
    EXPECT_EQ(text(def), "");

    // A null pointer gives a state with nothing stored and no capacity. It must still behave as an
    // empty string: c_str() is usable, it equals a default string in both directions, and
    // appending works.
    GrowString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.storedLength, 0);
    EXPECT_EQ(fromNull.capacity, 0);
    EXPECT_NE(fromNull.c_str(), nullptr);
    EXPECT_EQ(fromNull.length(), 0);
    EXPECT_TRUE(fromNull == def);
    EXPECT_TRUE(def == fromNull);
    EXPECT_EQ(text(fromNull + "a"), "a");

    // A copy of the unallocated state is a real empty string.
    const GrowString copy(fromNull);
    EXPECT_EQ(copy.storedLength, 1);
    EXPECT_EQ(copy.capacity, 2);

    const GrowString hello("hello");
    EXPECT_EQ(hello.storedLength, 6);
    EXPECT_EQ(hello.capacity, 7);
    EXPECT_EQ(hello.length(), 5);
}

TEST(GrowStringTest, NumbersUseAPointWhateverTheLocale)
{
    EXPECT_EQ(text(GrowString(0.5f)), "0.500000");
    EXPECT_EQ(text(GrowString(-3)), "-3");
    EXPECT_EQ(text(GrowString("x") + 7), "x7");
    // Parsing stops at the first character that cannot belong to the number, so the unit is
    // ignored. Empty and unallocated strings give 0 instead of failing.
    EXPECT_DOUBLE_EQ(GrowString("12.5kg").toDouble(), 12.5);
    EXPECT_EQ(GrowString("").toDouble(), 0.0);
    EXPECT_EQ(GrowString(static_cast<const char*>(nullptr)).toDouble(), 0.0);

    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next setlocale call, so the name is
    // copied before the locale is changed.
    const std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first is refused. A refused call leaves the locale as
    // it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(text(GrowString(0.25f)), "0.250000");
    EXPECT_DOUBLE_EQ(GrowString("1.75").toDouble(), 1.75);
    // The locale belongs to the whole process and would leak into later tests. The checks above
    // are EXPECT, not ASSERT, so a failure still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GrowStringTest, CopiesAreExactSizeAndDeep)
{
    GrowString a("abc");
    GrowString b(nullptr);
    // The copy gets exactly the 4 bytes of "abc" and its NUL, where construction from text
    // reserves one more. The differing data pointers show that the buffer is not shared.
    b.copyFrom(a);
    EXPECT_EQ(b.storedLength, 4);
    EXPECT_EQ(b.capacity, 4);
    EXPECT_NE(b.data, a.data);

    // copyFrom keeps every stored byte, embedded NULs included, and adds nothing.
    const GrowString raw = rawBytes("ab\0cd", 5);
    GrowString c;
    c.copyFrom(raw);
    EXPECT_EQ(c.storedLength, 5);
    EXPECT_EQ(std::memcmp(c.data, "ab\0cd", 5), 0);

    a = "xyz";
    // The argument points into the buffer that is being replaced, so the text has to be read
    // before that buffer is released or overwritten. Skipping the first letter of "xyz" leaves
    // "yz".
    a = a.c_str() + 1; // assignment from the string's own text
    EXPECT_EQ(text(a), "yz");
    const GrowString& alias = a;
    a = alias;
    EXPECT_EQ(text(a), "yz");
    a.copyFrom(a);
    EXPECT_EQ(text(a), "yz");

    GrowString d("q");
    // Appending has to overwrite the old terminator. If it stayed between the parts, text() would
    // stop after "q".
    d += "rs";
    d += GrowString("t");
    EXPECT_EQ(text(d), "qrst");
}

TEST(GrowStringTest, Terminate)
{
    // The byte count n is given separately because strlen would stop at the embedded NULs in some
    // of these rows.
    struct Case {
        const char* bytes;
        int n;
        int expectedLength;
        const char* expectedText;
    };
    const Case cases[] = {
        {"", 0, 1, ""},           // nothing stored
        {"abc", 3, 4, "abc"},     // no NUL: one appended
        {"abc", 4, 4, "abc"},     // already terminated
        {"ab\0cd", 5, 3, "ab"},   // bytes from the first NUL dropped
        {"\0ab", 3, 4, ""},       // leading NUL: bytes kept, another NUL added
    };
    for (const Case& c : cases) {
        GrowString s = rawBytes(c.bytes, c.n);
        s.terminate();
        // The length tells apart cases whose text looks the same. For the leading NUL, 3 bytes
        // become 4, although the text is empty before and after.
        EXPECT_EQ(s.storedLength, c.expectedLength) << c.n;
        EXPECT_EQ(text(s), c.expectedText) << c.n;
        EXPECT_EQ(s.data[s.storedLength - 1], '\0');
    }

    GrowString unallocated(nullptr);
    // With no buffer to write to, terminate() has to allocate first and ends in the same state as
    // a default string.
    unallocated.terminate();
    EXPECT_EQ(unallocated.storedLength, 1);
    EXPECT_EQ(unallocated.capacity, 2);
}

TEST(GrowStringTest, EqualityComparesStoredBytesUnlessBothAreEmpty)
{
    EXPECT_TRUE(GrowString("abc") == GrowString("abc"));
    EXPECT_FALSE(GrowString("abc") == GrowString("abd"));
    EXPECT_FALSE(GrowString("ab") == GrowString("abc"));
    EXPECT_FALSE(GrowString("") == GrowString("a"));

    // Four bytes are stored, but the first is NUL, so the string counts as empty. It therefore
    // equals a default string with 1 stored byte and an unallocated one with 0.
    GrowString leadingNul = rawBytes("\0xyz", 4);
    EXPECT_TRUE(leadingNul == GrowString());
    EXPECT_TRUE(GrowString(nullptr) == leadingNul);

    // Same text, different stored length: not equal.
    GrowString longer = rawBytes("ab\0\0", 4);
    EXPECT_FALSE(longer == GrowString("ab"));
}

TEST(GrowStringTest, GrowInsertRemove)
{
    GrowString s(nullptr);
    // Growth has to start from a fixed size here, since doubling a capacity of 0 would stay at 0.
    // It reserves room only, so nothing counts as stored yet.
    s.grow();
    EXPECT_EQ(s.capacity, 2);
    EXPECT_EQ(s.storedLength, 0);

    GrowString t("ab"); // capacity 4
    // storedLength - 1 is 2, the index of the terminator, so the letter goes in front of it and
    // the result stays terminated.
    t.insertAt(t.storedLength - 1, 'c');
    EXPECT_EQ(text(t), "abc");
    EXPECT_EQ(t.capacity, 8); // length 3 left no free slot beyond it
    t.insertAt(0, '>');
    EXPECT_EQ(text(t), ">abc");

    GrowString r("abc");
    r.removeAt(1);
    EXPECT_EQ(text(r), "ac");
    EXPECT_EQ(r.storedLength, 3);
    // After the first removal the valid indexes are 0 to 2. Indexes outside that range are ignored
    // without changing anything.
    r.removeAt(-1);
    r.removeAt(3);
    EXPECT_EQ(text(r), "ac");
    r.removeAt(2); // the terminator itself comes back
    EXPECT_EQ(text(r), "ac");
    EXPECT_EQ(r.storedLength, 3);
}

TEST(GrowStringTest, SubstringAndFind)
{
    const GrowString hello("hello");
    // Both ends are inclusive and may come in either order: 1 to 3 of "hello" is "ell". Index 5,
    // the terminator, is accepted as an end, but a bound further out or below 0 gives an empty
    // string, not a clipped one.
    EXPECT_EQ(text(hello.substring(3, 1)), "ell");
    EXPECT_EQ(text(hello.substring(1, 3)), "ell");
    EXPECT_EQ(text(hello.substring(0, 5)), "hello");
    EXPECT_EQ(text(hello.substring(1, 9)), "");
    EXPECT_EQ(text(hello.substring(-1, 2)), "");
    EXPECT_EQ(text(GrowString(nullptr).substring(0, 0)), "");

    EXPECT_EQ(GrowString("abcabc").find("ca"), 2);
    EXPECT_EQ(GrowString("abcabc").find("abc"), 0);
    EXPECT_EQ(GrowString("abcabc").find("cb"), -1);
    // An empty pattern counts as not found, unlike std::string::find, which would return 0.
    EXPECT_EQ(GrowString("abc").find(""), -1);
    EXPECT_EQ(GrowString("").find("a"), -1);
    EXPECT_EQ(GrowString("ab").find("abc"), -1);
}

// The search resumes behind the replaced match. "aaa" with "a" to "aa" gives six letters, where
// rescanning would never end; "aaaa" with "aa" to "a" matches at 0 and 2 and gives "aa", where
// rescanning would shrink it to "a". An empty pattern returns the input as it is.
TEST(GrowStringTest, ReplaceAllNeverRescansInsertedText)
{
    struct Case {
        const char* input;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a__b", "_", " ", "a  b"},
        {"abab", "ab", "x", "xx"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"aaaa", "aa", "a", "aa"},
        {"C:\\pics\\a.jpg", "\\", "/", "C:/pics/a.jpg"},
        {"xab", "ab", "", "x"},
        {"abc", "abcd", "z", "abc"},
        {"", "a", "b", ""},
        {"abc", "", "z", "abc"},
    };
    for (const Case& c : cases) {
        const GrowString in(c.input);
        EXPECT_EQ(text(in.replaceAll(c.pattern, c.replacement)), c.expected) << c.input;
        EXPECT_EQ(text(in), c.input);
    }
}

TEST(GrowStringTest, TakeTokenWalksQuotedText)
{
    // The four combinations cover a quoted token at the end of the text and one followed by
    // another token, each with and without stripping the quotes.
    for (const bool lastIsQuoted : {false, true}) {
        for (const bool strip : {false, true}) {
            GrowString s(lastIsQuoted ? "  one \"two three\"" : "  one \"two three\" four");
            EXPECT_EQ(text(s.takeToken(strip)), "one");
            // takeToken removes what it returns from the string, together with the leading blanks
            // and the one blank that ended the token, so the rest starts at the quote.
            EXPECT_EQ(text(s), lastIsQuoted ? "\"two three\"" : "\"two three\" four");
            EXPECT_EQ(text(s.takeToken(strip)), strip ? "two three" : "\"two three\"");
            if (!lastIsQuoted) {
                EXPECT_EQ(text(s), "four");
                EXPECT_EQ(text(s.takeToken(strip)), "four");
            }
            EXPECT_EQ(text(s), "");
            // Taking from an exhausted string keeps giving empty tokens, so a caller can stop on
            // the first empty one.
            EXPECT_EQ(text(s.takeToken(strip)), "");
            EXPECT_EQ(text(s), "");
        }
    }
}

TEST(GrowStringTest, TakeTokenEdgeCases)
{
    struct Case {
        const char* input;
        bool strip;
        const char* token;
        const char* rest;
    };
    const Case cases[] = {
        {"a\r\nb", false, "a\r", "b"},        // carriage return is an ordinary byte
        {"a\t\tb", false, "a", "\tb"},        // only the one ending byte is consumed
        {" \t\n ", false, "", ""},
        {"", true, "", ""},
        {"\"open quote x", false, "\"open quote x", ""}, // unbalanced quote runs to the end
        {"x\"a b\"y z", false, "x\"a b\"y", "z"},
        {"\"\" z", true, "\"\"", "z"},         // two characters are not stripped
        {"\"a\"b\"c\" z", true, "a\"b\"c", "z"}, // inner quotes stay
    };
    for (const Case& c : cases) {
        GrowString s(c.input);
        // The token must be taken before the rest is checked, because the call changes s. A quote
        // switches the quoted state wherever it stands, so the blank in x"a b"y does not end the
        // token. Stripping removes only the outermost pair.
        EXPECT_EQ(text(s.takeToken(c.strip)), c.token) << c.input;
        EXPECT_EQ(text(s), c.rest) << c.input;
    }
}

struct PathCase {
    const char* input;
    const char* expected;
};

// Runs one const, argument-free operation over a table through a member pointer, and checks that
// the operation returned a new string and left its input alone.
void checkPaths(GrowString (GrowString::*op)() const, const std::vector<PathCase>& cases)
{
    for (const PathCase& c : cases) {
        const GrowString in(c.input);
        EXPECT_EQ(text((in.*op)()), c.expected) << "input '" << c.input << "'";
        EXPECT_EQ(text(in), c.input);
    }
}

TEST(GrowStringTest, FileExtension)
{
    // The extension is whatever follows the last dot, with no regard to separators, which is why
    // "a.b/c" gives "b/c".
    checkPaths(&GrowString::fileExtension, {
        {"photo.JPG", "JPG"},
        {"noext", ""},
        {"name.", ""},
        {"a.b/c", "b/c"},
        {"a.tar.gz", "gz"},
        {"", ""},
    });
}

TEST(GrowStringTest, WithoutExtension)
{
    // The cut is made at the last dot, except when that dot is the first character: ".hidden"
    // would otherwise become empty.
    checkPaths(&GrowString::withoutExtension, {
        {"a.tar.gz", "a.tar"},
        {".hidden", ".hidden"},
        {"name.", "name"},
        {"plain", "plain"},
        {"", ""},
    });
}

TEST(GrowStringTest, FileName)
{
    checkPaths(&GrowString::fileName, {
        {"C:\\pics\\a.jpg", "a.jpg"},
        {"dir/", ""},
        {"plain", "plain"},
        {"/a/b/c.txt", "c.txt"},
        {"", ""},
    });
}

TEST(GrowStringTest, Directory)
{
    // The last component is dropped only if it contains a dot and a separator comes before it.
    // "C:/my.pics/raw" is thus kept whole, and so is "a.jpg", which has no separator. The result
    // uses forward slashes and ends in one, even for empty input.
    checkPaths(&GrowString::directory, {
        {"C:\\pics\\a.jpg", "C:/pics/"},
        {"C:/pics", "C:/pics/"},
        {"C:/pics/", "C:/pics/"},
        {"C:/my.pics/raw", "C:/my.pics/raw/"},
        {"a.jpg", "a.jpg/"},
        {"", "/"},
    });
}

TEST(GrowStringTest, KeyAndValue)
{
    // The split is at the first equals sign, so later ones stay in the value. Without one, the
    // whole text is the key and the value is empty.
    checkPaths(&GrowString::keyBeforeEquals, {
        {"a=b=c", "a"},
        {"abc", "abc"},
        {"=v", ""},
        {"", ""},
    });
    checkPaths(&GrowString::valueAfterEquals, {
        {"a=b=c", "b=c"},
        {"abc", ""},
        {"k=", ""},
        {"", ""},
    });
}

} // namespace
