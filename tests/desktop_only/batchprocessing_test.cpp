/*
 * Takes batch export from the wizard's windows to the written files, using real photos and a short
 * clip in temporary folders. A script of window answers fills a BatchPlan, or the test fills it by
 * hand; queueBatchJobs turns the plan into jobs, and runQueue starts the queue and waits until it
 * is idle. The results are then read back from the disk. The cancel tests swap the queue's saver
 * for a function that cancels through a file-wide pointer, which must be set before the queue
 * starts and cleared after it has stopped.
 */
#include "batchprocessing.h"

#include "savesizewindow.h"

#include "filters/engine/processingqueue.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/xmlpreferences.h"

#include "widgettesting.h"

#include "tessavoy_std_core/filters/engine/exporttray.h"
#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

// Writes an even grey picture. The fill covers width x height x 3 bytes, 144 for the default 8 x
// 6, with the first factor widened so that the product is computed as std::size_t.
bool writePhoto(const std::string& path, int width = 8, int height = 6)
{
    IntImage picture(width, height, IntImage::RGB);
    std::memset(picture.data, 120, std::size_t(width) * height * 3);
    return saveIntImageFile(path, picture, 90.0f, nullptr);
}

// The step runs later, when the dialog is open, so it holds its own copy of the folder.
ModalScript::Step chooseFolderStep(const fs::path& folder)
{
    return [folder](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(folder.string()));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// The options window: the type chosen by name, the postfix typed, when given.
ModalScript::Step optionsStep(const char* type, const char* postfix = nullptr, QString* shownPostfix = nullptr)
{
    // The pointers are captured by value and used when the window opens; the texts and the QString
    // behind them must live until the script has run.
    return [=](QWidget* window) {
        auto* options = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(options, nullptr);
        EXPECT_FALSE(options->form.widthField->isVisibleTo(options));
        EXPECT_EQ(options->form.okButton->text(), "Next");
        // Read before anything is typed, so it records the postfix the wizard proposed.
        if (shownPostfix)
            *shownPostfix = options->form.postfixField->text();
        options->form.extensionBox->setCurrentText(type);
        if (postfix)
            options->form.postfixField->setText(postfix);
        options->accept();
    };
}

// Returns once the queue is idle, so the files can be examined straight afterwards. This relies on
// isBusy being true by the time start returns; otherwise the loop would end before the first job.
void runQueue(ProcessingQueue& queue)
{
    queue.start();
    while (queue.isBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct BatchFixture
{
    // The preferences file does not exist yet, so the store begins empty and the wizard meets its
    // defaults, apart from the program's own settings.
    BatchFixture() : store(GrowString(folder.file("prefs.xml").c_str()))
    {
        fs::create_directory(input());
        fs::create_directory(output());
    }
    fs::path input() const { return folder.path / "in"; }
    fs::path output() const { return folder.path / "out"; }

    // Must stay ahead of the store, whose constructor takes its path from here. Members are
    // destroyed in reverse order, so the folder also outlives the store.
    TempFolder folder;
    XmlPreferences store;
    QWidget parent;
};

TEST(BatchProcessing, TheWizardQueuesThePhotosOfTheFolderOnly)
{
    BatchFixture f;
    ASSERT_TRUE(writePhoto((f.input() / "holiday.jpg").string()));
    testsupport::writeFile(f.input() / "notes.txt", "not media");
    // A folder named like a photo, with a real photo inside, shows that the listing neither goes
    // by the extension alone nor descends into subfolders.
    fs::create_directory(f.input() / "sub.jpg");
    ASSERT_TRUE(writePhoto((f.input() / "sub.jpg" / "inner.jpg").string()));

    // The steps answer the windows in the order of the titles checked below: a message before the
    // folder picker, one before the options and one before the output picker. Without videos there
    // is no video step.
    ModalScript script({acceptWindow, chooseFolderStep(f.input()), acceptWindow, optionsStep("PNG Image"),
                        acceptWindow, chooseFolderStep(f.output())});
    BatchPlan plan;
    ASSERT_TRUE(runBatchWizard(&f.parent, f.store, plan));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.titles, (std::vector<std::string>{"Choose Input Folder", "Choose Folder To Process",
                                                       "Image Saving Options", "Choose Save Options",
                                                       "Choose Output Folder", "Choose Output Folder"}));
    ASSERT_EQ(plan.images.count, 1);
    EXPECT_EQ(plan.videos.count, 0);
    EXPECT_EQ(plan.imageOptions.postfix, GrowString("_batch"));
    EXPECT_EQ(plan.imageOptions.extension, GrowString("png"));

    // The folders reach the file at once; the options wait for the next save.
    XmlPreferences reread(GrowString(f.folder.file("prefs.xml").c_str()));
    EXPECT_EQ(reread.getString("LastMediaLoadPath", ""), GrowString(f.input().c_str()));
    EXPECT_EQ(reread.getString("LastBatchSaveDir", ""), GrowString(f.output().c_str()));
    // The preference keeps the text shown in the type box, whereas the plan above holds the
    // extension "png".
    EXPECT_EQ(f.store.getString("LastImgSaveExtensionStr", ""), GrowString("PNG Image"));

    ProcessingQueue queue;
    queueBatchJobs(queue, plan, {}, 1);
    runQueue(queue);
    IntImage written;
    ASSERT_TRUE(loadIntImageFile((f.output() / "holiday_batch.png").string(), written, false, nullptr));
    EXPECT_EQ(written.width, 8);
    // One entry in the output folder means that neither the text file nor the subfolder produced
    // anything.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.output()), fs::directory_iterator()), 1);
}

TEST(BatchProcessing, ACancelledStepOrAFolderWithoutMediaQueuesNothing)
{
    BatchFixture f;
    BatchPlan plan;
    {
        // The input folder is still empty, so the third answer goes to the "No media found"
        // message. Each script has a block of its own and is gone before the next one is made.
        ModalScript script({acceptWindow, chooseFolderStep(f.input()), acceptWindow});
        EXPECT_FALSE(runBatchWizard(&f.parent, f.store, plan));
        EXPECT_EQ(script.titles.back(), "No media found");
    }
    ASSERT_TRUE(writePhoto((f.input() / "a.jpg").string()));
    {
        // With a photo present the wizard gets as far as the options window, and that is where
        // this run is cancelled.
        ModalScript script({acceptWindow, chooseFolderStep(f.input()), acceptWindow, rejectWindow});
        EXPECT_FALSE(runBatchWizard(&f.parent, f.store, plan));
        EXPECT_TRUE(script.finished());
    }
    {
        // Cancels in the folder picker, before a folder is known.
        ModalScript script({acceptWindow, rejectWindow});
        EXPECT_FALSE(runBatchWizard(&f.parent, f.store, plan));
    }
    // The three runs share one plan, so this also shows that the run that had found a.jpg left no
    // photo behind in it.
    EXPECT_EQ(plan.images.count, 0);
}

TEST(BatchProcessing, NoJobWritesOverASourceAnExistingFileOrAnotherJob)
{
    BatchFixture f;
    // a.jpg and a.png would both become a.png, and the upper-case extension has to be recognised
    // as well.
    for (const char* name : {"a.jpg", "a.png", "IMG.JPG"})
        ASSERT_TRUE(writePhoto((f.input() / name).string()));
    const std::string pngBefore = testsupport::readFile(f.input() / "a.png");

    BatchPlan plan;
    listBatchFolder(GrowString(f.input().c_str()), plan.images, plan.videos);
    plan.imageOptions.extension = "png";
    plan.imageOptions.postfix = batchPostfix("");
    plan.outputFolder = GrowString(f.input().c_str());
    const GrowArray<GrowString> destinations = batchDestinationPaths(plan);
    ASSERT_EQ(destinations.count, 3);
    const std::string in = f.input().string() + "/";
    // The output folder is the input folder. a.png is taken by a source, so the first photo gets
    // "a (2).png"; that name is then claimed though not yet on disk, so the second gets "a
    // (3).png". IMG.png is free. IMG comes last, where a plain byte order would put capitals
    // first.
    EXPECT_EQ(std::string(destinations[0].c_str()), in + "a (2).png");
    EXPECT_EQ(std::string(destinations[1].c_str()), in + "a (3).png");
    EXPECT_EQ(std::string(destinations[2].c_str()), in + "IMG.png");

    ProcessingQueue queue;
    queueBatchJobs(queue, plan, {}, 1);
    runQueue(queue);
    EXPECT_EQ(testsupport::readFile(f.input() / "a.png"), pngBefore);
    for (const char* name : {"a (2).png", "a (3).png", "IMG.png", "a.jpg", "IMG.JPG"})
        EXPECT_TRUE(fs::exists(f.input() / name)) << name;

    // A postfix cannot lead out of the folder.
    EXPECT_EQ(batchPostfix("_x/../y\\\t"), GrowString("_x_.._y__"));
}

// The savers receive no queue among their arguments, so they reach the one under test through this
// pointer. It is null outside the cancel tests.
ProcessingQueue* cancellingQueue = nullptr;

// Writes the first still and presses cancel while doing so.
bool saveThenCancel(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                    const RowsReady* ready)
{
    // Cancelling from inside the saver fixes the moment: the first job is certainly running and
    // the later ones have not been saved. A cancel from the test's thread would depend on timing.
    cancellingQueue->cancelAll(false);
    return saveIntImageFile(path, image, quality, info, nullptr, ready);
}

TEST(BatchProcessing, ACancelLeavesTheLaterFilesUnwritten)
{
    BatchFixture f;
    BatchPlan plan;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
        ASSERT_TRUE(writePhoto((f.input() / name).string()));
        plan.images.append(GrowString((f.input() / name).c_str()));
    }
    plan.imageOptions.extension = "png";
    plan.outputFolder = GrowString(f.output().c_str());

    ProcessingQueue queue;
    cancellingQueue = &queue;
    queue.saver = saveThenCancel;
    queueBatchJobs(queue, plan, {}, 1);
    runQueue(queue);
    cancellingQueue = nullptr;
    // The cancel came before this file was written, yet the file is expected: a job that is
    // already saving completes.
    EXPECT_TRUE(fs::exists(f.output() / "1.png"));
    EXPECT_FALSE(fs::exists(f.output() / "2.png"));
    EXPECT_FALSE(fs::exists(f.output() / "3.png"));
}

// Binary mode keeps the bytes as they are. A missing file gives an empty vector, so two missing
// files would compare equal; the caller therefore checks for an empty result first.
std::vector<char> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the calls of the saver below, so that a job saved after the cancel would show up as a
// third call.
int savesSeen = 0;

// Cancels everything while the second still is being written.
bool saveSecondThenCancel(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                          const RowsReady* ready)
{
    // The count rises before the comparison, so the first still passes untouched and the second
    // cancels, then writes its own file.
    if (++savesSeen == 2)
        cancellingQueue->cancelAll(false);
    return saveIntImageFile(path, image, quality, info, nullptr, ready);
}

// The queue loads each next photo while the one before renders; the files must be those
// of exporting each photo on its own, and a cancel must still stop before the next job.
TEST(BatchProcessing, PhotosLoadedAheadGiveTheFilesOfSingleExportsAndACancelStopsBeforeTheNext)
{
    BatchFixture f;
    fs::create_directory(f.folder.path / "singles");
    BatchPlan plan;
    const char* names[] = {"1.jpg", "2.jpg", "3.jpg"};
    for (int k = 0; k < 3; ++k) {
        const std::string path = (f.input() / names[k]).string();
        // The middle photo is upright between two wide ones, so pixels or sizes carried over from
        // a neighbouring photo would change the output.
        const int w = k == 1 ? 480 : 640;
        const int h = k == 1 ? 640 : 480;
        stills::writeJpeg(path, w, h, 3, stills::cameraLikeSamples(w, h), {}, false, 90);
        // A copy, so the orientation added for the third photo does not reach the others. Exif
        // orientation 6 asks for a quarter turn, which makes a mix-up of metadata between photos
        // visible.
        auto tags = stills::kCameraTags;
        if (k == 2)
            tags.push_back({"Exif.Image.Orientation", "6"});
        stills::addExif(path, tags);
        plan.images.append(GrowString(path.c_str()));
    }
    plan.imageOptions.extension = "jpg";
    plan.imageOptions.quality = 92;
    plan.outputFolder = GrowString(f.output().c_str());
    const ExportTray tray(256.0f);

    // Each photo exported alone: loaded with its metadata, rendered and saved.
    ProcessingQueue single;
    for (const char* name : names) {
        MediaInfo info;
        IntImage pixels;
        ASSERT_TRUE(loadIntImageFile((f.input() / name).string(), pixels, false, &info));
        FloatImage floats;
        ASSERT_TRUE(floats.fromIntImage(pixels));
        ImageMod* profile = nullptr;
        GrowArray<ImageMod*> list = stillRenderList(tray.list, info, &profile);
        // The quality must equal the plan's 92, and the filters come from the same tray, or the
        // bytes could not match those of the batch.
        ASSERT_TRUE(single.renderAndSaveImage(floats, info, GrowString((f.folder.path / "singles" / name).c_str()), -1,
                                              -1, list, 92, false));
        // Deleted after the render, because the list made along with it may still refer to it;
        // when no profile was set this deletes null, which does nothing.
        delete profile;
        info.freeProperties();
    }

    ProcessingQueue queue;
    queueBatchJobs(queue, plan, tray.list, 1);
    runQueue(queue);
    EXPECT_EQ(queue.errorFlag, 0);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<char> batch = fileBytes(f.output() / name);
        EXPECT_FALSE(batch.empty());
        // Comparing whole files covers the metadata as well as the picture.
        EXPECT_TRUE(batch == fileBytes(f.folder.path / "singles" / name));
    }

    // Again, cancelled while the second photo is written and the third is loaded ahead.
    for (const char* name : names)
        fs::remove(f.output() / name);
    // The counter is shared by the whole file, so it restarts here. The earlier outputs had to be
    // removed first: left in place, they would push the new jobs to names such as "1 (2).jpg".
    savesSeen = 0;
    cancellingQueue = &queue;
    queue.saver = saveSecondThenCancel;
    queueBatchJobs(queue, plan, tray.list, 1);
    runQueue(queue);
    cancellingQueue = nullptr;
    EXPECT_EQ(savesSeen, 2) << "no job after the cancel";
    EXPECT_EQ(queue.errorFlag, 0);
    EXPECT_TRUE(fileBytes(f.output() / "1.jpg") == fileBytes(f.folder.path / "singles" / "1.jpg"));
    EXPECT_TRUE(fileBytes(f.output() / "2.jpg") == fileBytes(f.folder.path / "singles" / "2.jpg"))
        << "the job running at the cancel finishes its file";
    EXPECT_FALSE(fs::exists(f.output() / "3.jpg"));
    // The third job, though loaded ahead, must also leave the list and not wait there for the next
    // start.
    EXPECT_EQ(queue.jobs.count, 0);
    EXPECT_FALSE(queue.isBusy());
}

TEST(BatchProcessing, VideosFollowThePhotosWithThePostfixTypedForThePhotos)
{
    BatchFixture f;
    // The photo's name sorts after the clip's, so finding the still as the first job below proves
    // that photos go before videos whatever their names.
    ASSERT_TRUE(writePhoto((f.input() / "b.jpg").string()));
    TestClipSettings clip;
    clip.path = (f.input() / "a.mov").string();
    clip.frames = 5;
    clip.audioCodec = "pcm_s16le";
    ASSERT_TRUE(writeTestClip(clip));

    // The photo step types "_a\b"; the backslash becomes an underscore, and the video window must
    // open with "_a_b". The video step types no postfix, so the same one reaches both outputs.
    QString videoPostfix;
    ModalScript script({acceptWindow, chooseFolderStep(f.input()), acceptWindow,
                        optionsStep("Jpeg Image", "_a\\b"), acceptWindow,
                        optionsStep("h.264 (mp4)", nullptr, &videoPostfix), acceptWindow,
                        chooseFolderStep(f.output())});
    BatchPlan plan;
    ASSERT_TRUE(runBatchWizard(&f.parent, f.store, plan));
    EXPECT_EQ(script.titles[2], "Image Saving Options");
    EXPECT_EQ(script.titles[4], "Video Saving Options");
    EXPECT_EQ(videoPostfix, "_a_b");
    EXPECT_EQ(plan.videoOptions.extension, GrowString("mp4"));
    EXPECT_EQ(plan.videoOptions.codec, 1);
    // The script sets just the type and the postfix, so this is the quality the wizard offers by
    // itself.
    EXPECT_EQ(plan.imageOptions.quality, 85);

    ProcessingQueue queue;
    // The video job needs a loader and a saver, which the tests with photos alone do without.
    queue.setVideoLoaderSaver(new VideoLoaderMulti(), new VideoSaverWindows());
    queueBatchJobs(queue, plan, {}, 1);
    ASSERT_EQ(queue.jobs.count, 2);
    EXPECT_EQ(queue.jobs[0].type, kProcessingJobStill);
    EXPECT_EQ(queue.jobs[1].type, kProcessingJobVideo);
    EXPECT_TRUE(queue.jobs[1].withAudio);
    runQueue(queue);
    EXPECT_EQ(queue.errorFlag, 0);
    EXPECT_TRUE(fs::exists(f.output() / "b_a_b.jpg"));
    // Probing the finished file shows that the sound arrived along with the picture.
    const MediaProbe probe = probeMedia((f.output() / "a_a_b.mp4").string());
    EXPECT_TRUE(probe.video.present);
    EXPECT_TRUE(probe.audio.present);
    EXPECT_EQ(probe.video.width, 64);
}

} // namespace
