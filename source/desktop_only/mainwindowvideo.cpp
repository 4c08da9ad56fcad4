// The video shuttle of the current document: moving it seeks the display and sets the
// in and out times; a frame the display stepped to moves it back.

#include "mainwindow.h"

#include "tsmediawidget.h"
#include "tsshuttlecontrol.h"

#include <utility>

namespace {

// A marker (a fraction of the clip) as a time in the target's timescale: the clip's
// length times the marker in single precision, the rest in double.
std::int64_t markerTime(float marker, const VideoLoaderSaverTime& duration, const VideoLoaderSaverTime& target)
{
    const float share = static_cast<float>(duration.value) * marker;
    return static_cast<std::int64_t>(static_cast<double>(target.timescale) / static_cast<double>(duration.timescale) *
                                     static_cast<double>(share));
}

double seconds(const VideoLoaderSaverTime& time)
{
    return time.timescale == 0 ? 0.0 : static_cast<double>(time.value) / static_cast<double>(time.timescale);
}

} // namespace

void MainWindow::shuttleControlAdjusted(QWidget*)
{
    DocumentTab& document = currentDocument();
    const TSShuttleControl& shuttle = *document.fShuttle;
    if (document.fDisplay->hasVideo())
        document.fDisplay->seekToFraction(shuttle.value);
    if (document.fDuration.timescale != 0) {
        if (shuttle.inPoint > 0.0f)
            document.fStartTime.value = markerTime(shuttle.inPoint, document.fDuration, document.fStartTime);
        if (shuttle.outPoint < 1.0f)
            document.fEndTime.value = markerTime(shuttle.outPoint, document.fDuration, document.fEndTime);
    }
    updateDisplayFilters(false);
}

void MainWindow::setShuttleInPoint()
{
    TSShuttleControl& shuttle = *currentDocument().fShuttle;
    shuttle.inPoint = shuttle.value;
    shuttle.updateDisplay(false);
}

void MainWindow::setShuttleOutPoint()
{
    TSShuttleControl& shuttle = *currentDocument().fShuttle;
    shuttle.outPoint = shuttle.value;
    shuttle.updateDisplay(false);
}

void MainWindow::videoShuttleUpdateRequest(VideoLoaderSaverTime time)
{
    DocumentTab& document = currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    if (shuttle.markerDragged == TSShuttleControl::kMarkerIn)
        document.fStartTime = time;
    else if (shuttle.markerDragged == TSShuttleControl::kMarkerOut)
        document.fEndTime = time;
    if (seconds(document.fStartTime) > seconds(document.fEndTime))
        std::swap(document.fStartTime, document.fEndTime);
    // A clip of no length (or no timescale) leaves the shuttle at its start.
    const double length = seconds(document.fDuration);
    shuttle.setValue(length > 0.0 ? static_cast<float>(seconds(time) / length) : 0.0f, false);
    shuttle.recenterRange();
}
