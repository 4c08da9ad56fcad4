#include "utilities/filterarchive.h"

#include "archivesupport.h"

#include "platform/filesystem.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using archivesupport::fileRecord;
using archivesupport::folderTree;
using testsupport::writeFile;
using Tree = std::map<std::string, std::string>;

class FilterArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(temp.path.empty()); }

    // Extracts the bytes as an archive into dest (created first); the tree made there.
    Tree extractBytes(const std::string& bytes, const std::string& dest = "dest")
    {
        writeFile(temp.file("in.tsb"), bytes);
        fs::create_directories(temp.path / dest);
        extractArchive(temp.file("in.tsb").c_str(), temp.file(dest).c_str());
        return folderTree(temp.path / dest);
    }

    testsupport::TempFolder temp;
};

TEST_F(FilterArchiveTest, PackedTreeExtractsAsItWas)
{
    const fs::path tree = temp.path / "tree";
    fs::create_directories(tree / "Looks" / "Deep");
    fs::create_directories(tree / "Nothing");
    writeFile(tree / "Custom Example.tlf", "<filter version=\"4\"></filter>\n");
    writeFile(tree / "empty.tlf", "");
    writeFile(tree / "Looks" / "nul.bin", std::string("a\0b\0\0c", 6));
    writeFile(tree / "Looks" / "Deep" / "deepest.tlf", "deep");
    ASSERT_EQ(archivesupport::packFolder(tree, temp.path / "tree.tsb"), 0);

    fs::create_directories(temp.path / "out");
    extractArchive(temp.file("tree.tsb").c_str(), temp.file("out").c_str());
    EXPECT_EQ(folderTree(temp.path / "out"), folderTree(tree)); // the nested archives are gone

    // A second run overwrites with the same files.
    writeFile(temp.path / "out" / "empty.tlf", "changed");
    extractArchive(temp.file("tree.tsb").c_str(), temp.file("out").c_str());
    EXPECT_EQ(folderTree(temp.path / "out"), folderTree(tree));
}

TEST_F(FilterArchiveTest, RecordsAsDesigned)
{
    const struct {
        const char* what;
        std::string bytes;
        Tree expected;
    } cases[] = {
        {"folders in a name are made", fileRecord("a/b/c.tlf", "12345"),
            {{"a/", ""}, {"a/b/", ""}, {"a/b/c.tlf", "12345"}}},
        {"a name without a dot is a file", fileRecord("Sepiatlf", "s"), {{"Sepiatlf", "s"}}},
        {"an empty name consumes its content", fileRecord("", "FILEjunk") + fileRecord("x.tlf", "x"),
            {{"x.tlf", "x"}}},
        {"an empty file", fileRecord("e.tlf", ""), {{"e.tlf", ""}}},
        {"unknown tags are four bytes", fileRecord("1.tlf", "1") + "XXXX" + fileRecord("2.tlf", "2"),
            {{"1.tlf", "1"}, {"2.tlf", "2"}}},
        {"a tag with a NUL is no tag", std::string("FI\0E", 4) + fileRecord("2.tlf", "2"), {{"2.tlf", "2"}}},
        {"empty archive", "", {}},
        {"one byte", "F", {}},
        {"three bytes", "FIL", {}},
        {"cut in the name", fileRecord("cut.tlf", "c").substr(0, 10), {}},
        {"cut before the length", fileRecord("cut.tlf", "c").substr(0, 15), {{"cut.tlf", ""}}},
        {"cut in the content", fileRecord("cut.tlf", "content").substr(0, 22), {{"cut.tlf", "con"}}},
        {"an archive named in upper case stays", fileRecord("n.TSB", fileRecord("in.tlf", "i")),
            {{"n.TSB", fileRecord("in.tlf", "i")}}},
    };
    for (const auto& c : cases) {
        fs::remove_all(temp.path / "dest");
        EXPECT_EQ(extractBytes(c.bytes), c.expected) << c.what;
    }
}

// A file already there is replaced by a whole record only: an archive cut short in a
// record leaves the old file as it was and nothing beside it.
TEST_F(FilterArchiveTest, OnlyAWholeRecordReplacesAFile)
{
    const std::string record = fileRecord("keep.tlf", "the new content");
    const struct {
        const char* what;
        std::string bytes;
        std::string kept;
    } cases[] = {
        {"whole", record, "the new content"},
        {"cut in the content", record.substr(0, record.size() - 3), "good"},
        {"cut before the length", record.substr(0, 16), "good"},
        {"cut in the length", record.substr(0, 18), "good"},
        {"whole, then the next record cut", record + fileRecord("b.tlf", "b").substr(0, 12), "the new content"},
    };
    for (const auto& c : cases) {
        fs::remove_all(temp.path / "dest");
        fs::create_directories(temp.path / "dest");
        writeFile(temp.path / "dest" / "keep.tlf", "good");
        EXPECT_EQ(extractBytes(c.bytes), (Tree{{"keep.tlf", c.kept}})) << c.what;
    }

    // A write that fails (here at a file size limit, as on a full disk) keeps the old
    // file too; the records after it are still read.
    fs::remove_all(temp.path / "dest");
    fs::create_directories(temp.path / "dest");
    writeFile(temp.path / "dest" / "keep.tlf", "good");
    writeFile(temp.file("in.tsb"), fileRecord("keep.tlf", std::string(5000, 'x')) + fileRecord("next.tlf", "n"));
    {
        testsupport::ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active);
        extractArchive(temp.file("in.tsb").c_str(), temp.file("dest").c_str());
    }
    EXPECT_EQ(folderTree(temp.path / "dest"), (Tree{{"keep.tlf", "good"}, {"next.tlf", "n"}}));
}

TEST_F(FilterArchiveTest, NestedArchivesUnpackIntoTheirFolder)
{
    const std::string inner = fileRecord("in.tlf", "i") + "EMTY";
    testing::internal::CaptureStdout();
    const Tree tree = extractBytes(fileRecord("Portrait.tsb", inner) + fileRecord("Vol. 2.tsb", inner)
        + fileRecord("Empty.tsb", "EMTY"));
    const std::string printed = testing::internal::GetCapturedStdout();
    // "Vol. 2" still holds a dot, so it counts as a file path and unpacks beside itself.
    const Tree expected = {
        {"Portrait/", ""}, {"Portrait/in.tlf", "i"}, {"in.tlf", "i"}, {"Vol. 2/", ""}, {"Empty/", ""}};
    EXPECT_EQ(tree, expected);
    const std::string line = "haven't tested folders on windows for deleteFileOrFolder\n";
    EXPECT_EQ(printed, line + line + line);
}

TEST_F(FilterArchiveTest, DestinationIsAFolderOrTheFolderOfAFilePath)
{
    writeFile(temp.file("in.tsb"), fileRecord("f.tlf", "f"));
    fs::create_directories(temp.path / "x");
    extractArchive(temp.file("in.tsb").c_str(), temp.file("x/Presets").c_str());
    extractArchive(temp.file("in.tsb").c_str(), temp.file("x/my.presets").c_str());
    const Tree expected = {{"Presets/", ""}, {"Presets/f.tlf", "f"}, {"f.tlf", "f"}};
    EXPECT_EQ(folderTree(temp.path / "x"), expected);


    // The record of an empty folder makes the destination as given.
    writeFile(temp.file("empty.tsb"), "EMTY");
    extractArchive(temp.file("empty.tsb").c_str(), temp.file("x/new/folder").c_str());
    EXPECT_TRUE(fs::is_directory(temp.path / "x" / "new" / "folder"));

    extractArchive(temp.file("missing.tsb").c_str(), temp.file("x/other").c_str());
    EXPECT_FALSE(fs::exists(temp.path / "x" / "other"));
}

TEST_F(FilterArchiveTest, NamesLeadingOutsideAreSkippedWithTheirContent)
{
    fs::create_directories(temp.path / "outside");
    fs::create_directories(temp.path / "dest");
    writeFile(temp.path / "outside" / "victim.tlf", "keep");
    fs::create_directory_symlink(temp.path / "outside", temp.path / "dest" / "out");
    fs::create_symlink(temp.path / "outside" / "victim.tlf", temp.path / "dest" / "victim.tlf");
    fs::create_symlink(temp.path / "outside" / "new.tlf", temp.path / "dest" / "dangling.tlf");
    fs::create_directories(temp.path / "dest" / "inner");
    fs::create_directory_symlink(temp.path / "dest" / "inner", temp.path / "dest" / "in");

    const std::string hostile[] = {
        "../x.tlf", "a/../../x.tlf", "a/../x.tlf", "/tmp/x.tlf", "a\\b.tlf", std::string("a\0b.tlf", 7),
        "out/x.tlf", "victim.tlf", "dangling.tlf", std::string(kMaxArchiveNameLength + 1, 'n'),
        "out/sub/x.tlf", "./out/x.tlf", "in/../out/x.tlf",
    };
    std::string bytes;
    for (std::size_t i = 0; i < std::size(hostile); ++i)
        bytes += fileRecord(hostile[i], "FILE" + hostile[i]) + fileRecord("after" + std::to_string(i) + ".tlf", "after");
    bytes += fileRecord("in/ok.tlf", "through a link inside") + fileRecord("Fade...tlf", "dots in a name")
        + fileRecord("in/sub/ok.tlf", "below a link inside");
    const Tree tree = extractBytes(bytes);

    for (std::size_t i = 0; i < std::size(hostile); ++i)
        EXPECT_EQ(tree.count("after" + std::to_string(i) + ".tlf"), 1u) << i;
    EXPECT_EQ(tree.at("inner/ok.tlf"), "through a link inside");
    EXPECT_EQ(tree.at("Fade...tlf"), "dots in a name");
    EXPECT_EQ(tree.at("inner/sub/ok.tlf"), "below a link inside");
    EXPECT_EQ(folderTree(temp.path / "outside"), (Tree{{"victim.tlf", "keep"}}));
    EXPECT_FALSE(fs::exists(temp.path / "x.tlf"));
    EXPECT_FALSE(fs::exists(temp.path / "dest" / "x.tlf"));
    for (const char* absent : {"tmp/", "a\\b.tlf", "a", "a/"})
        EXPECT_EQ(tree.count(absent), 0u) << absent;
}

// A nested archive unpacks into the folder named after it; where a link stands under
// that name, its entries must still resolve inside the outermost destination.
TEST_F(FilterArchiveTest, NestedEntriesStayInsideTheOutermostFolder)
{
    fs::create_directories(temp.path / "outside");
    fs::create_directories(temp.path / "dest" / "inner");
    fs::create_directory_symlink(temp.path / "outside", temp.path / "dest" / "away");
    fs::create_directory_symlink(temp.path / "dest" / "inner", temp.path / "dest" / "near");
    const std::string held = fileRecord("x.tlf", "held") + fileRecord("sub/y.tlf", "held below");
    testing::internal::CaptureStdout();
    const Tree tree = extractBytes(fileRecord("away.tsb", held) + fileRecord("near.tsb", held));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(folderTree(temp.path / "outside"), Tree{});
    EXPECT_EQ(tree.at("inner/x.tlf"), "held");
    EXPECT_EQ(tree.at("inner/sub/y.tlf"), "held below");
}

// The destination is resolved once for all entries; reached through a link, it is the
// folder the link names.
TEST_F(FilterArchiveTest, DestinationThroughALinkGetsEveryEntry)
{
    fs::create_directories(temp.path / "real");
    fs::create_directory_symlink(temp.path / "real", temp.path / "link");
    writeFile(temp.file("in.tsb"), fileRecord("a.tlf", "a") + fileRecord("sub/b.tlf", "b"));
    extractArchive(temp.file("in.tsb").c_str(), temp.file("link").c_str());
    EXPECT_EQ(folderTree(temp.path / "real"), (Tree{{"a.tlf", "a"}, {"sub/", ""}, {"sub/b.tlf", "b"}}));
}

TEST_F(FilterArchiveTest, NestingDeeperThanTheLimitStaysAFile)
{
    // Level 0 is the archive itself; level k is "l<k>.tsb", held by level k - 1.
    auto level = [](int k) { return std::string("l").append(std::to_string(k)); };
    std::string bytes = fileRecord("bottom.tlf", "b");
    for (int k = kMaxArchiveNesting + 1; k >= 1; --k)
        bytes = fileRecord(level(k) + ".tsb", bytes);
    testing::internal::CaptureStdout();
    const Tree tree = extractBytes(bytes);
    testing::internal::GetCapturedStdout();

    std::string folder;
    for (int k = 1; k <= kMaxArchiveNesting; ++k)
        folder += level(k) + "/";
    const std::string last = folder + level(kMaxArchiveNesting + 1) + ".tsb";
    ASSERT_EQ(tree.count(last), 1u);
    EXPECT_EQ(tree.at(last), fileRecord("bottom.tlf", "b"));
    EXPECT_EQ(tree.count(folder + level(kMaxArchiveNesting + 1) + "/"), 0u);
}

// An archive that is no regular file is refused at once: a FIFO would hold the reader
// until a writer came (this one, after a while, sends a record), /dev/zero never ends.
TEST_F(FilterArchiveTest, OnlyARegularFileIsRead)
{
    const testsupport::Fifo fifo(temp.file("pipe.tsb"), fileRecord("sent.tlf", "x"));
    ASSERT_TRUE(fifo.made);
    for (const std::string& archive : {fifo.path, std::string("/dev/zero"), temp.file("dest")}) {
        SCOPED_TRACE(archive);
        fs::create_directories(temp.path / "dest");
        extractArchive(archive.c_str(), temp.file("dest").c_str());
        EXPECT_EQ(folderTree(temp.path / "dest"), Tree{});
    }
}

// Each file is put in place through a temporary beside it; the search for leftovers of
// killed saves must not list the growing folder once per file, which made unpacking
// quadratic in the number of files.
TEST_F(FilterArchiveTest, ManyEntriesCostOneLookAtTheirFolder)
{
    constexpr int kEntries = 8000;
    std::string archive;
    for (int i = 0; i < kEntries; ++i)
        archive += fileRecord("preset " + std::to_string(i) + ".tlf", std::string(1, static_cast<char>('a' + i % 26)));
    writeFile(temp.file("many.tsb"), archive);
    fs::create_directories(temp.path / "dest");
    const std::uint64_t listed = folderListingCount();
    extractArchive(temp.file("many.tsb").c_str(), temp.file("dest").c_str());
    EXPECT_LE(folderListingCount() - listed, 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "dest"), fs::directory_iterator()), kEntries);
    EXPECT_EQ(testsupport::readFile(temp.path / "dest" / "preset 7999.tlf"), "r");
}

} // namespace
