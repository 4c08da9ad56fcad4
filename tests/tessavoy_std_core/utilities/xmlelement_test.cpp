/*
 * Checks the XML reader and writer through whole documents: trees are built or parsed, saved to
 * files, loaded again and compared. An element without a tag serves as the holder, and loading,
 * parsing and saving work on its children. Parsed trees are flattened into one line of text, so a
 * table of inputs can cover the reader's tolerance for broken markup. File tests run in a
 * temporary folder of their own, and the round trip is repeated in a locale that writes a decimal
 * comma. Failures are read from the return value and from a shared failure reason.
 */
#include "utilities/xmlelement.h"

#include "platform/failurereason.h"

#include "tessavoy_std_core/utilities/commalocale.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>


namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// tag[name=value,...]"text"(children) — enough to compare whole trees in one line.
std::string describe(const XmlElement& e)
{
    std::string out = e.tag.c_str();
    // Attributes are listed in stored order, so the comparison also covers their order.
    for (int i = 0; i < e.attributeNames.count; ++i)
        out += std::string(i == 0 ? "[" : ",") + e.attributeNames[i].c_str() + "=" + e.attributeValues[i].c_str();
    if (e.attributeNames.count > 0)
        out += "]";
    if (e.text.length() > 0)
        out += std::string("\"") + e.text.c_str() + "\"";
    for (int i = 0; i < e.children.count; ++i) {
        out += i == 0 ? "(" : " ";
        out += describe(e.children[i]);
    }
    if (e.children.count > 0)
        out += ")";
    return out;
}

// Leaves out the holder itself, since its tag and text are not part of the document.
std::string describeChildren(const XmlElement& holder)
{
    std::string out;
    for (const XmlElement& child : holder.children) {
        out += out.empty() ? "" : " ";
        out += describe(child);
    }
    return out;
}

std::string parsed(const std::string& text)
{
    XmlElement holder;
    holder.parseChildren(text.data(), text.size());
    return describeChildren(holder);
}

// Gives each test a new folder and removes it afterwards, so a test can count the files in it.
class XmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tl-xml-XXXXXX").string();
        // mkdtemp writes the final name over the Xs, so it needs the string's own writable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // With an error code the removal reports failure without throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    GrowString path(const char* name) const { return (root + "/" + name).c_str(); }

    std::string root;
};

// Two blanks of indentation per level, a leaf on one line with its text, and a number with six
// decimals.
const char kExample[] =
    "<filter version=\"4\">\n"
    "  <mod name=\"Saturation\" enabled=\"1\">\n"
    "    <var name=\"Amount\">0.806000</var>\n"
    "  </mod>\n"
    "</filter>\n";

XmlElement exampleDocument()
{
    XmlElement holder;
    XmlElement* filter = holder.addChild("filter", "");
    filter->setAttribute("version", "4");
    XmlElement* mod = filter->addChild("mod", "");
    mod->setAttribute("name", "Saturation");
    mod->setAttribute("enabled", "1");
    // The number is turned into text here, and it must read 0.806000 even where the locale writes
    // a comma.
    mod->addChild("var", GrowString(0.806f))->setAttribute("name", "Amount");
    return holder;
}

// Texts a user can type, ends and all, with every character the markup uses.
const char* const kAwkwardTexts[] = {
    "a < b & \"c\" > d",
    "  leading and trailing  ",
    "\tx\r\n",
    "&amp; stays as typed",
    "<!-- not a comment -->",
    "</var>",
    "&#32;",
    "",
};

// Shared by the plain test and the one under a comma locale, so both must produce the same bytes.
void checkExampleAndRoundTrip(const std::string& root)
{
    const std::string file = root + "/example.tlf";
    ASSERT_TRUE(exampleDocument().saveChildren(file.c_str()));
    EXPECT_EQ(readFile(file), kExample);

    XmlElement loaded;
    loaded.loadChildren(file.c_str());
    EXPECT_EQ(describeChildren(loaded), "filter[version=4](mod[name=Saturation,enabled=1](var[name=Amount]\"0.806000\"))");

    XmlElement holder;
    for (const char* text : kAwkwardTexts) {
        XmlElement* leaf = holder.addChild("leaf", text);
        // The same text goes into the body and an attribute, because the two are escaped
        // differently.
        leaf->setAttribute("value", text);
    }
    const std::string awkward = root + "/awkward.xml";
    ASSERT_TRUE(holder.saveChildren(awkward.c_str()));
    XmlElement back;
    back.loadChildren(awkward.c_str());
    // Stops here if the counts differ, since the loop uses the same index for the children and the
    // texts.
    ASSERT_EQ(back.children.count, holder.children.count);
    for (int i = 0; i < back.children.count; ++i) {
        EXPECT_STREQ(back.children[i].text.c_str(), kAwkwardTexts[i]);
        EXPECT_STREQ(back.children[i].attribute("value").c_str(), kAwkwardTexts[i]);
        // Text that looks like a comment or a closing tag must come back as text and not as
        // structure.
        EXPECT_EQ(back.children[i].children.count, 0);
    }
}

} // namespace

TEST_F(XmlFileTest, WritesTheExampleAndRoundTripsAwkwardTexts)
{
    checkExampleAndRoundTrip(root);
}

TEST_F(XmlFileTest, HoldUnderACommaLocale)
{
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    checkExampleAndRoundTrip(root);
}

TEST_F(XmlFileTest, EscapesWhatTheMarkupUses)
{
    XmlElement holder;
    // Only the leading blank of the text is written as &#32;, because the reader drops plain
    // blanks at the start of a text. The trailing one, and those in the attribute, survive as they
    // are.
    XmlElement* leaf = holder.addChild("t", " a<b>&\"c\" ");
    leaf->setAttribute("v", " <&\"> ");
    ASSERT_TRUE(holder.saveChildren(path("e.xml")));
    EXPECT_EQ(readFile(root + "/e.xml"),
        "<t v=\" &lt;&amp;&quot;&gt; \">&#32;a&lt;b&gt;&amp;&quot;c&quot; </t>\n");
}

TEST_F(XmlFileTest, WritesParentsTextsAndAttributeOrder)
{
    XmlElement holder;
    XmlElement* e = holder.addChild("e", "");
    e->setAttribute("b", "1");
    e->setAttribute("a", "2");
    e->setAttribute("b", "3"); // setting again moves it last
    XmlElement* parent = holder.addChild("p", "note");
    parent->addChild("c", "");
    ASSERT_TRUE(holder.saveChildren(path("order.xml")));
    EXPECT_EQ(readFile(root + "/order.xml"),
        "<e a=\"2\" b=\"3\"></e>\n"
        "<p>\n"
        "  <c></c>\n"
        "note\n" // the text of a parent sits at the parent's own indentation
        "</p>\n");
    // Setting b twice leaves two attributes, not three.
    EXPECT_EQ(e->attributeNames.count, 2);
}

TEST_F(XmlFileTest, EmptyDocumentsAndRepeatedLoads)
{
    XmlElement empty;
    ASSERT_TRUE(empty.saveChildren(path("empty.xml")));
    EXPECT_EQ(readFile(root + "/empty.xml"), "");
    // A file of no bytes is a valid document without children, not an error.
    EXPECT_EQ(empty.loadChildren(path("empty.xml")), kXmlLoaded);
    EXPECT_EQ(empty.children.count, 0);

    writeFile(root + "/two.xml", "<a>1</a>\n<b></b>\n");
    XmlElement holder;
    holder.loadChildren(path("two.xml"));
    // Loading appends, so the second load leaves the first pair in place.
    holder.loadChildren(path("two.xml"));
    EXPECT_EQ(describeChildren(holder), "a\"1\" b a\"1\" b");

    // Missing and unreadable files are told apart; neither changes anything.
    fs::create_symlink("loop.xml", root + "/loop.xml");
    EXPECT_EQ(holder.loadChildren(""), kXmlNoFile);
    EXPECT_EQ(holder.loadChildren(path("missing.xml")), kXmlNoFile);
    EXPECT_EQ(holder.loadChildren(path("missing/folder.xml")), kXmlNoFile);
    EXPECT_EQ(holder.loadChildren(path("loop.xml")), kXmlUnreadable);
    EXPECT_EQ(holder.loadChildren(root.c_str()), kXmlUnreadable); // a folder
    // Still the four children of the two good loads: the failed ones added and removed nothing.
    EXPECT_EQ(holder.children.count, 4);
}

TEST_F(XmlFileTest, AFailedSaveLeavesTheOldFile)
{
    const std::string target = root + "/prefs.xml";
    writeFile(target, "<old>kept</old>\n");
    // An unusual mode, so that the check at the end can tell kept permissions from default ones.
    fs::permissions(target, fs::perms(0640));

    XmlElement big;
    // 200 keys of about 40 characters each come to several thousand bytes, well past the limit of
    // 512.
    for (int i = 0; i < 200; ++i)
        big.addChild("key", "a value long enough to pass the size limit");

    // A file size limit makes the write fail part-way, even for root.
    bool saved1 = true;
    {
        // The limit ends with this block, so the checks and the good save further down can write
        // again.
        const testsupport::ScopedFileSizeLimit limit(512);
        ASSERT_TRUE(limit.active);
        saved1 = big.saveChildren(target.c_str());
    }
    EXPECT_FALSE(saved1);
    EXPECT_EQ(failureReason(), "File too large");
    EXPECT_EQ(readFile(target), "<old>kept</old>\n");
    // The old file is the only entry, so the failed save left no partial or temporary file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1); // no leftovers

    // Saving does not create a missing folder.
    EXPECT_FALSE(big.saveChildren(path("missing/prefs.xml")));

    // A good save replaces the whole file and keeps its permissions.
    XmlElement small1;
    small1.addChild("new", "1");
    ASSERT_TRUE(small1.saveChildren(target.c_str()));
    EXPECT_EQ(readFile(target), "<new>1</new>\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
}

TEST(XmlReader, ReadsWhatItIsGiven)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    // Broken markup is read as far as possible and not rejected. Tags left open end with the text,
    // and stray closing tags are ignored. Character references that name no valid character, such
    // as &#1114112;, which is one past U+10FFFF, stay as typed, as do unknown names. A comment
    // ends at a plain --> only, so the one with three dashes runs on to the next.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- head -->\n<a x=\"1\">t</a>\r\n<!-- between --><b></b>", "a[x=1]\"t\" b"},
        {"<p><e k=\"v\" j=\"w w\"/><f/><g></g></p>", "p(e[k=v,j=w w] f g)"},
        {"<p><e k=\"v\" /><f></f></p>", "p(e[k=v] f)"},
        {"<a><b>x</c><d></d></a><e></e>", "a(b\"x\" d) e"},      // closing names are not compared
        {"</x><a></a>", "a"},                                    // nothing open: the holder stays
        {"<a v=abc w></a>", "a[v=b,w=]"},                        // the writer's quotes are taken off
        {"<a v=\"1\" v=\"2\"></a>", "a[v=2]"},
        {"<a v=\"1\" w=\"2\" v=\"3\" x></a>", "a[w=2,v=3,x=]"},     // a repeated name moves to its last place
        // names alike in their first eight bytes or their length
        {"<a position1=\"1\" position2=\"2\" position1=\"3\" abcdefgh=\"4\" abcdefghi=\"5\"></a>",
         "a[position2=2,position1=3,abcdefgh=4,abcdefghi=5]"},
        {"<a <b c=\"1\">t</a>", "a[b=,c=1]\"t\""},             // a "<" inside a tag is dropped
        {"<a>  \tlost blanks</a>", "a\"lost blanks\""},
        {"<a>x\r\ny</a>", "a\"x\r\ny\""},
        {"<a>x>y></a>", "a\"xy>\""},                             // ">" survives only before "<"
        {"<a v=\"&lt;&amp;&quot;&gt;&apos;\">&lt;b&gt; &#233;&#x41;</a>", "a[v=<&\">']\"<b> \xC3\xA9" "A\""},
        {"<a>AT&T &foo; &#0; &#xD800; &#1114112; &</a>", "a\"AT&T &foo; &#0; &#xD800; &#1114112; &\""},
        {"<Var></Var><var></var>", "Var var"},
        {"<a><!-- x --->still comment --></a>", "a"},
        {"<a><b>", "a(b)"},                                       // left open at the end
        {"<>< /><a></a>", "a"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

TEST(XmlReader, FindsAndAddsChildren)
{
    XmlElement holder;
    // The length is passed explicitly: two elements of 12 characters each.
    holder.parseChildren("<var>1</var><Var>2</Var>", 24);
    EXPECT_STREQ(holder.findChild("Var")->text.c_str(), "2");
    // Tags are matched by exact case, so VAR finds neither var nor Var.
    EXPECT_EQ(holder.findChild("VAR"), nullptr);
    // An existing child is returned itself, not a copy, and nothing is added.
    EXPECT_EQ(holder.childOrNew("var"), &holder.children[0]);
    XmlElement* added = holder.childOrNew("new");
    EXPECT_EQ(holder.children.count, 3);
    EXPECT_STREQ(added->tag.c_str(), "new");
    EXPECT_STREQ(added->text.c_str(), "");

    added->setAttribute("k", "v");
    EXPECT_TRUE(added->hasAttribute("k"));
    EXPECT_FALSE(added->hasAttribute("K"));
    EXPECT_STREQ(added->attribute("k").c_str(), "v");
    // A missing attribute reads as an empty text; hasAttribute() tells it from one that is set but
    // empty.
    EXPECT_STREQ(added->attribute("missing").c_str(), "");

    XmlElement copy = holder; // deep
    copy.children[2].setText("changed");
    copy.children[2].setAttribute("k", "w");
    EXPECT_STREQ(holder.children[2].text.c_str(), "");
    EXPECT_STREQ(holder.children[2].attribute("k").c_str(), "v");
}

TEST(XmlReader, DeepNestingIsCutOff)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "<d>";
    text += "deep";
    for (int i = 0; i < 1000; ++i)
        text += "</d>";
    text += "<after></after>";
    XmlElement holder;
    holder.parseChildren(text.data(), text.size());
    // The elements past the depth limit and their closing tags must not disturb what follows:
    // after has to end up beside the first tree, not inside it.
    ASSERT_EQ(holder.children.count, 2);
    EXPECT_STREQ(holder.children[1].tag.c_str(), "after");
    int depth = 0;
    // Follows the first child down to a leaf and counts the first element as depth 1, so 256 of
    // the 1000 levels remain.
    for (const XmlElement* e = &holder.children[0]; e; e = e->children.count ? &e->children[0] : nullptr)
        ++depth;
    EXPECT_EQ(depth, 256);
}

TEST(XmlReader, ATagOfManyAttributesIsReadInOnePass)
{
    // A hostile document: one tag of 100,000 attributes (about 1.3 MB), the first name
    // given again at the end.
    constexpr int kCount = 100000;
    std::string text = "<filter";
    for (int i = 0; i < kCount; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i * 7) + "\"";
    // The repeated a0 takes the new value and moves to the end, so the count stays at 100,000. All
    // others move up by one: a1 with the value 7 comes first, and a99999 with 99999 * 7 = 699993
    // is last but one.
    text += " a0=\"last\"></filter>";
    XmlElement holder;
    holder.parseChildren(text.data(), text.size());
    ASSERT_EQ(holder.children.count, 1);
    const XmlElement& filter = holder.children[0];
    // Both counts are checked before indexing, as names and values are two arrays that share their
    // positions.
    ASSERT_EQ(filter.attributeNames.count, kCount);
    ASSERT_EQ(filter.attributeValues.count, kCount);
    EXPECT_STREQ(filter.attributeNames[0].c_str(), "a1");
    EXPECT_STREQ(filter.attributeValues[0].c_str(), "7");
    EXPECT_STREQ(filter.attributeNames[kCount - 2].c_str(), "a99999");
    EXPECT_STREQ(filter.attributeValues[kCount - 2].c_str(), "699993");
    EXPECT_STREQ(filter.attributeNames[kCount - 1].c_str(), "a0");
    EXPECT_STREQ(filter.attributeValues[kCount - 1].c_str(), "last");
}

TEST_F(XmlFileTest, FilesOverTheLimitAreNotRead)
{
    // A sparse file past the limit that begins like a document: refused by its size.
    const std::string big = root + "/big.tlf";
    writeFile(big, "<filter version=\"4\"><mod name=\"Offset\"></mod></filter>\n");
    // Growing the file to one byte past the limit fills the rest with zeros and tests the boundary
    // itself.
    fs::resize_file(big, kMaxXmlFileBytes + 1);
    // The failure reason outlives a call, so it is cleared to make sure the text below comes from
    // this load.
    clearFailureReason();
    XmlElement holder;
    EXPECT_EQ(holder.loadChildren(big.c_str()), kXmlUnreadable);
    EXPECT_EQ(holder.children.count, 0);
    EXPECT_EQ(failureReason(), "the file is larger than 256 MB");

    clearFailureReason();
    // A missing file leaves the system's own message, where the size limit has a text of its own.
    holder.loadChildren(path("missing.xml"));
    EXPECT_EQ(failureReason(), "No such file or directory");
}
