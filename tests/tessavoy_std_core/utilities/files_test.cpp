/*
 * Exercises the file services on real files: making and listing folders, checking and opening
 * files, copying trees, temporary names, system folders and sleeping. The fixture gives each test
 * its own root and points TMPDIR at it, so root is both the work area and the expected prefix of
 * temporary paths. Environment variables belong to the whole process, so whatever a test changes
 * has to be put back: TearDown does it for TMPDIR, the test itself for others. checkFolderServices
 * runs twice, once plainly and once under a comma locale.
 */
#include "utilities/files.h"

#include "tessavoy_std_core/utilities/commalocale.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// A fresh folder per test, and TMPDIR pointed into it so temporary names land there.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs this writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "tl-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once the folder exists; after a failed mkdtemp it stays empty and TearDown
        // removes nothing.
        root = pattern;
        const char* tmp = std::getenv("TMPDIR");
        // Kept apart from the text so that TearDown can tell an unset variable from an empty one.
        // The text is copied because setenv may invalidate the pointer from getenv.
        hadTmp = tmp != nullptr;
        if (tmp)
            savedTmp = tmp;
        // temp_directory_path reads TMPDIR too, so the switch has to come after it.
        setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        // The overload with an error code keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string root;
    std::string savedTmp;
    bool hadTmp = false;
};

// The file services used by documents and settings, in one pass so that it can also run
// under the application's locale.
void checkFolderServices(const std::string& root)
{
    // None of the three levels exists yet, so one call has to make them all.
    const std::string deep = root + "/a/b/c";
    EXPECT_TRUE(ensureDirectory(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(root + "/a"));
    EXPECT_TRUE(fs::is_directory(root + "/a/b"));
    EXPECT_TRUE(fs::is_directory(deep));

    fs::create_directories(root + "/list/sub");
    writeFile(root + "/list/a.jpg", "j");
    writeFile(root + "/list/.hidden", "h");
    std::vector<TSString> names = listDirectory(root + "/list");
    // The order of a listing is not relied on, so it is sorted before comparing.
    std::sort(names.begin(), names.end());
    // Hidden names are left out, and a subfolder is listed by its bare name.
    EXPECT_EQ(names, (std::vector<TSString>{"a.jpg", "sub"}));

    // The extension may come with or without its dot; both must give a single dot.
    for (const char* extension : {"png", ".png"}) {
        const TSString path = makeTempFilePath(extension);
        EXPECT_EQ(path.rfind(root + "/tempFile", 0), 0u) << path;
        EXPECT_EQ(path.fileExtension(), "png") << path;
        // Six unique characters and ".png" follow the prefix: a root of 20 characters gives 20 + 9
        // + 6 + 4 = 39.
        EXPECT_EQ(path.size(), root.size() + std::string("/tempFile").size() + 6 + 4) << path;
        // The call creates the file as well as naming it, which reserves the name.
        EXPECT_TRUE(path.fileExists()) << path;
    }
}

} // namespace

TEST_F(FilesTest, FoldersListsAndTemporaryNames)
{
    checkFolderServices(root);
}

TEST_F(FilesTest, HoldUnderACommaLocale)
{
    // Stays in scope until the test ends, so the checks below run under the comma locale.
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    checkFolderServices(root);
}

TEST_F(FilesTest, EnsureDirectoryReportsWhetherAFolderIsThere)
{
    writeFile(root + "/file", "x");
    fs::create_directories(root + "/existing");
    struct Case {
        std::string path;
        bool folder;
    };
    // True means the folder is there afterwards, whether found or made. A regular file, a path
    // below one and the empty path give false.
    const Case cases[] = {
        {root + "/existing", true},
        {root + "/existing/", true},
        {root + "/new/one/two/", true},
        {root + "/file", false},
        {root + "/file/below", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensureDirectory(c.path.c_str()), c.folder) << c.path;
        // Runs second, so for "/new/one/two/" it meets the folder the first call has just made.
        EXPECT_EQ(ensureDirectoryPath(c.path), c.folder) << c.path;
    }
    EXPECT_TRUE(fs::is_regular_file(root + "/file"));
}

TEST_F(FilesTest, ListingAMissingFolderGivesNothing)
{
    EXPECT_TRUE(listDirectory(root + "/missing").empty());
    writeFile(root + "/file", "x");
    EXPECT_TRUE(listDirectory(root + "/file").empty());
}

TEST_F(FilesTest, FileExistsOnlyForFilesAndGivesTheirTime)
{
    const std::string file = root + "/photo.jpg";
    writeFile(file, "x");
    // Access and modification time are set to the same known second, which fileExists must hand
    // back unchanged.
    const utimbuf times{1234567890, 1234567890};
    ASSERT_EQ(utime(file.c_str(), &times), 0);

    std::int64_t time = -1;
    EXPECT_TRUE(TSString(file).fileExists(&time));
    EXPECT_EQ(time, 1234567890);
    EXPECT_TRUE(TSString(file).fileExists());

    // -1 serves as a marker: a false result must leave the caller's time untouched.
    time = -1;
    EXPECT_FALSE(TSString(root).fileExists(&time));
    EXPECT_FALSE(TSString(root + "/missing").fileExists(&time));
    EXPECT_EQ(time, -1);

    // Paths are UTF-8: a name that is not gives false even when the system has it.
    const std::string badName = root + "/bad\xFF.jpg";
    writeFile(badName, "x");
    ASSERT_TRUE(fs::exists(badName));
    EXPECT_FALSE(TSString(badName).fileExists(&time));
    EXPECT_EQ(time, -1);
}

TEST_F(FilesTest, StreamsAndCFilesOpenOrReportFailure)
{
    const std::string path = root + "/data.bin";
    // These 25 bytes are longer than the 4 written next, so a missing truncation would leave a
    // tail.
    writeFile(path, "a much longer old content");
    {
        // The block ends the stream's life, which flushes and closes it before the file is read
        // back.
        std::ofstream out;
        openOutputStream(out, path.c_str());
        ASSERT_TRUE(out.good());
        // The length is explicit because the data begins with a NUL, where a C string would
        // already end.
        out.write("\x00\r\n\x01", 4);
    }
    EXPECT_EQ(readFile(path), std::string("\x00\r\n\x01", 4)); // truncated, nothing translated

    std::ifstream in;
    openInputStream(in, path.c_str(), std::ios::binary);
    ASSERT_TRUE(in.good());
    char bytes[4];
    in.read(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), std::string("\x00\r\n\x01", 4));

    std::ifstream file;
    openInputFile(file, path);
    EXPECT_TRUE(file.good());

    // Failure shows in the stream's state, not as an exception, so callers have to test it.
    std::ifstream missing;
    openInputStream(missing, (root + "/missing").c_str());
    EXPECT_TRUE(missing.fail());
    std::ifstream missingFile;
    openInputFile(missingFile, root + "/missing");
    EXPECT_TRUE(missingFile.fail());
    std::ofstream noFolder;
    openOutputStream(noFolder, (root + "/no/such/file").c_str());
    EXPECT_TRUE(noFolder.fail());

    EXPECT_EQ(TSString(root + "/no/such/file").openFile("wb"), nullptr);
    std::FILE* c = TSString(root + "/c.txt").openFile("w");
    ASSERT_NE(c, nullptr);
    std::fputs("text", c);
    // The caller owns the handle; closing it also flushes the text that is read next.
    std::fclose(c);
    EXPECT_EQ(readFile(root + "/c.txt"), "text");
}

TEST_F(FilesTest, CopyFolderContentsCopiesTheWholeTree)
{
    const std::string source = root + "/src";
    fs::create_directories(source + "/sub/deeper");
    fs::create_directories(source + "/empty");
    writeFile(source + "/a.txt", "alpha");
    writeFile(source + "/.settings", "dot");
    writeFile(source + "/sub/deeper/b.txt", "beta");
    writeFile(source + "/run.sh", "#!/bin/sh\n");
    fs::permissions(source + "/run.sh", fs::perms(0755));
    fs::create_symlink("..", source + "/sub/up"); // followed, it would never end
    fs::create_directories(root + "/dst/sub");
    // A link already in the destination has to be replaced by the source's link, not followed or
    // kept.
    fs::create_symlink("elsewhere", root + "/dst/sub/up");
    writeFile(root + "/dst/a.txt", "an older and longer alpha");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(copyFolderContents((source + "/").c_str(), (root + "/dst/").c_str()));
    // The message names both folders without the trailing slash they were passed with.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "copying contents of " + source + " into " + root + "/dst\n");

    EXPECT_EQ(readFile(root + "/dst/a.txt"), "alpha");
    EXPECT_EQ(readFile(root + "/dst/.settings"), "dot");
    EXPECT_EQ(readFile(root + "/dst/sub/deeper/b.txt"), "beta");
    EXPECT_TRUE(fs::is_directory(root + "/dst/empty"));
    // The mask covers the set-id and sticky bits too, so the mode must be exactly 0755.
    EXPECT_EQ(fs::status(root + "/dst/run.sh").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(root + "/dst/sub/up"), "..");
    EXPECT_EQ(readFile(source + "/a.txt"), "alpha");
}

TEST_F(FilesTest, CopyFolderContentsReportsAPartialCopy)
{
    const std::string source = root + "/src";
    fs::create_directories(source);
    writeFile(source + "/blocked", "cannot land on a folder");
    writeFile(source + "/fine.txt", "fine");
    // A folder stands where the file "blocked" should land, so this one entry fails.
    fs::create_directories(root + "/dst/blocked");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFolderContents(source.c_str(), (root + "/dst").c_str()));
    // The text is dropped, but the capture must be ended: gtest allows only one at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(root + "/dst/fine.txt"), "fine"); // the copy went on

    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFolderContents((root + "/missing").c_str(), (root + "/dst2").c_str()));
    testing::internal::GetCapturedStdout();

    // Copying a folder into itself would never end.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copyFolderContents(source.c_str(), (source + "/inner").c_str()));
    testing::internal::GetCapturedStdout();
    // A second "inner" would show that the copy had descended into its own output.
    EXPECT_FALSE(fs::exists(source + "/inner/inner"));
}

TEST_F(FilesTest, TemporaryFilesAreNewPrivateAndUnique)
{
    const TSString plain = makeTempFilePath("");
    ASSERT_FALSE(plain.empty());
    // Only the part after root is searched, since the path of the temporary folder may itself hold
    // a dot.
    EXPECT_EQ(plain.substr(root.size()).find('.'), std::string::npos) << plain;

    const TSString path = makeTempFilePath("png");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);

    std::mutex lock;
    std::set<TSString> names;
    std::vector<std::thread> threads;
    constexpr int kThreads = 8, kEach = 64;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Called outside the lock so that the threads really overlap; the lock guards only
                // the shared set.
                const TSString name = makeTempFilePath("tmp");
                std::lock_guard<std::mutex> guard(lock);
                names.insert(name);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The set drops duplicates, so one repeated name would leave fewer than 8 * 64 = 512.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kEach));
    // Checked separately, because a single failed call would add "" once and the count would still
    // be 512.
    EXPECT_EQ(names.count(""), 0u);

    setenv("TMPDIR", (root + "/missing").c_str(), 1);
    // A missing TMPDIR gives an empty path; there is no fallback to another folder.
    EXPECT_EQ(makeTempFilePath("png"), "");
}

TEST_F(FilesTest, SystemFolders)
{
    // Trailing slashes are dropped, so callers can append "/name" to the result.
    setenv("TMPDIR", (root + "//").c_str(), 1);
    EXPECT_EQ(tempFolder(), root);
    unsetenv("TMPDIR");
    EXPECT_EQ(tempFolder(), "/tmp");

    // Without a user-dirs file the folder is $HOME/Documents.
    const char* home = std::getenv("HOME");
    // Copied at once, since the setenv calls below may invalidate what getenv returned.
    const std::string savedHome = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    EXPECT_EQ(documentsFolder(""), root + "/Documents");
    EXPECT_EQ(documentsFolder("x/"), root + "/Documents/x/");
    EXPECT_STREQ(settingsFolderPath().c_str(), (root + "/Documents/org.tindralux.studio/").c_str());
    // An empty HOME counts as none: the result is empty even with a subfolder given, not
    // "/Documents/x/".
    setenv("HOME", "", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(documentsFolder("x/"), "");
    // Without a home the program's files go by their bare names.
    EXPECT_STREQ(settingsFolderPath().c_str(), "");
    setenv("HOME", savedHome.c_str(), 1);
    // The pointer serves only as a flag here; if the variable was unset before, the unsetenv above
    // already restored that.
    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(SleepSeconds, SleepsWholeMicroseconds)
{
    using Clock = std::chrono::steady_clock;
    // Half a microsecond comes to zero whole ones, and a negative time must not turn into a long
    // wait.
    for (float seconds : {0.0000005f, 0.0f, -1.0f}) {
        const auto start = Clock::now();
        sleepSeconds(seconds);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5)) << seconds;
    }
    const auto start = Clock::now();
    sleepSeconds(0.02f);
    // 0.02 s is 20000 microseconds. Only the lower bound is checked, as a busy system may wake the
    // thread late.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}
