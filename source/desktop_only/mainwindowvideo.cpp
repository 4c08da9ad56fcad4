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

// The document's in and out times from the shuttle's markers. A marker moved back to its
// end of the clip gives that end again, as a load sets it: the whole clip is asked for.
// Markers set past each other trade places, as in a drag.
void timesFromMarkers(DocumentTab& document)
{
    TSShuttleControl& shuttle = *document.fShuttle;
    if (shuttle.inPoint > shuttle.outPoint)
        std::swap(shuttle.inPoint, shuttle.outPoint);
    if (document.fDuration.timescale == 0)
        return;
    if (shuttle.inPoint > 0.0f)
        document.fStartTime.value = markerTime(shuttle.inPoint, document.fDuration, document.fStartTime);
    else
        document.fStartTime.value = 0;
    if (shuttle.outPoint < 1.0f)
        document.fEndTime.value = markerTime(shuttle.outPoint, document.fDuration, document.fEndTime);
    else
        document.fEndTime = document.fDuration;
}

} // namespace

void MainWindow::shuttleControlAdjusted(QWidget*)
{
    DocumentTab& document = currentDocument();
    if (document.fDisplay->hasVideo())
        document.fDisplay->seekToFraction(document.fShuttle->value);
    timesFromMarkers(document);
    updateDisplayFilters(false);
}

// A marker set by command moves its time at once: a save right after it must use it.
void MainWindow::setShuttleInPoint()
{
    DocumentTab& document = currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    shuttle.inPoint = shuttle.value;
    timesFromMarkers(document);
    shuttle.updateDisplay(false);
}

void MainWindow::setShuttleOutPoint()
{
    DocumentTab& document = currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    shuttle.outPoint = shuttle.value;
    timesFromMarkers(document);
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
