/*
 * Checks what readDisplayIccProfile returns and what it leaves in the caller's buffer, with the
 * lookup steered through environment variables. The fixture gives each test its own folder for
 * real files, and ScopedEnv holds a setting for one pass of a loop. Both tests start from a buffer
 * with bytes in it, so a failed lookup must also empty it.
 */
#include "platform/displayprofile.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::ScopedEnv;

class DisplayProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "displayprofileXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // This also runs when SetUp failed; folder_ is then empty and there is nothing to remove.
        fs::remove_all(folder_, ignored);
    }
    fs::path write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    fs::path folder_;
};

} // namespace

TEST_F(DisplayProfile, SettingNamesAFileOrNoColourSystem)
{
    // The file is taken as it is; whether it is a usable profile is the caller's test.
    std::vector<uint8_t> content(3000);
    // The bytes run 3, 10, 17 and so on, and wrap at index 37, where 262 becomes 6. Neighbours
    // differ, so a shifted or shortened read can't compare equal.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + 3);
    const fs::path file = write("monitor.icc", content);
    const fs::path empty = write("empty.icc", {});

    struct Case
    {
        std::string setting;
        DisplayProfileLookup result;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {file.string(), DisplayProfileLookup::Found, content},
        {"none", DisplayProfileLookup::NoColorSystem, {}},
        {(folder_ / "missing.icc").string(), DisplayProfileLookup::NotFound, {}},
        {empty.string(), DisplayProfileLookup::NotFound, {}},
        {folder_.string(), DisplayProfileLookup::NotFound, {}}, // a folder is no profile
    };
    for (const Case& c : cases) {
        ScopedEnv setting("TINDRALUX_DISPLAY_PROFILE", c.setting);
        std::vector<uint8_t> bytes = {1, 2, 3}; // replaced, never appended to
        EXPECT_EQ(readDisplayIccProfile(bytes), c.result) << c.setting;
        EXPECT_EQ(bytes, c.bytes) << c.setting;
    }
}

TEST_F(DisplayProfile, WithoutADisplayNothingIsFound)
{
    // Unset and empty must act alike: neither names a file. With DISPLAY gone as well, the result
    // doesn't depend on the screen of the machine that runs the test.
    for (const std::optional<std::string>& setting : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv override("TINDRALUX_DISPLAY_PROFILE", setting);
        ScopedEnv display("DISPLAY", std::nullopt);
        std::vector<uint8_t> bytes = {1};
        EXPECT_EQ(readDisplayIccProfile(bytes), DisplayProfileLookup::NotFound);
        EXPECT_TRUE(bytes.empty());
    }
}
