// "Save Over Original" of a 24-megapixel JPEG document with an Exposure tile, through
// MainWindow::saveMedia: the options dialog and the overwrite confirmation answered at
// once, the render and the JPEG write on the GUI thread. Beside it, in the same run and
// on the same window: renderAndSaveImage alone with the same image, list, size and
// quality, which is the floor saveMedia adds its dialogs and bookkeeping to.

#include "dialogwindow.h"
#include "mainwindow.h"
#include "savesizewindow.h"
#include "stylesheets.h"
#include "traywidget.h"
#include "tsmediawidget.h"

#include "filters/tone/imagemodexposure.h"
#include "media/mediainfo.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"

#include "../tests/desktop_only/widgettesting.h"
#include "../tests/tessavoy_std_core/platform/stillfixtures.h"
#include "../tests/tessavoy_std_core/testsupport.h"
#include "benchsupport.h"

#include <QApplication>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both benchmarks have to write at the same quality to be comparable: open() stores this value as
// the preference for the dialog's road, and the floor passes it directly.
constexpr int kQuality = 92;

// The folder is declared first because the two path initializers call it, and it is destroyed
// after the window, which still has the photo open.
struct Document
{
    BenchFolder folder{"tl-bench-saving"};
    std::string photo = folder.file("photo.jpg");
    std::string floor = folder.file("floor.jpg");
    std::unique_ptr<MainWindow> window;
    ImageModExposure exposure{1.3f};

    // Each step needs the one before it, and the first failure returns false. True means the photo
    // is open, the tile is in the tray and its render has ended.
    bool open()
    {
        const IntImage picture = benchPhotoImage();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kBenchWidth) * kBenchHeight * 3);
        // The picture has 16 bits a sample and the JPEG takes 8, so the high byte is kept: 65535
        // becomes 255 and 0x1234 becomes 0x12.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(picture.data16()[i] >> 8);
        stills::writeJpeg(photo, kBenchWidth, kBenchHeight, 3, bytes);
        stills::addExif(photo, stills::kCameraTags);
        appPreferences().setInt("LastImageSaveQuality", kQuality, false);
        window = std::make_unique<MainWindow>(nullptr, QString::fromUtf8(applicationStyleSheet().c_str()), false);
        window->resize(1200, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !window->openMediaFile(QString::fromStdString(photo)))
            return false;
        TrayWidget& tray = *window->currentDocument().fTray;
        // A negative result is the tray's refusal, and without the tile the benchmarks would
        // measure a plain save.
        if (tray.addFilter(&tray.fRootCompound, &exposure, false, false) < 0)
            return false;
        // Sent once the tile is in the list, so the wait that follows covers the render of the
        // changed stack and no benchmark starts beside it.
        emit tray.trayAdjusted();
        return idle();
    }
    // Qt events keep running during the wait, which gives up after 120000 ms, two minutes, and
    // returns false. The last processEvents delivers what was queued as the render ended.
    bool idle()
    {
        TSMediaWidget& display = *window->currentDocument().fDisplay;
        const bool done = QTest::qWaitFor([&] { return !display.isRendering(); }, 120000);
        QCoreApplication::processEvents();
        return done;
    }
};

// Borrowed from main, which sets it only after open() succeeds. Null makes both benchmarks skip
// with an error.
Document* document = nullptr;

void BM_SaveMediaJpeg24MP(benchmark::State& state)
{
    if (!document) {
        state.SkipWithError("no document");
        return;
    }
    for (auto _ : state) {
        int messages = 0;
        // Armed before saveMedia, since a modal dialog holds that call until it is answered. The
        // answer to the confirmation is armed inside the first one, ahead of options->accept(),
        // because accepting lets the save go on to ask.
        answerNextModal<SaveSizeWindow>([&messages](SaveSizeWindow* options) {
            answerNextModal<DialogWindow>([&messages](DialogWindow* confirm) {
                // The overwrite confirmation, then nothing else unless the save failed.
                ++messages;
                confirm->accept();
            });
            options->accept();
        });
        document->window->saveMedia(false, false);
        // Zero means no confirmation was answered, so the time would not be that of an overwrite.
        if (messages != 1) {
            state.SkipWithError("the save did not ask once, or failed");
            return;
        }
    }
}

void BM_RenderAndSaveImage24MP(benchmark::State& state)
{
    if (!document) {
        state.SkipWithError("no document");
        return;
    }
    MainWindow& window = *document->window;
    TSMediaWidget& display = *window.currentDocument().fDisplay;
    TrayWidget& tray = *window.currentDocument().fTray;
    const QSize size = display.outputSize(true, true, true);
    for (auto _ : state) {
        // A null image short-circuits the save below and is reported as a failure.
        FloatImage* source = display.lockImage();
        MediaInfo info = display.mediaInfo();
        info.fBitDepth = 8;
        const bool saved = source
                           && window.fRenderQueue.renderAndSaveImage(*source, info, GrowString(document->floor.c_str()),
                                                                     size.width(), size.height(),
                                                                     tray.filtersForRendering(false, true), kQuality,
                                                                     false);
        // Unlocked before the result is looked at, so the early return cannot leave the image
        // locked.
        display.unlockImage();
        if (!saved) {
            state.SkipWithError("renderAndSaveImage failed");
            return;
        }
    }
}

} // namespace

// Registration order is run order: the floor is measured before any save has replaced the photo.
BENCHMARK(BM_RenderAndSaveImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SaveMediaJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    // The window reads and writes its settings in a home of its own.
    const testsupport::PrivateHome home;
    // Only the pointer is made here, as a widget cannot be built before the QApplication exists.
    // The setup callback fills it and the closing one empties it.
    std::unique_ptr<Document> shown;
    return runOffscreenBenchmarks<QApplication>(
        argc, argv,
        [&shown] {
            // QApplication may take the user's locale on Unix, where a decimal comma would change
            // how C functions read and print numbers.
            std::setlocale(LC_NUMERIC, "C");
            shown = std::make_unique<Document>();
            if (shown->open())
                document = shown.get();
            else
                std::printf("the 24-megapixel document did not open\n");
        },
        [&shown] {
            // Cleared before its owner is reset, so it never points at a destroyed document.
            document = nullptr;
            shown.reset();
        });
}
