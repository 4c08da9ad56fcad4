/*
 * Drives a ProcessingQueue with small generated pictures and clips, then checks which jobs reach
 * the saver, what status the queue reports and what the output holds. The queue tests replace its
 * saver with gatedSaver, which can park the worker in the middle of one save while the test looks
 * at the queue, cancels jobs and lets it go. The still tests call renderStillFile directly and
 * compare streamed output with that of a whole load or a finished render. The replacement savers
 * and the tests meet in file-level variables, so their results are read once the queue is idle or
 * the render call has returned.
 */
#include "filters/engine/processingqueue.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/floatimagefile.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "platform/memorybudget.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/xmlpreferences.h"

#include "tessavoy_std_core/filters/engine/exporttray.h"
#include "tessavoy_std_core/filters/engine/testfilters.h"
#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The saver of the tests: records each destination's file name and holds the save of
// one of them until released, so that a test can look at a queue in mid-run.
struct SaveGate
{
    // Guards reached, released and saved while a worker runs. held is written without it and so
    // must be set before start().
    std::mutex lock;
    // Serves both directions: reached wakes the test, released wakes the worker. Both waits test
    // their own flag, so a wake-up meant for the other side does no harm.
    std::condition_variable changed;
    std::string held; // file name whose save waits
    bool reached = false;
    // Not set back within a test, so one test can hold one save; after release() a later save of
    // the same name passes straight through.
    bool released = false;
    std::vector<std::string> saved;
};

// Points at the running fixture's saves. gatedSaver uses it without a null check, so it must stay
// set for as long as a worker can be saving.
SaveGate* gate = nullptr;

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string comes
// back; "/tmp/x/b.png" gives "b.png".
std::string nameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Writes no file and does not ask whether the rows are ready; it reports success for whatever
// reaches it. The name is recorded before the wait, so saved also lists a job that is still held.
bool gatedSaver(const std::string& path, const IntImage&, float, const MediaInfo*, const RowsReady*)
{
    std::unique_lock<std::mutex> l(gate->lock);
    gate->saved.push_back(nameOf(path));
    if (nameOf(path) == gate->held) {
        gate->reached = true;
        gate->changed.notify_all();
        // The wait gives up the lock while it sleeps, which lets the test enter waitForHeldSave()
        // and release(). If the release came first, the condition already holds and the save does
        // not stop.
        gate->changed.wait(l, [] { return gate->released; });
    }
    return true;
}

// Has no time limit: a held save must be released before this is called, or it polls forever.
void waitUntilIdle(ProcessingQueue& queue)
{
    while (queue.isBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class ProcessingQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        gate = &saves;
        ASSERT_TRUE(writePicture(source));
        queue.saver = gatedSaver;
    }
    // The order matters. A test that left early on a failed ASSERT may still hold a save, so
    // release comes before the wait; gate is cleared last because the worker may use it until it
    // is idle.
    void TearDown() override
    {
        release();
        waitUntilIdle(queue);
        gate = nullptr;
    }

    void holdSaveOf(const char* name) { saves.held = name; }
    // On return the worker is parked inside the saver, so the held job counts as running and stays
    // so until release().
    void waitForHeldSave()
    {
        std::unique_lock<std::mutex> l(saves.lock);
        saves.changed.wait(l, [&] { return saves.reached; });
    }
    // Can be called more than once: TearDown calls it again after tests that have already
    // released.
    void release()
    {
        const std::lock_guard<std::mutex> l(saves.lock);
        saves.released = true;
        saves.changed.notify_all();
    }
    // Saves through saveIntImageFile and not through the queue's saver, so inputs never show up in
    // saves.saved. The fill is 8 * 6 * 3 = 144 bytes, one byte for each channel.
    static bool writePicture(const std::string& path)
    {
        IntImage picture(8, 6, IntImage::RGB);
        std::memset(picture.data, 120, 8 * 6 * 3);
        return saveIntImageFile(path, picture, 90.0f, nullptr);
    }
    // Each job reads "in-<name>" and writes <name>.
    void addStills(std::initializer_list<const char*> names)
    {
        // "a.png" makes a job from in-a.png to a.png. The two names tell the lists apart:
        // pendingNames shows inputs, while the status text and saves.saved show outputs.
        for (const char* name : names) {
            const std::string input = folder.file(std::string("in-") + name);
            ASSERT_TRUE(writePicture(input));
            queue.addImageJob(GrowString(input.c_str()), GrowString(folder.file(name).c_str()), {}, 90);
        }
    }
    // The refresh and the copy share one hold of statusMutex, so the names copied are those of
    // this refresh even while the worker runs.
    std::vector<std::string> pendingNames()
    {
        const std::lock_guard<std::mutex> status(queue.statusMutex);
        queue.refreshPendingList();
        std::vector<std::string> names;
        for (const GrowString& n : queue.pendingNames)
            names.push_back(nameOf(n.c_str()));
        return names;
    }
    // Gives places in the whole job list, finished jobs included, which are the numbers cancelItem
    // takes. With a finished and b running, the first entry is 1, not 0.
    std::vector<int> pendingIndices()
    {
        const std::lock_guard<std::mutex> status(queue.statusMutex);
        queue.refreshPendingList();
        return std::vector<int>(queue.pendingIndices.begin(), queue.pendingIndices.end());
    }

    // Declaration order counts: source is built from folder, and queue comes last so that it is
    // destroyed first, while the folder and the gate still exist.
    testsupport::TempFolder folder;
    std::string source = folder.file("source.png");
    SaveGate saves;
    ProcessingQueue queue;
};

} // namespace

TEST_F(ProcessingQueueTest, StatusCountsTheFilesAndCancelItemFollowsTheJobsPlace)
{
    EXPECT_EQ(pendingNames(), std::vector<std::string>{});
    EXPECT_EQ(queue.statusText(), GrowString(""));
    holdSaveOf("b.png");
    addStills({"a.png", "b.png", "c.png", "d.png"});
    queue.start();
    queue.start(); // one worker: every job is saved once
    waitForHeldSave();

    // a.png is finished and has left the list; the running job still heads it.
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"in-b.png", "in-c.png", "in-d.png"}));
    // The count covers finished jobs as well: b is the second of the four added.
    EXPECT_EQ(queue.statusText(), GrowString("File 2 of 4: b.png"));

    // The places are a 0, b 1, c 2, d 3, so this removes c and d takes place 2.
    queue.cancelItem(2); // pending: removed, d moves up
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"in-b.png", "in-d.png"}));
    EXPECT_EQ(pendingIndices(), (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.statusText(), GrowString("File 2 of 3: b.png"));
    // 0 is the finished a. 3 was d's place before the removal but now lies past the end, as three
    // jobs fill places 0 to 2. None of these may change the list.
    for (const int index : {0, 3, -1, 99}) // finished, or out of range
        queue.cancelItem(index);
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"in-b.png", "in-d.png"}));
    // b is already inside the saver, so its name stays in saved. The cancel must end with b and
    // not carry over to d.
    queue.cancelItem(1); // the running still finishes, the next job runs normally
    release();
    waitUntilIdle(queue);

    EXPECT_EQ(saves.saved, (std::vector<std::string>{"a.png", "b.png", "d.png"}));
    // Neither the removed job nor the cancel during b's save counts as a failure.
    EXPECT_EQ(queue.errorFlag, 0);
    EXPECT_EQ(queue.jobs.count, 0) << "the worker empties the list when it ends";
    EXPECT_EQ(queue.statusText(), GrowString(""));
    EXPECT_FALSE(queue.workerRunning);
}

TEST_F(ProcessingQueueTest, OneJobShowsNoCountAndALaterJobGetsANewWorker)
{
    holdSaveOf("a.png");
    addStills({"a.png"});
    queue.start();
    waitForHeldSave();
    EXPECT_EQ(queue.statusText(), GrowString("a.png"));
    EXPECT_EQ(pendingNames(), std::vector<std::string>{"in-a.png"});
    EXPECT_EQ(queue.statusText(), GrowString("a.png")) << "fewer than two jobs: no count";
    release();
    waitUntilIdle(queue);

    // The first worker has ended by now, so this job runs only if start() makes another. a.png
    // appearing once in saved shows that the finished job is not run again.
    addStills({"b.png"});
    queue.start();
    waitUntilIdle(queue);
    EXPECT_EQ(saves.saved, (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(ProcessingQueueTest, FailedJobsRaiseTheFlagAndTheRunGoesOn)
{
    const std::string missing = folder.file("missing.png");
    // The still loader reports a failed load as a message; keep it off the test's output.
    testing::internal::CaptureStderr();
    queue.addImageJob(GrowString(missing.c_str()), GrowString(folder.file("a.png").c_str()), {}, 90);
    // Input and output are the same path. The job has to fail before the saver is called, since
    // gatedSaver would record the name and report success.
    queue.addImageJob(GrowString(source.c_str()), GrowString(source.c_str()), {}, 90); // over its source
    addStills({"b.png"});
    queue.start();
    waitUntilIdle(queue);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(queue.errorFlag, 1);
    // Both bad jobs come first in the list, so b.png being saved shows that the worker went on
    // past them.
    EXPECT_EQ(saves.saved, std::vector<std::string>{"b.png"});

    addStills({"c.png"});
    queue.start();
    waitUntilIdle(queue);
    EXPECT_EQ(queue.errorFlag, 0) << "a new run starts without the flag";
}

// A batch whose document asks for an output of 10^18 pixels: that job fails before any
// buffer and the queue goes on with the next.
TEST_F(ProcessingQueueTest, AnOutputTooLargeToMakeFailsItsJobAlone)
{
    ImageModExactSize huge;
    // Each side fits a 32-bit int, whose largest value is 2147483647, but the product of the two
    // does not, so a size check has to multiply in a wider type.
    huge.variableAt(0)->ensureFloat()->value = 1e9f;
    huge.variableAt(1)->ensureFloat()->value = 1e9f;
    const std::string input = folder.file("in-huge.png");
    ASSERT_TRUE(writePicture(input));
    queue.addImageJob(GrowString(input.c_str()), GrowString(folder.file("huge.png").c_str()),
                      GrowArray<ImageMod*>{&huge}, 90);
    addStills({"after.png"});
    queue.start();
    waitUntilIdle(queue);
    EXPECT_EQ(queue.errorFlag, 1);
    EXPECT_EQ(saves.saved, std::vector<std::string>{"after.png"});
}

// Whether a photo is decoded row by row or loaded whole, one too large for the memory
// fails its job before its buffers are made.
TEST_F(ProcessingQueueTest, APhotoLargerThanTheMemoryFailsItsJob)
{
    const std::string input = folder.file("in-large.jpg");
    ASSERT_TRUE(writePicture(input));
    queue.addImageJob(GrowString(input.c_str()), GrowString(folder.file("large.jpg").c_str()), {}, 90);
    // Set only after the input is written, and kept until the worker is idle. It leaves 16 bytes
    // above the margin, while 8 by 6 RGB pixels need 144 even at one byte a channel.
    const ScopedAvailableMemory figure(kMemoryMargin + 16);
    testing::internal::CaptureStdout();
    queue.start();
    waitUntilIdle(queue);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(queue.errorFlag, 1);
    EXPECT_TRUE(saves.saved.empty());
}

TEST_F(ProcessingQueueTest, CancelAllStopsBeforeTheNextJob)
{
    holdSaveOf("a.png");
    addStills({"a.png", "b.png"});
    queue.start();
    waitForHeldSave();
    // Must be the form that does not wait: the worker is held until the release() below, so
    // waiting here would never end.
    queue.cancelAll(false);
    release();
    waitUntilIdle(queue);
    EXPECT_EQ(saves.saved, std::vector<std::string>{"a.png"});

    // On an idle queue the waiting cancel comes back after its first look.
    queue.cancelAll(true);
    EXPECT_FALSE(queue.isBusy());
}

namespace {

// Holds the latest image only, so a test that compares two renders must copy the first before it
// starts the second.
IntImage capturedOutput;
// Counts completed captures; a render that fails must leave it unchanged.
int captures = 0;

// ready is asked for the full height and answers with the rows that are there; fewer means the
// render stopped, so nothing is captured. A null ready means the image is already complete.
// Copying before the question could take rows not yet rendered.
bool capturingSaver(const std::string&, const IntImage& image, float, const MediaInfo*, const RowsReady* ready)
{
    if (ready && (*ready)(image.height) < image.height)
        return false;
    capturedOutput = image;
    ++captures;
    return true;
}

// The saver of the program, but only once every row is there.
bool wholeSaver(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                const RowsReady* ready)
{
    // If the rows stop short, the second half is not evaluated and no file is made. The save gets
    // no ready callback, so it sees a finished image.
    return (!ready || (*ready)(image.height) >= image.height) && saveIntImageFile(path, image, quality, info);
}

// A file that cannot be opened gives an empty vector, so two missing files would compare equal;
// the caller checks the size as well.
std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A photo's worth of detail: gradients, edges and noise.
IntImage detailedPicture(int width, int height)
{
    IntImage picture(width, height, IntImage::RGB);
    std::uint8_t* p = picture.data8();
    // The fixed seed makes the same picture on each run.
    std::uint32_t noise = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            // Unsigned arithmetic wraps at 2^32 by definition, which this generator relies on.
            noise = noise * 1103515245u + 12345u;
            // Takes the upper half because the low bits of such a generator repeat after short
            // cycles. The grain is 0 to 23.
            const int grain = static_cast<int>((noise >> 16) % 24);
            // At width 900 the last column gives 899 * 200 / 900 = 199, plus at most 23 of grain,
            // so red peaks at 222 and the limit of 255 is not reached.
            p[0] = static_cast<std::uint8_t>(std::min(255, x * 200 / width + grain));
            // Cells of 9 by 7 pixels alternate by 50, which puts hard edges on top of the vertical
            // gradient.
            p[1] = static_cast<std::uint8_t>(std::min(255, y * 180 / height + ((x / 9 + y / 7) % 2) * 50));
            p[2] = static_cast<std::uint8_t>(std::min(255, 40 + grain * 3));
        }
    return picture;
}

} // namespace

// A JPEG is rendered while it decodes, from its 8-bit rows; the output must be the one of
// loading it whole as floats and rendering that, whatever the geometry asks of the rows.
TEST(ProcessingQueueStill, AJpegRenderedWhileItDecodesGivesThePixelsOfTheWholeLoad)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.jpg");
    ASSERT_TRUE(saveIntImageFile(photo, detailedPicture(900, 600), 92.0f, nullptr));
    const ExportTray straightened(256.0f);
    const ExportTray large(4000.0f); // larger than the crop: no size limit
    ImageModCrop tilted;
    tilted.variableAt(0)->ensureFloat()->value = -20.0f;
    ImageModCrop plain; // no crop, no turn: the rows copied
    ImageModExposure brighter{1.3f};
    struct Case
    {
        const char* name;
        GrowArray<ImageMod*> filters;
    } cases[] = {
        {"crop, 3 degrees, Exposure, at most 256", straightened.list},
        {"crop, 3 degrees, Exposure, full size", large.list},
        {"20 degrees the other way", {&tilted}},
        {"nothing to lay out", {&plain}},
        {"Exposure with nothing to lay out", {&plain, &brighter}},
        {"no filters", {}},
    };
    ProcessingQueue queue;
    queue.saver = capturingSaver;
    const GrowString source(photo.c_str());
    const GrowString destination(folder.file("out.jpg").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(queue.renderStillFile(source, destination, c.filters, 90, 8));
        // A copy, because the render of the whole load below goes through the same saver and
        // overwrites capturedOutput.
        const IntImage streamed = capturedOutput;

        FloatImage whole;
        MediaInfo info;
        ASSERT_TRUE(loadFloatImageFromFile(photo.c_str(), whole, &info));
        // Matches the 8 passed to renderStillFile above, so that both ways are asked for the same
        // depth.
        info.fBitDepth = 8;
        ImageMod* profile = nullptr;
        // May make a colour profile filter, add it to the list and hand it back through profile.
        // The list only points at it, so it is deleted after the render; when none was made,
        // deleting null does nothing.
        GrowArray<ImageMod*> list = stillRenderList(c.filters, info, &profile);
        ASSERT_TRUE(queue.renderAndSaveImage(whole, info, destination, -1, -1, list, 90, false));
        delete profile;
        info.freeProperties();

        // Size and layout must agree first, as the comparison reads streamed.byteCount() bytes
        // from both images.
        ASSERT_EQ(streamed.width, capturedOutput.width);
        ASSERT_EQ(streamed.height, capturedOutput.height);
        ASSERT_EQ(streamed.layout, capturedOutput.layout);
        EXPECT_EQ(std::memcmp(streamed.data, capturedOutput.data, streamed.byteCount()), 0);
    }

    // A JPEG that ends half-way fails as its load does, and nothing is saved.
    const std::string cut = folder.file("cut.jpg");
    std::filesystem::copy_file(photo, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(photo) / 2);
    // The cases above have raised the counter, so it starts again for the failing render.
    captures = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(queue.renderStillFile(GrowString(cut.c_str()), destination, straightened.list, 90, 8));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(captures, 0);
}

// A JPEG streamed to the file as it renders is the file of saving the finished render;
// a photo that stops decoding half-way, or a save that fails before the rows, leaves
// nothing behind and does not hang the render.
TEST(ProcessingQueueStill, AJpegSavedWhileItRendersIsTheFileOfTheFinishedRender)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.jpg");
    ASSERT_TRUE(saveIntImageFile(photo, detailedPicture(900, 600), 92.0f, nullptr));
    const std::string cut = folder.file("cut.jpg");
    std::filesystem::copy_file(photo, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(photo) / 2);
    const ExportTray tray(700.0f);
    ImageModCrop plain;
    const GrowString source(photo.c_str());
    for (const auto& [name, filters] : {std::pair{"crop, 3 degrees, Exposure", tray.list},
                                        std::pair{"nothing to lay out", GrowArray<ImageMod*>{&plain}}}) {
        SCOPED_TRACE(name);
        // streaming keeps the saver a queue starts with; only whole gets the one that waits for
        // all rows.
        ProcessingQueue streaming, whole;
        whole.saver = wholeSaver;
        const std::string streamed = folder.file("streamed.jpg"), saved = folder.file("saved.jpg");
        ASSERT_TRUE(streaming.renderStillFile(source, GrowString(streamed.c_str()), filters, 90, 8));
        ASSERT_TRUE(whole.renderStillFile(source, GrowString(saved.c_str()), filters, 90, 8));
        const std::vector<char> bytes = fileBytes(streamed);
        // Keeps two empty or missing files from passing as equal.
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(bytes == fileBytes(saved));
    }

    ProcessingQueue queue;
    const std::string target = folder.file("out.jpg");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(queue.renderStillFile(GrowString(cut.c_str()), GrowString(target.c_str()), tray.list, 90, 8));
    testing::internal::GetCapturedStderr();
    // The folder "missing" does not exist, so the output file cannot be created although the photo
    // itself is good.
    EXPECT_FALSE(queue.renderStillFile(source, GrowString(folder.file("missing/out.jpg").c_str()), tray.list, 90, 8));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before the comparison. The
    // exact list also shows that no partial or temporary file stayed behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"cut.jpg", "photo.jpg", "saved.jpg", "streamed.jpg"}));
}

TEST(StillRenderList, TheWorkingProfileJoinsOnlyListsWithoutAColourSpace)
{
    XmlPreferences& preferences = appPreferences();
    // The preference is shared by the whole program, so it is kept here and put back after the
    // cases.
    const int kept = preferences.getInt("WorkingColorProfile", 2);
    OffsetFilter offset;
    ImageModColorProfile profile(kColorSpaceAdobeRgb);
    // Holds copies of both filters, so the colour space can be found only by looking inside the
    // compound.
    ImageModCompound group("Compound Filter");
    group.addCopyOf(offset);
    group.addCopyOf(profile);
    struct Case
    {
        const char* name;
        int choice;
        GrowArray<ImageMod*> filters;
        int madeKind; // -1: no filter made
    } cases[] = {
        {"sRGB", 3, {&offset}, kColorSpaceSrgb},
        {"Rec. 709", 5, {}, kColorSpaceRec709},
        {"No Color Management", 0, {&offset}, -1},
        {"a colour space at top level", 3, {&offset, &profile}, -1},
        {"a colour space inside a compound", 3, {&group}, -1},
    };
    const MediaInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.setInt("WorkingColorProfile", c.choice, false);
        ImageMod* made = nullptr;
        const GrowArray<ImageMod*> list = stillRenderList(c.filters, info, &made);
        // The caller owns the filter made; this frees it at the end of each case, the early
        // continue included.
        std::unique_ptr<ImageMod> owned(made);
        ASSERT_EQ(made != nullptr, c.madeKind >= 0);
        // With sRGB chosen and one filter given, the list has 1 + 1 = 2 entries; with Rec. 709 and
        // none given, it has 1.
        ASSERT_EQ(list.count, c.filters.count + (made ? 1 : 0));
        if (!made)
            continue;
        EXPECT_EQ(list.last(), made);
        auto* working = dynamic_cast<ImageModColorProfile*>(made);
        ASSERT_NE(working, nullptr);
        ASSERT_TRUE(working->manager);
        EXPECT_EQ(working->manager->profileKind, c.madeKind);
    }
    preferences.setInt("WorkingColorProfile", kept, false);
}

TEST(ProcessingQueueVideo, AVideoJobIsWrittenAndTheQueueGoesWhileItRuns)
{
    av_log_set_level(AV_LOG_ERROR);
    testsupport::TempFolder folder;
    TestClipSettings clip;
    clip.path = folder.file("clip.mov");
    clip.frames = 60;
    ASSERT_TRUE(writeTestClip(clip));
    OffsetFilter offset;
    const GrowArray<ImageMod*> filters{&offset};
    const VideoLoaderSaverTime end(30000, 30000); // one second
    {
        // The inner block ends the queue before the last check runs, and before the filter and the
        // folder its jobs use go away.
        ProcessingQueue queue;
        queue.setVideoLoaderSaver(new VideoLoaderMulti(), new VideoSaverWindows());
        queue.addVideoJob(GrowString(clip.path.c_str()), GrowString(folder.file("one.mp4").c_str()), -1, -1, 1,
                          filters, 90, 0, nullptr, &end, false);
        queue.start();
        waitUntilIdle(queue);
        EXPECT_EQ(queue.errorFlag, 0);
        const MediaProbe probe = probeMedia(folder.file("one.mp4"));
        ASSERT_TRUE(probe.opened);
        EXPECT_EQ(probe.video.width, 64);
        EXPECT_NEAR(probe.video.seconds, 1.04, 0.05);

        // Going away mid-run cancels the job and waits for the worker.
        queue.addVideoJob(GrowString(clip.path.c_str()), GrowString(folder.file("two.mp4").c_str()), -1, -1, 1,
                          filters, 90, 0, nullptr, nullptr, false);
        queue.addVideoJob(GrowString(clip.path.c_str()), GrowString(folder.file("three.mp4").c_str()), -1, -1, 1,
                          filters, 90, 0, nullptr, nullptr, false);
        // No wait follows: the queue is destroyed at the next brace while its jobs are still in
        // progress.
        queue.start();
    }
    // Only the second job is checked, because how far the first one got before the cancel depends
    // on timing.
    EXPECT_FALSE(std::filesystem::exists(folder.file("three.mp4")));
}
