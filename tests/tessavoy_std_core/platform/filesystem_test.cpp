/*
 * Runs the file helpers against a real folder tree and then looks at the disk through
 * std::filesystem, permission bits and the recorded failure reason. The fixture makes a fresh root
 * for each test, so entry counts and the once-per-folder cleanup of ReplacementFile start from
 * nothing. Environment variables, the umask and the working folder belong to the whole process, so
 * a test that changes one puts it back. A failure reason stays until it is replaced or cleared,
 * which is why clearFailureReason() comes before the calls whose reason is compared.
 */
#include "platform/filesystem.h"

#include "platform/failurereason.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tl-fs-XXXXXX").string();
        // A fatal failure here skips the test body, so no test runs with an empty root and writes
        // to names such as "/photo.jpg".
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Counts direct entries of root, not what lies deeper. A temporary that a save left behind
    // shows up as one entry too many.
    std::size_t entryCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }

    std::string root;
};

} // namespace

TEST_F(FileSystemTest, ReplacementFileAppearsOnlyWhenCommitted)
{
    const std::string target = root + "/photo.jpg";
    writeFile(target, "old photo");
    {
        ReplacementFile out(target);
        ASSERT_NE(out.file(), nullptr);
        EXPECT_EQ(fs::path(out.path()).parent_path(), fs::path(root)); // same folder, so rename is atomic
        EXPECT_EQ(fs::path(out.path()).extension(), ".jpg");           // for libraries that go by name
        std::fputs("half a photo", out.file());
        // Without the flush the text could still sit in stdio's buffer, and the next check would
        // pass even if the bytes were going straight to the target.
        std::fflush(out.file());
        EXPECT_EQ(readFile(target), "old photo");
    } // abandoned
    EXPECT_EQ(readFile(target), "old photo");
    // The single entry is the target: leaving the scope without commit() must delete the
    // temporary.
    EXPECT_EQ(entryCount(), 1u);

    {
        ReplacementFile out(target);
        std::fputs("new", out.file());
        EXPECT_TRUE(out.commit());
        EXPECT_FALSE(out.commit()); // once only
    }
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entryCount(), 1u);
}

// A library that takes a path opens the file itself, so nothing passes through file() here.
// commit() must still publish what was written under path().
TEST_F(FileSystemTest, ReplacementFileWrittenByName)
{
    const std::string target = root + "/clip.mp4";
    ReplacementFile out(target);
    ASSERT_FALSE(out.path().empty());
    writeFile(out.path(), "frames");
    EXPECT_TRUE(out.commit());
    EXPECT_EQ(readFile(target), "frames");
}

TEST_F(FileSystemTest, ReplacementFileKeepsModeAndLinks)
{
    const std::string real = root + "/real.xml";
    const std::string link = root + "/link.xml";
    writeFile(real, "old");
    // 0604 differs from both the 0600 of a private temporary and the 0644 that a new file gets
    // under umask 022, so finding it afterwards shows that the mode was carried over.
    fs::permissions(real, fs::perms(0604));
    fs::create_symlink(real, link);
    {
        // The save goes to the link's name but must replace the file behind it. A plain rename
        // onto link.xml would turn the link into a file and leave real.xml with its old text.
        ReplacementFile out(link);
        std::fputs("through the link", out.file());
        ASSERT_TRUE(out.commit());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "through the link");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0604));

    // A new file gets the usual permissions, not the private ones of its temporary.
    const mode_t mask = umask(022);
    {
        ReplacementFile out(root + "/new.xml");
        ASSERT_TRUE(out.commit());
    }
    // The mask is restored right after the commit, since it applies to files made anywhere in the
    // process.
    umask(mask);
    // 0666 less the mask 022 gives 0644.
    EXPECT_EQ(fs::status(root + "/new.xml").permissions() & fs::perms::all, fs::perms(0644));
}

// The bounds resolve their folder once and walk a name's parts; each answer must be the
// whole check's, with links inside, outside, dangling and in the folder's own path.
TEST_F(FileSystemTest, FolderBoundsAnswerAsTheWholeCheck)
{
    // The tree under dest has a link that leaves it (out), one that stays inside (in) and one
    // whose target doesn't exist (dangling.tlf). linked and broken put the link into the path of
    // the folder itself.
    fs::create_directories(root + "/outside");
    fs::create_directories(root + "/dest/inner/deep");
    writeFile(root + "/dest/file.tlf", "x");
    fs::create_directory_symlink(root + "/outside", root + "/dest/out");
    fs::create_directory_symlink(root + "/dest/inner", root + "/dest/in");
    fs::create_symlink(root + "/outside/none.tlf", root + "/dest/dangling.tlf");
    fs::create_directory_symlink(root + "/dest", root + "/linked");
    fs::create_directory_symlink(root + "/nowhere", root + "/broken");
    // The names mix plain and missing parts, a file used as a folder, doubled slashes, dot parts
    // and an absolute name. "inner/../out/a.tlf" steps back and then leaves through a link, so
    // tidying the text alone can't answer it.
    const char* names[] = {
        "a.tlf", "new/sub/a.tlf", "inner/deep/a.tlf", "file.tlf", "file.tlf/a", "./a.tlf", "a//b.tlf",
        "out", "out/a.tlf", "./out/a.tlf", "in/a.tlf", "in/deep/a.tlf", "dangling.tlf", "inner/../out/a.tlf",
        "inner/../a.tlf", "../a.tlf", "/tmp/a.tlf", "new/../../a.tlf",
    };
    for (const std::string folder : {"/dest", "/dest/", "/linked", "/missing/dest", "/broken/dest", "/dest/out"}) {
        const FolderBounds bounds(root + folder);
        for (const std::string name : names) {
            // Joins with exactly one slash, so that the "/dest/" case differs from "/dest" in the
            // folder's spelling and not in the full name.
            const std::string slashed = root + folder + (folder.back() == '/' ? "" : "/");
            // pathResolvesInside serves as the reference: holds() may take a shorter way but must
            // agree for each pair of folder and name.
            EXPECT_EQ(bounds.holds(name), pathResolvesInside(slashed + name, root + folder)) << folder << " " << name;
        }
        // The folder itself is not below it, even before it exists.
        EXPECT_FALSE(bounds.holds(".")) << folder;
        EXPECT_FALSE(bounds.holds("./")) << folder;
    }
    // Fixed answers back up the comparison above, which would also pass if both functions were
    // wrong in the same way. "in/deep/a.tlf" resolves to dest/inner/deep, while "out/a.tlf" lands
    // in outside.
    EXPECT_TRUE(FolderBounds(root + "/dest").holds("in/deep/a.tlf"));
    EXPECT_FALSE(FolderBounds(root + "/dest").holds("out/a.tlf"));
    EXPECT_FALSE(FolderBounds(root + "/broken/dest").holds("a.tlf"));
}

TEST_F(FileSystemTest, ReplacementFileFailuresGiveTheSystemsReason)
{
    clearFailureReason();
    {
        ReplacementFile out(root + "/missing/file.txt");
        EXPECT_EQ(out.file(), nullptr);
        EXPECT_TRUE(out.path().empty());
        // commit() must be callable, and fail, on an object that never got a file.
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(failureReason(), "No such file or directory");

    // A write past the file size limit fails part-way, even for root; the reason is
    // the one of that write, not lost in stdio's buffer.
    const std::string target = root + "/big.jpg";
    writeFile(target, "old");
    clearFailureReason();
    bool committed = true;
    {
        // Ten blocks of 1000 bytes make 10000, well past 4096. The limit covers this scope alone,
        // and committed is declared outside it so that the checks run once the limit object is
        // gone.
        const testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active);
        ReplacementFile out(target);
        const std::string block(1000, 'x');
        for (int i = 0; i < 10; ++i)
            std::fputs(block.c_str(), out.file());
        committed = out.commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(failureReason(), "File too large");
    EXPECT_EQ(readFile(target), "old");
    // The failed commit must remove its partial temporary too, which leaves just the old target.
    EXPECT_EQ(entryCount(), 1u);
}

// A save killed midway leaves its temporary behind, under the one prefix all saves
// use; the first save into that folder in a later run removes the leftovers there
// once they are an hour old, and no later save lists the folder again.
TEST_F(FileSystemTest, LeftoversOfKilledSavesAreRemovedByTheNextSave)
{
    const std::string target = root + "/photo.jpg";
    writeFile(target, "old photo");
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // The child is a separate process, so what its save remembers about the folder stays there.
    // The parent's first save below therefore acts as the first one of a later run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacementFile out(target);
        const std::string block(65536, 'p');
        std::fwrite(block.data(), 1, block.size(), out.file());
        std::fflush(out.file());
        const std::string& name = out.path();
        // The name is sent after the flush, so once the parent has read it, all 65536 bytes are
        // already in the temporary.
        if (write(channel[1], name.data(), name.size()) < 0)
            _exit(1);
        for (;;)
            pause(); // killed here, in the middle of the save
    }
    // The parent gives up its write end before reading. If the child ended without sending
    // anything, read() then returns 0 instead of waiting on a pipe that the parent itself holds
    // open.
    close(channel[1]);
    char name[4096];
    const ssize_t got = read(channel[0], name, sizeof name);
    close(channel[0]);
    // SIGKILL can't be caught, so no destructor runs in the child and the temporary stays. waitpid
    // makes sure the child is gone before the folder is examined.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_GT(got, 0);
    const std::string leftover(name, static_cast<std::size_t>(got));

    EXPECT_EQ(readFile(target), "old photo");
    ASSERT_TRUE(fs::exists(leftover));
    EXPECT_EQ(fs::file_size(leftover), 65536u);
    const std::string leftoverName = fs::path(leftover).filename().string();
    EXPECT_EQ(leftoverName.rfind(std::string(kReplacementFilePrefix) + "photo-", 0), 0u) << leftoverName;
    // After the prefix come "photo-" with 6 characters, the 6 that make the name unique, and
    // ".jpg" with 4.
    EXPECT_EQ(leftoverName.size(), std::string(kReplacementFilePrefix).size() + 6 + 6 + 4) << leftoverName;

    // Old leftovers of any target go, with or without an extension; what only begins
    // like one, and a fresh one, which may belong to a save still running, stay.
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string prefix = kReplacementFilePrefix;
    const std::vector<std::string> removed = {prefix + "other-abcdef.png", prefix + "notes-Gh12kL",
                                              prefix + ".hidden-abcdef"};
    // The first has the prefix but no dash with six characters after it, the second has that
    // ending but no prefix, and the third fits the pattern but is too new.
    const std::vector<std::string> kept = {prefix + "photo.jpg", "photo-abcdef.jpg", prefix + "fresh-abcdef.jpg"};
    for (const std::string& other : removed)
        writeFile(root + "/" + other, "x");
    for (const std::string& other : kept)
        writeFile(root + "/" + other, "x");
    // kept[2] is left out on purpose, so its write time stays current. The other two kept files
    // are old and must survive by name alone.
    for (const std::string& old : {leftoverName, removed[0], removed[1], removed[2], kept[0], kept[1]})
        fs::last_write_time(root + "/" + old, twoHoursAgo);

    auto save = [&](const char* text) {
        ReplacementFile out(target);
        std::fputs(text, out.file());
        return out.commit();
    };
    // The count is compared with its value here because earlier saves in the same process may have
    // raised it already.
    const std::uint64_t listed = folderListingCount();
    ASSERT_TRUE(save("second photo"));
    EXPECT_EQ(folderListingCount(), listed + 1);
    EXPECT_FALSE(fs::exists(leftover));
    for (const std::string& other : removed)
        EXPECT_FALSE(fs::exists(root + "/" + other)) << other;
    for (const std::string& other : kept)
        EXPECT_TRUE(fs::exists(root + "/" + other)) << other;

    // The fresh file is now old enough to be removed. It must still be there at the end, because
    // the later saves don't list the folder again.
    fs::last_write_time(root + "/" + kept[2], twoHoursAgo);
    ASSERT_TRUE(save("third photo"));
    // A different target in the same folder shows that the memory goes by folder, not by file
    // name.
    ReplacementFile other(root + "/other.jpg");
    ASSERT_TRUE(other.commit());
    EXPECT_EQ(folderListingCount(), listed + 1) << "the folder is looked at once";
    EXPECT_EQ(readFile(target), "third photo");
    // The two are photo.jpg and other.jpg; with the three kept files that makes 5.
    EXPECT_EQ(entryCount(), 2u + kept.size());
}

TEST_F(FileSystemTest, DocumentsFolderFromTheUserDirsFile)
{
    ScopedEnv home("HOME"), config("XDG_CONFIG_HOME");
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/conf").c_str(), 1);
    fs::create_directories(root + "/conf");

    struct Case {
        const char* file;
        std::string documents;
    };
    // In order: $HOME is expanded, a trailing slash dropped, escaped quotes unescaped, and the
    // last of two entries wins over the first. A relative path, a commented line, a variable that
    // merely begins with $HOME and an empty file all fall back to Documents under the home folder.
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
            root + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"\n", root + "/My \"Files\""},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", root + "/B"},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", root + "/Documents"},
        {"#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", root + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", root + "/Documents"},
        {"", root + "/Documents"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, so userDocumentsFolder() has to read it anew
        // on each call.
        writeFile(root + "/conf/user-dirs.dirs", c.file);
        EXPECT_EQ(userDocumentsFolder(), c.documents) << c.file;
    }

    // Without XDG_CONFIG_HOME the file is looked for under ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(root + "/.config");
    writeFile(root + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(userDocumentsFolder(), root + "/Papiere");
}

TEST_F(FileSystemTest, SameFileThroughAnyNameOrLink)
{
    const std::string file = root + "/clip.mov";
    writeFile(file, "frames");
    writeFile(root + "/other.mov", "frames");
    ASSERT_EQ(::symlink(file.c_str(), (root + "/link.mov").c_str()), 0);
    // A hard link has its own name and no link to resolve, so comparing resolved paths would miss
    // it; the identity of the file itself has to decide.
    ASSERT_EQ(::link(file.c_str(), (root + "/hard.mov").c_str()), 0);
    fs::create_directory(root + "/sub");
    const std::pair<std::string, bool> cases[] = {
        {file, true},
        {root + "/sub/../clip.mov", true},
        {root + "/link.mov", true},
        {root + "/hard.mov", true},
        {root + "/other.mov", false}, // same bytes, another file
        {root + "/missing.mov", false},
        {"", false},
    };
    // Both argument orders are tried, so a missing or empty name is met on either side.
    for (const auto& [other, same] : cases) {
        EXPECT_EQ(pathsNameSameFile(file, other), same) << other;
        EXPECT_EQ(pathsNameSameFile(other, file), same) << other;
    }
}

TEST_F(FileSystemTest, TempFolderHasNoTrailingSlash)
{
    ScopedEnv tmp("TMPDIR");
    // An empty TMPDIR counts as unset and gives "/tmp". For "/" the result is empty, so that a
    // caller who adds "/name" gets "/name" and not "//name".
    const std::pair<const char*, std::string> cases[] = {
        {"/var/tmp/", "/var/tmp"}, {"/var/tmp", "/var/tmp"}, {"", "/tmp"}, {"/", ""},
    };
    for (const auto& [value, folder] : cases) {
        setenv("TMPDIR", value, 1);
        EXPECT_EQ(userTempFolder(), folder) << value;
    }
}

TEST_F(FileSystemTest, FolderTreesAreRemovedOnlyByAbsoluteNames)
{
    const std::string cache = root + "/Thumb Cache";
    const std::string elsewhere = root + "/elsewhere";
    fs::create_directories(cache + "/inner");
    fs::create_directories(elsewhere);
    writeFile(cache + "/inner/photo.jpg.jpg", "thumb");
    writeFile(elsewhere + "/keep.txt", "kept");
    // This link inside the tree tests that removal deletes the link and not its target; the one
    // below, in root, tests a link given as the name to remove.
    fs::create_symlink(elsewhere, cache + "/link");
    fs::create_symlink(cache, root + "/cache link");

    // Relative and empty names would act on the working folder: refused, even when
    // they name an existing folder there.
    const fs::path working = fs::current_path();
    // From inside root the relative names do point at the cache folder, so a refusal can't be
    // mistaken for a missing folder.
    fs::current_path(root);
    EXPECT_FALSE(removeDirectoryTree("Thumb Cache"));
    EXPECT_FALSE(removeDirectoryTree("./Thumb Cache/"));
    EXPECT_FALSE(removeDirectoryTree(""));
    fs::current_path(working);
    // An absolute name isn't enough: the root itself is refused, and so are names with "." or ".."
    // parts.
    const char* refused[] = {"/", "//", "/tmp/../tmp", "/tmp/./x"};
    for (const char* path : refused)
        EXPECT_FALSE(removeDirectoryTree(path)) << path;
    EXPECT_FALSE(removeDirectoryTree(root + "/cache link")); // a link, not a folder
    EXPECT_FALSE(removeDirectoryTree(elsewhere + "/keep.txt"));
    EXPECT_FALSE(removeDirectoryTree(root + "/missing"));
    EXPECT_TRUE(fs::exists(cache + "/inner/photo.jpg.jpg"));

    EXPECT_TRUE(removeDirectoryTree(cache + "/"));
    // symlink_status looks at the name without following it, so a dangling link left there would
    // count as still present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache)));
    EXPECT_EQ(readFile(elsewhere + "/keep.txt"), "kept"); // links inside are not followed
}

TEST_F(FileSystemTest, RegularFilesOnly)
{
    writeFile(root + "/plain.tlf", "x");
    // Nobody opens the other end of this pipe. A plain blocking open for reading would wait on it
    // for good, so the checks have to return without one.
    ASSERT_EQ(::mkfifo((root + "/pipe.tlf").c_str(), 0600), 0);
    fs::create_symlink(root + "/plain.tlf", root + "/link.tlf");
    EXPECT_TRUE(pathIsRegularFile(root + "/plain.tlf"));
    EXPECT_TRUE(pathIsRegularFile(root + "/link.tlf"));
    clearFailureReason();
    EXPECT_FALSE(pathIsRegularFile(root + "/pipe.tlf"));
    EXPECT_EQ(failureReason(), "not a regular file");
    EXPECT_FALSE(pathIsRegularFile(root));
    EXPECT_FALSE(pathIsRegularFile(root + "/missing.tlf"));
    EXPECT_EQ(failureReason(), "No such file or directory");

    // Opening refuses what is no regular file without waiting on it.
    const testsupport::Fifo fifo(root + "/waiting.jpg");
    ASSERT_TRUE(fifo.made);
    // A pipe, a folder and a character device must all give the same reason, whichever way each
    // one is told apart from a file.
    for (const std::string& path : {fifo.path, root, std::string("/dev/zero"), root + "/pipe.tlf"}) {
        SCOPED_TRACE(path);
        clearFailureReason();
        EXPECT_EQ(openRegularFile(path), -1);
        EXPECT_EQ(failureReason(), "not a regular file");
        EXPECT_EQ(openRegularFileStream(path), nullptr);
    }
    std::FILE* link = openRegularFileStream(root + "/link.tlf");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(std::fgetc(link), 'x');
    // A flag used to keep the open from waiting must not remain on the stream that the caller
    // gets.
    EXPECT_EQ(::fcntl(::fileno(link), F_GETFL) & O_NONBLOCK, 0) << "reads block as usual";
    EXPECT_NE(::fcntl(::fileno(link), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(link);
    EXPECT_EQ(openRegularFile(root + "/missing.tlf"), -1);
    // Callers of the descriptor form can still read errno after a failure, so it must hold the
    // error of the open itself.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileSystemTest, PrivateRuntimeFolderIsOursAlone)
{
    const std::string runtime = root + "/run";
    fs::create_directory(runtime);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime + "/");
    // TMPDIR points at root, so that folders from the mkdtemp fallback land in the test's own
    // tree, where they can be recognised and are removed with it.
    ScopedEnv tmp("TMPDIR", root);

    // Made with no rights for others, and found again.
    const std::string folder = privateRuntimeFolder("org.example");
    // The slash already in XDG_RUNTIME_DIR isn't doubled, and the result ends in one, so a file
    // name can be added directly.
    EXPECT_EQ(folder, runtime + "/org.example/");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(privateRuntimeFolder("org.example"), folder);

    // A name someone else could have made, or a link planted in its place, is not used:
    // the folder comes from mkdtemp instead, and what the link names stays as it was.
    const std::string victim = root + "/victim";
    fs::create_directory(victim);
    fs::create_symlink(victim, runtime + "/org.linked");
    fs::create_directory(runtime + "/org.open");
    fs::permissions(runtime + "/org.open", fs::perms(0755));
    for (const char* name : {"org.linked", "org.open"}) {
        const std::string used = privateRuntimeFolder(name);
        SCOPED_TRACE(name);
        ASSERT_EQ(used.rfind(root + "/" + name + "-", 0), 0u) << used;
        // The 1 is the slash after root; the 8 are the dash, six characters from mkdtemp and the
        // closing slash.
        EXPECT_EQ(used.size(), root.size() + 1 + std::string(name).size() + 8);
        // parent_path() strips the closing slash here. With the slash left on, a link would be
        // followed and never seen as one.
        EXPECT_FALSE(fs::is_symlink(fs::path(used).parent_path()));
        EXPECT_EQ(fs::status(used).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(victim));
    // The open folder is passed over, not repaired: its 0755 must be unchanged.
    EXPECT_EQ(fs::status(runtime + "/org.open").permissions() & fs::perms::all, fs::perms(0755));

    // Without a runtime folder the mkdtemp folder serves the whole process.
    ScopedEnv none("XDG_RUNTIME_DIR", std::nullopt);
    const std::string first = privateRuntimeFolder("org.example");
    // mkdtemp picks a new name at each call, so equal results mean that the first folder was
    // remembered.
    EXPECT_EQ(privateRuntimeFolder("org.example"), first);
    EXPECT_TRUE(fs::is_directory(first));
}
