/*
 * Checks how a pluginrequestedit line is split into its optional filter, image and id, and how
 * text is made printable for an echo. A table pairs input lines with expected values and one loop
 * runs them all; a missing value is distinct from a wrong line.
 */
#include "utilities/pluginrequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RequestCase
{
    const char* what;
    std::string line;
    bool isRequest;
    const char* filter; // null: no filter value
    const char* image;
    const char* id;
};

// Turns a missing value into a marker string, so presence and content are covered by one
// comparison and the text is read just when it is there.
std::string text(const GrowString& s, bool present)
{
    return present ? std::string(s.c_str()) : std::string("<none>");
}

TEST(PluginRequest, LinesGiveTheirFilterImageAndId)
{
    const std::string longId(kMaxPluginRequestId, 'k');
    // An unusable id is dropped while the line still counts as a request; a NUL or malformed UTF-8
    // rejects the whole line, including its valid id. The NUL case passes the length 39 because a
    // plain literal would end at the NUL.
    const std::vector<RequestCase> cases = {
        {"quoted path with a blank", "pluginrequestedit -filter \"/d/a b.tlf\" -id 7", true, "/d/a b.tlf", nullptr, "7"},
        {"image before filter", "pluginrequestedit -image x.jpg -filter y.tlf", true, "y.tlf", "x.jpg", nullptr},
        {"id alone", "pluginrequestedit -id 9", true, nullptr, nullptr, "9"},
        {"filter as the last token", "pluginrequestedit -id 3 -filter", true, nullptr, nullptr, "3"},
        {"quoted last token", "pluginrequestedit -image \"/m/a b.jpg\"", true, nullptr, "/m/a b.jpg", nullptr},
        {"first occurrence counts", "pluginrequestedit -id 1 -filter a.tlf -id 2 -filter b.tlf", true, "a.tlf",
            nullptr, "1"},
        {"an option's value may look like an option", "pluginrequestedit -filter -id 7", true, "-id", nullptr, "7"},
        {"tabs separate, inner quotes stay", "pluginrequestedit\t-filter\ta\"b\".tlf", true, "a\"b\".tlf", nullptr,
            nullptr},
        {"UTF-8 path", "pluginrequestedit -filter \"/d/\xC3\xA9t\xC3\xA9.tlf\"", true, "/d/\xC3\xA9t\xC3\xA9.tlf",
            nullptr, nullptr},
        {"longest id", "pluginrequestedit -id " + longId, true, nullptr, nullptr, longId.c_str()},
        {"id too long to echo", "pluginrequestedit -id " + longId + "k", true, nullptr, nullptr, nullptr},
        {"id with a control character", "pluginrequestedit -id \"a\tb\" -filter f.tlf", true, "f.tlf", nullptr,
            nullptr},
        {"letter case of the command", "PluginRequestEdit -id 3", false, nullptr, nullptr, nullptr},
        {"another line", "hello -filter a.tlf", false, nullptr, nullptr, nullptr},
        {"empty line", "", false, nullptr, nullptr, nullptr},
        {"NUL inside", std::string("pluginrequestedit -filter a\0b.tlf -id 4", 39), false, nullptr, nullptr, nullptr},
        {"invalid UTF-8", "pluginrequestedit -filter \"a\xFF.tlf\" -id 4", false, nullptr, nullptr, nullptr},
        {"overlong UTF-8 slash", "pluginrequestedit -filter a\xC0\xAF" "b -id 4", false, nullptr, nullptr, nullptr},
        {"UTF-8 surrogate", "pluginrequestedit -filter a\xED\xA0\x80 -id 4", false, nullptr, nullptr, nullptr},
        {"UTF-8 cut short", "pluginrequestedit -id 4 -filter a\xC3", false, nullptr, nullptr, nullptr},
    };
    for (const RequestCase& c : cases) {
        // A fresh object for each line keeps values of an earlier case from passing as results of
        // this one.
        PluginRequest request;
        EXPECT_EQ(parsePluginRequest(c.line, request), c.isRequest) << c.what;
        EXPECT_EQ(text(request.filter, request.hasFilter), c.filter ? c.filter : "<none>") << c.what;
        EXPECT_EQ(text(request.image, request.hasImage), c.image ? c.image : "<none>") << c.what;
        EXPECT_EQ(text(request.id, request.hasId), c.id ? c.id : "<none>") << c.what;
    }
}

// Backslashes are doubled so that a literal \x09 in the input cannot be confused with an escaped
// tab. UTF-8 letters pass unchanged. The length 13 carries the embedded NUL and the z after it.
TEST(PluginRequest, EchoShowsControlCharactersAsCodes)
{
    EXPECT_EQ(escapedForEcho("plain /a b.tlf"), "plain /a b.tlf");
    EXPECT_EQ(escapedForEcho(std::string("a\tb\\c\x1B[2J\r\x7F\0z", 13)), "a\\x09b\\\\c\\x1B[2J\\x0D\\x7F\\x00z");
    EXPECT_EQ(escapedForEcho("\xC3\xA9"), "\xC3\xA9");
}

} // namespace
