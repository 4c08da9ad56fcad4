// Many requests of every kind while the worker runs, for the sanitizer build to check:
// bursts of filter changes, zooms and drags, closing and loading, pixel undo, and the
// display deleted in the middle of a pass.

#include "tsmediawidget.h"

#include "mediawidgettesting.h"
#include "undocommandchangeimage.h"
#include "undostack.h"

#include "filters/tone/imagemodexposure.h"

#include <QWheelEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Takes a few milliseconds per image, so that passes overlap the requests.
class SlowFilter : public ImageMod
{
public:
    SlowFilter() : ImageMod(GrowString("Slow Test"), GrowString("Slow Test")) { }
    ImageMod* clone() const override { return new SlowFilter(); }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (image.buffer)
            image.buffer[0] = 1.0f;
    }
};

TEST(MediaDisplayStress, RequestsOfEveryKindWhileTheWorkerRuns)
{
    ImageModExposure exposure(1.1f);
    SlowFilter slow;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto widget = std::make_unique<TSMediaWidget>(nullptr);
        widget->fUpdateInterval = 1;
        widget->fHiResInterval = 1;
        widget->resize(320, 240);
        widget->setImage(positionPhoto(300, 200), nullptr);
        UndoStack undo;
        for (int i = 0; i < 40; ++i) {
            exposure.variableAt(0)->ensureFloat()->value = 0.8f + 0.01f * float(i);
            widget->setFilters(listOf({&slow, &exposure}), i % 3 != 0);
            if (i % 4 == 0)
                widget->setZoom(0.5f + 0.1f * float(i % 10), 160, 120);
            if (i % 6 == 0) {
                QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(widget.get(), &wheel);
            }
            if (i % 9 == 0) {
                FloatImage* source = widget->lockImage();
                widget->unlockImage();
                undo.push(new UndoCommandChangeImage(source, flatPhoto(20, 20, 200, 0, 0), widget.get(), 5, 5));
                undo.undo();
            }
            if (i % 13 == 0)
                widget->rotateImage90(i % 2 == 0);
            if (i % 17 == 0) {
                widget->closeMedia();
                widget->setImage(positionPhoto(200 + i, 150), nullptr);
            }
            if (i % 19 == 0)
                widget->clearDisplay();
            QCoreApplication::processEvents();
        }
        // Deleted while a pass is (most likely) still running.
        widget->requestRender(false, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        widget.reset();
    }
    SUCCEED();
}

} // namespace
