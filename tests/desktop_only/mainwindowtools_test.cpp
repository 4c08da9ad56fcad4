/*
 * Drives the main window's tools as a user would, by menu, key, mouse or the slots behind them,
 * and checks what they leave in the document: filters in the tray, undo entries, clip times,
 * sampled pixels and shown pictures. Renders and frames arrive through the event loop, so a test
 * waits with settleCurrent before it reads the display or counts on a position. Tests with files
 * create their folder before the window, which makes the folder object outlive it. Several tests
 * go through a table or a chain of stages in which a step starts from the state the previous one
 * left.
 */
#include "mainwindowtesting.h"
#include "widgettesting.h"

#include "tshistogramwidget.h"
#include "tshistogramwindow.h"
#include "tspanelitembigbutton.h"
#include "tspixelinfowidget.h"
#include "tspixelinfowindow.h"
#include "tsrenderqueuewindow.h"
#include "tspushbutton.h"
#include "tstabbar.h"
#include "tstooltipbox.h"
#include "tstoolpanel.h"
#include "tsshuttlecontrol.h"
#include "tstoolwidgetcrop.h"
#include "tstoolwidgetretouch.h"
#include "tonecurvewidget.h"
#include "traynode.h"
#include "undostack.h"

#include "filters/effects/imagemodlightleak.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodtonecurve.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/files.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCursor>
#include <QMimeData>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// A grey picture with a dark 5 x 5 dot at (cx, cy).
bool writeDottedPicture(const std::string& path, int width, int height, int cx, int cy)
{
    // The dot reaches 2 pixels to each side of its centre, so the centre must lie at least that
    // far from the picture's edges. With no format given, save picks it from the file name's
    // ending.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(150, 150, 150));
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            picture.setPixel(x, y, qRgb(10, 10, 10));
    return picture.save(QString::fromStdString(path), nullptr, 100);
}

// Where a source pixel of the current display lies, in the display's coordinates.
QPoint shownAt(MainWindow& window, float x, float y)
{
    // Aims at the middle of the source pixel. At a scale above 1 its corner would lie on the
    // border to the neighbour, and cutting off the fraction could land there. The result holds for
    // the picture shown at the moment, so it is worked out again after a render that may change
    // the layout.
    float wx = 0.0f, wy = 0.0f;
    window.currentDocument().fDisplay->imageToWidget(x + 0.5f, y + 0.5f, wx, wy);
    return QPoint(static_cast<int>(wx), static_cast<int>(wy));
}

// Sent directly to the widget, without the event queue; the left button is held during the press
// and no longer at the release.
void click(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Looks at the compound's direct children and not into nested ones. A comparison counts as 1 when
// the tag is present.
int crops(const ImageModCompound& compound)
{
    int n = 0;
    for (const ImageMod* filter : compound.subFilters)
        n += filter->tags.indexOf(kTagCrop) >= 0;
    return n;
}

// Also false for an empty list, so a test that expects false should expect true at another time as
// well.
bool anyLockedActionEnabled(MainWindow& window)
{
    for (QAction* action : window.fToolLockedActions)
        if (action->isEnabled())
            return true;
    return false;
}

// A window with a clip of 40 frames open and shown, the clip written into the folder.
std::unique_ptr<MainWindow> windowWithClip(testsupport::TempFolder& folder)
{
    TestClipSettings clip;
    clip.path = folder.file("clip.mp4");
    clip.frames = 40;
    // Null when the clip could not be written, which callers have to check. The folder stays the
    // caller's and must outlive the window that shows the clip.
    return writeTestClip(clip) ? windowWith(clip.path, true) : nullptr;
}

} // namespace

// One heal from start to end: the tool lies over the display, takes a click, hands its result to
// the tray when it closes, and one undo brings the dot back.
TEST(MainWindowTools, SpotHealOverThePhotoThenDone)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("dot.png");
    ASSERT_TRUE(writeDottedPicture(photo, 200, 120, 100, 60));
    auto window = openWindow();
    DocumentTab& document = window->currentDocument();
    // Nothing to heal in an empty document.
    window->openSpotHealTool();
    EXPECT_EQ(window->fCurrentTool, nullptr);

    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));
    // Counted after the photo is loaded, so whatever loading adds to the stack is not taken for
    // the heal.
    const int undoBefore = document.fTray->fUndoStack->fUndo.count;
    window->openSpotHealTool();
    ASSERT_NE(window->fSpotHealTool, nullptr);
    ASSERT_EQ(window->fCurrentTool, window->fSpotHealTool);
    EXPECT_EQ(window->fSpotHealTool->parentWidget(), document.fDisplay);
    EXPECT_EQ(window->fSpotHealTool->geometry(), document.fDisplay->rect());
    EXPECT_FALSE(anyLockedActionEnabled(*window));
    ASSERT_TRUE(settleCurrent(*window)); // the unfiltered source is shown

    // Taken after the source picture has been shown, since the mapping from picture to widget
    // belongs to what the display shows.
    const QPoint dot = shownAt(*window, 100, 60);
    click(window->fSpotHealTool, dot);
    ASSERT_TRUE(settleCurrent(*window));
    // "Done" closes the tool; the heal is the tray's to undo now.
    window->fSpotHealTool->variableChanged(window->fSpotHealTool->variables[0]);
    EXPECT_EQ(window->fCurrentTool, nullptr);
    // The tool is detached from the display when it closes, so the display can go without taking
    // the tool along.
    EXPECT_EQ(window->fSpotHealTool->parentWidget(), nullptr);
    EXPECT_TRUE(anyLockedActionEnabled(*window));
    // The click and "Done" together make a single entry, so one undo takes the whole heal back.
    EXPECT_EQ(document.fTray->fUndoStack->fUndo.count, undoBefore + 1);
    ASSERT_TRUE(settleCurrent(*window));
    // The surroundings are 150 and the dot is 10, so above 100 means healed and below 60 means
    // dark again. The gap between the bounds leaves room for scaling.
    EXPECT_GT(qRed(grabImage(*document.fDisplay).pixel(shownAt(*window, 100, 60))), 100);
    document.fTray->fUndoStack->undo();
    ASSERT_TRUE(settleCurrent(*window));
    EXPECT_LT(qRed(grabImage(*document.fDisplay).pixel(shownAt(*window, 100, 60))), 60);
}

// The tool lies over one document's display, so choosing another tab or closing its own must end
// it first. Two tabs with a photo each allow both ways to be tried.
TEST(MainWindowTools, AToolOpenWhenItsTabChangesOrClosesClosesFirst)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("p.png");
    ASSERT_TRUE(writePicture(photo, 120, 80));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    // The tabs are remembered by their ids, which stay usable after the current document has
    // changed.
    const int first = window->currentDocument().fTabId;
    window->newDocumentTab();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    const int second = window->currentDocument().fTabId;

    window->openSpotHealTool();
    ASSERT_NE(window->fCurrentTool, nullptr);
    window->documentTabChosen(first);
    EXPECT_EQ(window->fCurrentTool, nullptr);
    EXPECT_EQ(window->fSpotHealTool->parentWidget(), nullptr);

    window->documentTabChosen(second);
    window->openSpotHealTool();
    ASSERT_NE(window->fCurrentTool, nullptr);
    window->documentTabWantsClosing(second);
    EXPECT_EQ(window->fCurrentTool, nullptr);
    // The tool outlived the display it lay over and opens again.
    window->openSpotHealTool();
    EXPECT_EQ(window->fCurrentTool, window->fSpotHealTool);
    // Closed again so that no tool is left open over a display when the window is destroyed.
    window->toolRequestedExit(window->fSpotHealTool);
}

// Opening the tool puts a pinned crop into fToolCompound, and closing decides by its margins
// whether it stays. Opening again must find that crop and not add a second.
TEST(MainWindowTools, CropToolKeepsOnePinnedCropAndDropsOneThatDoesNothing)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("p.png");
    ASSERT_TRUE(writePicture(photo, 160, 100));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    TrayWidget& tray = *window->currentDocument().fTray;

    window->openCropTool();
    ASSERT_EQ(window->fCurrentTool, window->fCropTool);
    ASSERT_EQ(crops(tray.fToolCompound), 1);
    ImageMod* crop = tray.fToolCompound.subFilters[0];
    EXPECT_TRUE(crop->pinned);
    window->toolRequestedExit(window->fCropTool);
    // Closed with nothing cut: gone again.
    EXPECT_EQ(crops(tray.fToolCompound), 0);

    // A crop that cuts stays, and opening again edits that one.
    window->openCropTool();
    crop = tray.fToolCompound.subFilters[0];
    // A tenth of the width of 160 is 16, so 144 columns remain and the height of 100 is untouched.
    window->fCropTool->marginLeft = 0.1f;
    window->toolRequestedExit(window->fCropTool);
    ASSERT_EQ(crops(tray.fToolCompound), 1);
    TSMediaWidget& display = *window->currentDocument().fDisplay;
    ASSERT_TRUE(settleCurrent(*window));
    EXPECT_EQ(display.outputPixelSize(), QSize(144, 100));
    window->openCropTool();
    EXPECT_EQ(crops(tray.fToolCompound), 1);
    // While the tool is open the whole source shows, crop switched off.
    ASSERT_TRUE(settleCurrent(*window));
    EXPECT_EQ(display.outputPixelSize(), QSize(160, 100));
    // The crop's own flag stays on while the tool shows the whole source, so nothing has to be
    // switched back when the tool closes.
    EXPECT_TRUE(tray.fToolCompound.subFilters[0]->enabled);
    window->toolRequestedExit(window->fCropTool);
    EXPECT_EQ(crops(tray.fToolCompound), 1);
    ASSERT_TRUE(settleCurrent(*window));
    EXPECT_EQ(display.outputPixelSize(), QSize(144, 100));
}

// The first press removes the loose filter and spares the pinned one; the second, with pinned
// filters alone remaining, removes those too.
TEST(MainWindowTools, DeleteKeepsPinnedTilesFirstThenRemovesThem)
{
    auto window = openWindow();
    ASSERT_TRUE(window->fDeleteTilesButton->isEnabled());
    TrayWidget& tray = *window->currentDocument().fTray;
    ImageModExposure pinned(1.5f);
    pinned.pinned = true;
    ImageModExposure loose(0.5f);
    tray.addFilter(&tray.fRootCompound, &pinned, false, false);
    tray.addFilter(&tray.fRootCompound, &loose, false, false);
    tray.rebuildNodes();
    // Both filters have to be there before the first press, or the counts after it would prove
    // nothing.
    ASSERT_EQ(tray.fRootCompound.subFilters.count, 2);
    const int undoBefore = tray.fUndoStack->fUndo.count;

    window->deleteNodesButtonPressed();
    ASSERT_EQ(tray.fRootCompound.subFilters.count, 1);
    EXPECT_TRUE(tray.fRootCompound.subFilters[0]->pinned);
    window->deleteNodesButtonPressed();
    EXPECT_EQ(tray.fRootCompound.subFilters.count, 0);
    // Each press makes an undo entry of its own, so a single undo brings back the pinned filter
    // and leaves the loose one deleted.
    EXPECT_EQ(tray.fUndoStack->fUndo.count, undoBefore + 2);
    tray.fUndoStack->undo();
    EXPECT_EQ(tray.fRootCompound.subFilters.count, 1);
}

// A filter without remix settings must not leave an empty undo step behind, while one that has
// them is stepped by the given amount.
TEST(MainWindowTools, RemixStepsOnlyFiltersThatHaveSomethingToRemix)
{
    auto window = openWindow();
    TrayWidget& tray = *window->currentDocument().fTray;
    ImageModExposure exposure(1.5f);
    tray.addFilter(&tray.fRootCompound, &exposure, false, false);
    tray.rebuildNodes();
    const int undoBefore = tray.fUndoStack->fUndo.count;
    window->remixShownFilters(10.0f);
    EXPECT_EQ(tray.fUndoStack->fUndo.count, undoBefore); // nothing to remix, nothing to undo

    ImageModLightleak leak;
    // Starts at 3, so a step of -10 gives -7: the value may go below zero and is neither stopped
    // there nor wrapped.
    leak.variableAt(1)->ensureFloat()->value = 3.0f;
    const int index = tray.addFilter(&tray.fRootCompound, &leak, false, false);
    tray.rebuildNodes();
    tray.setSelection(GrowArray<int>{index}); // the tray's adjust entry is the selected tile's
    window->remixShownFilters(-10.0f);
    EXPECT_EQ(tray.fUndoStack->fUndo.count, undoBefore + 1);
    // Looks for the filter by its having remix settings, so the exposure in the same tray is
    // passed over. The result stays false if no such filter is found.
    bool stepped = false;
    for (const ImageMod* filter : tray.fRootCompound.subFilters)
        if (filter->remixVariables().count > 0)
            stepped = filter->remixVariables()[0]->floatData()->value == -7.0f;
    EXPECT_TRUE(stepped);
}

// The in point is a fraction of the clip and the start time is that share of its length: 6000 *
// 0.25 = 1500 in units of 1/600 second, which is 2.5 seconds of a clip of 10.
TEST(MainWindowTools, TheInMarkerSetsTheStartTimeInItsTimescale)
{
    auto window = openWindow();
    DocumentTab& document = window->currentDocument();
    struct Case
    {
        VideoLoaderSaverTime duration;
        float in;
        std::int64_t start;
    } cases[] = {
        {{6000, 600}, 0.25f, 1500},
        {{6000, 600}, 0.0f, 0},  // at 0 the clip's start
        {{0, 0}, 0.25f, 77},     // no clip length: kept
    };
    for (const Case& c : cases) {
        document.fDuration = c.duration;
        // 77 matches no computed start in the table, so it shows whether the time was written or
        // kept.
        document.fStartTime = VideoLoaderSaverTime{77, 600};
        // The field is set directly and the window's slot called afterwards, as if the shuttle had
        // reported the change.
        document.fShuttle->inPoint = c.in;
        window->shuttleControlAdjusted(document.fShuttle);
        EXPECT_EQ(document.fStartTime.value, c.start) << c.duration.value << " " << c.in;
        EXPECT_EQ(document.fStartTime.timescale, 600);
    }

    // A stepped frame moves the shuttle to its share of the clip; a clip of no length to 0.
    document.fShuttle->markerDragged = TSShuttleControl::kMarkerNone;
    document.fDuration = VideoLoaderSaverTime{6000, 600};
    window->videoShuttleUpdateRequest(VideoLoaderSaverTime{1500, 600});
    EXPECT_FLOAT_EQ(document.fShuttle->value, 0.25f);
    // The share is a division by the length, so a length of zero needs its own answer, which is 0.
    document.fDuration = VideoLoaderSaverTime{0, 0};
    window->videoShuttleUpdateRequest(VideoLoaderSaverTime{1500, 600});
    EXPECT_EQ(document.fShuttle->value, 0.0f);
}

// "Set Video Start Point" and "Set Video End Point", by menu or key, move the document's
// times at once, with the shuttle's arithmetic; so does a marker dragged on the shuttle.
TEST(MainWindowTools, SettingAMarkerMovesItsTimeAtOnceByMenuKeyOrDrag)
{
    testsupport::TempFolder folder;
    auto window = windowWithClip(folder);
    ASSERT_TRUE(window);
    DocumentTab& document = window->currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    const VideoLoaderSaverTime duration = document.fDuration;
    ASSERT_GT(duration.value, 0);
    // Multiplies as float and then cuts the fraction off. The times are compared exactly, so this
    // has to be the program's own order of conversions; a product in double or a rounded one could
    // be a unit off.
    const auto at = [&](float marker) {
        return VideoLoaderSaverTime(static_cast<std::int64_t>(static_cast<float>(duration.value) * marker),
                                    duration.timescale);
    };

    // The rows build on each other: each one starts with the markers of the row before, so their
    // order matters. In the last one the out point would land at 0.125, before the in point at
    // 0.5, and the result is 0.125 to 0.5.
    struct Case
    {
        const char* how; // a menu text, or the key with Alt
        Qt::Key key;
        float position;
        float in, out; // the markers after it
    } cases[] = {
        {"Set Video Start Point", Qt::Key_unknown, 0.25f, 0.25f, 1.0f},
        {"Set Video End Point", Qt::Key_unknown, 0.75f, 0.25f, 0.75f},
        {"Alt+[", Qt::Key_BracketLeft, 0.5f, 0.5f, 0.75f},
        {"Alt+]", Qt::Key_BracketRight, 0.625f, 0.5f, 0.625f},
        {"out before in", Qt::Key_BracketRight, 0.125f, 0.125f, 0.5f}, // the two trade places
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Menu and key take the marker's place from the shuttle's position, so the shuttle goes
        // there first and the frame is waited for.
        shuttle.setValue(c.position, true);
        ASSERT_TRUE(settleCurrent(*window));
        // The shuttle's move alone keeps the times the markers gave them.
        const VideoLoaderSaverTime startBefore = document.fStartTime;
        const VideoLoaderSaverTime endBefore = document.fEndTime;
        EXPECT_EQ(startBefore, shuttle.inPoint > 0.0f ? at(shuttle.inPoint) : VideoLoaderSaverTime(0, duration.timescale));
        EXPECT_EQ(endBefore, shuttle.outPoint < 1.0f ? at(shuttle.outPoint) : duration);
        // Key_unknown marks the rows that go through the menu; there the text is the action to
        // trigger, in the others it is just a name for the trace.
        if (c.key == Qt::Key_unknown) {
            trigger(*window, c.how);
        } else {
            // A shortcut is meant for the active window, so the window is activated before the key
            // is sent.
            window->activateWindow();
            QTest::keyClick(window.get(), c.key, Qt::AltModifier);
        }
        EXPECT_FLOAT_EQ(shuttle.inPoint, c.in);
        EXPECT_FLOAT_EQ(shuttle.outPoint, c.out);
        EXPECT_EQ(document.fStartTime, at(c.in));
        // An out point of 1 means the clip's length itself and does not go through the
        // multiplication.
        EXPECT_EQ(document.fEndTime, c.out < 1.0f ? at(c.out) : duration);
    }

    // Dragging the out marker along the track: its time follows the pointer.
    shuttle.setValue(0.3f, true);
    ASSERT_TRUE(settleCurrent(*window));
    // The play handle was moved to 0.3 first, between the markers at 0.125 and 0.5, so the press
    // finds the marker and not the handle.
    const QPoint grip = shuttle.outMarker->geometry().center();
    QTest::mousePress(&shuttle, Qt::LeftButton, Qt::NoModifier, grip);
    // Built by hand so that the event carries the left button as held, which makes the move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(60, 0)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shuttle, &move);
    QTest::mouseRelease(&shuttle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
    EXPECT_GT(shuttle.outPoint, 0.5f);
    EXPECT_EQ(document.fEndTime, at(shuttle.outPoint));
    // The start time still belongs to the in point from the table's last row; dragging one marker
    // must not touch the other's time.
    EXPECT_EQ(document.fStartTime, at(0.125f));
    ASSERT_TRUE(settleCurrent(*window));
}

// A marker moved back to its end of the clip, by menu, key or drag, asks for that end
// again: the in point is the clip's start and the out point its length, as a load sets them.
TEST(MainWindowTools, AMarkerMovedBackToTheClipsStartOrEndGivesThatEndAgain)
{
    testsupport::TempFolder folder;
    auto window = windowWithClip(folder);
    ASSERT_TRUE(window);
    DocumentTab& document = window->currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    const VideoLoaderSaverTime duration = document.fDuration;
    ASSERT_GT(duration.value, 0);
    // The clip's start is written as a plain 0 in the clip's own timescale, so the comparison
    // covers the timescale too.
    const auto startAt = [&](float in) {
        return VideoLoaderSaverTime(in > 0.0f ? static_cast<std::int64_t>(static_cast<float>(duration.value) * in) : 0,
                                    duration.timescale);
    };
    // At 1 the length is returned as it is. A float holds 24 significant bits, so a length of
    // 16777217 would come back from the multiplication as 16777216.
    const auto endAt = [&](float out) {
        return out < 1.0f ? VideoLoaderSaverTime(static_cast<std::int64_t>(static_cast<float>(duration.value) * out),
                                                 duration.timescale)
                          : duration;
    };
    // Moves the shuttle and waits until the frame for that position has been dealt with. The
    // result goes into an ASSERT at each call.
    const auto moveTo = [&](float position) {
        shuttle.setValue(position, true);
        return settleCurrent(*window);
    };

    // The three ways must end in the same times, so the table repeats the same moves for each.
    enum Way { kMenu, kKey, kDrag };
    struct Case
    {
        const char* how;
        Way way;
        bool inMarker; // else the out marker
        float to;
        float in, out; // the markers after it
    } cases[] = {
        {"in by menu", kMenu, true, 0.0f, 0.0f, 0.75f},
        {"out by menu", kMenu, false, 1.0f, 0.25f, 1.0f},
        {"in by Alt+[", kKey, true, 0.0f, 0.0f, 0.75f},
        {"out by Alt+]", kKey, false, 1.0f, 0.25f, 1.0f},
        {"in dragged off the track's start", kDrag, true, 0.0f, 0.0f, 0.75f},
        {"out dragged off the track's end", kDrag, false, 1.0f, 0.25f, 1.0f},
        {"out set at the start trades with in", kKey, false, 0.0f, 0.0f, 0.25f},
    };
    // Unlike a chain of edits, each row first sets the markers to 0.25 and 0.75 again. Both are
    // thus away from the ends, and a marker that did not move is noticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // From a trim of the clip's middle.
        ASSERT_TRUE(moveTo(0.25f));
        trigger(*window, "Set Video Start Point");
        ASSERT_TRUE(moveTo(0.75f));
        trigger(*window, "Set Video End Point");
        ASSERT_EQ(document.fStartTime, startAt(0.25f));
        ASSERT_EQ(document.fEndTime, endAt(0.75f));

        if (c.way == kDrag) {
            ASSERT_TRUE(moveTo(0.5f)); // the handle away from both markers
            const QPoint grip = (c.inMarker ? shuttle.inMarker : shuttle.outMarker)->geometry().center();
            // Lets go 40 pixels beyond the track on the side of the wanted end, so the position
            // has to be held at 0 or 1 instead of running past it.
            const QPoint off(c.to == 0.0f ? -40 : shuttle.width() + 40, grip.y());
            QTest::mousePress(&shuttle, Qt::LeftButton, Qt::NoModifier, grip);
            QMouseEvent move(QEvent::MouseMove, QPointF(off), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&shuttle, &move);
            QTest::mouseRelease(&shuttle, Qt::LeftButton, Qt::NoModifier, off);
        } else {
            // For menu and key the shuttle itself goes to the end first. In the table's last row
            // the out point set at 0 falls before the in point at 0.25, so the markers become 0
            // and 0.25.
            ASSERT_TRUE(moveTo(c.to));
            if (c.way == kMenu) {
                trigger(*window, c.inMarker ? "Set Video Start Point" : "Set Video End Point");
            } else {
                window->activateWindow();
                QTest::keyClick(window.get(), c.inMarker ? Qt::Key_BracketLeft : Qt::Key_BracketRight,
                                Qt::AltModifier);
            }
        }
        EXPECT_FLOAT_EQ(shuttle.inPoint, c.in);
        EXPECT_FLOAT_EQ(shuttle.outPoint, c.out);
        EXPECT_EQ(document.fStartTime, startAt(c.in));
        EXPECT_EQ(document.fEndTime, endAt(c.out));
        // A later move of the shuttle keeps them.
        ASSERT_TRUE(moveTo(0.5f));
        EXPECT_EQ(document.fStartTime, startAt(c.in));
        EXPECT_EQ(document.fEndTime, endAt(c.out));
    }
}

// After a marker's drag ends, frame steps move the play position and leave the markers
// and the document's times where the drag put them.
TEST(MainWindowTools, FrameStepsAfterAMarkerDragLeaveTheMarkers)
{
    // A drag leaves the shuttle with a marker in hand until the release. If that were not cleared,
    // the next frame step would move the marker instead of the play position.
    testsupport::TempFolder folder;
    auto window = windowWithClip(folder);
    ASSERT_TRUE(window);
    DocumentTab& document = window->currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;

    struct Case
    {
        const char* marker;
        float set; // where the menu puts it before the drag
        int by;    // pixels dragged
    } cases[] = {{"Set Video Start Point", 0.25f, 40}, {"Set Video End Point", 0.75f, -40}};
    // Each marker is dragged towards the middle, and the second case runs with the in marker where
    // the first one left it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        shuttle.setValue(c.set, true);
        ASSERT_TRUE(settleCurrent(*window));
        trigger(*window, c.marker);
        shuttle.setValue(0.5f, true); // the handle off the markers
        ASSERT_TRUE(settleCurrent(*window));
        // The side is read from where the marker was set: below the middle is the in marker.
        const bool in = c.set < 0.5f;
        const QPoint grip = (in ? shuttle.inMarker : shuttle.outMarker)->geometry().center();
        QTest::mousePress(&shuttle, Qt::LeftButton, Qt::NoModifier, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(c.by, 0)), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&shuttle, &move);
        QTest::mouseRelease(&shuttle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(c.by, 0));
        ASSERT_TRUE(settleCurrent(*window));
        const float inPoint = shuttle.inPoint;
        const float outPoint = shuttle.outPoint;
        // If the drag had missed the marker, the checks after the steps would pass without testing
        // anything.
        ASSERT_NE(in ? inPoint : outPoint, c.set) << "the drag moved the marker";
        const VideoLoaderSaverTime start = document.fStartTime;
        const VideoLoaderSaverTime end = document.fEndTime;

        // Steps go both ways, and two forward come first so that there is a frame to go back to.
        for (const char* step : {"Next Frame", "Next Frame", "Previous Frame"}) {
            SCOPED_TRACE(step);
            // Read before the trigger; the wait below ends when the shuttle has left this
            // position.
            const float before = shuttle.value;
            trigger(*window, step);
            // The step's frame comes back from the display's worker and moves the shuttle.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shuttle.value != before; }, 30000));
            ASSERT_TRUE(settleCurrent(*window));
            EXPECT_FLOAT_EQ(shuttle.inPoint, inPoint);
            EXPECT_FLOAT_EQ(shuttle.outPoint, outPoint);
            EXPECT_EQ(document.fStartTime, start);
            EXPECT_EQ(document.fEndTime, end);
        }
    }
}

// A dropped local file is opened by its full path; a web address or an unsupported type is refused
// with a message, and the open document stays as it was.
TEST(MainWindowTools, DropsOpenLocalFilesByTheirWholePath)
{
    testsupport::TempFolder folder;
    // A "#" starts the fragment in a URL, so a path taken from the URL's text could be cut there.
    // The space is another character that URLs encode.
    const std::string photo = folder.file("a b#1.jpg");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    auto window = openWindow();
    const auto drop = [&](const QUrl& url) {
        QMimeData data;
        data.setUrls({url});
        QDropEvent event(QPointF(300, 300), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        // Cleared first, so that isAccepted afterwards tells what the window decided and not what
        // the event started with.
        event.ignore();
        // Straight to the window: outside a real drag the application passes no drop on.
        static_cast<QObject*>(window.get())->event(&event);
        return event.isAccepted();
    };
    EXPECT_TRUE(drop(QUrl::fromLocalFile(QString::fromStdString(photo))));
    EXPECT_EQ(std::string(window->currentDocument().fPath.c_str()), photo);

    // The picture on a server has a fitting ending but is not local; the text file is local but
    // has the wrong type. Its file is never written, so the ending alone has to be enough for the
    // refusal.
    for (const QUrl& other : {QUrl("https://example.com/a.jpg"),
                              QUrl::fromLocalFile(QString::fromStdString(folder.file("notes.txt")))}) {
        ShownDialog shown;
        // Arranged before the drop, because the message is shown during it and has to be answered
        // for the drop to return.
        acceptNextDialog(shown);
        EXPECT_FALSE(drop(other));
        EXPECT_EQ(shown.title, "Load Image Error") << other.toString().toStdString();
        EXPECT_EQ(shown.text, "That file type is not supported.");
    }
    EXPECT_EQ(std::string(window->currentDocument().fPath.c_str()), photo);
}

// The window keeps the points and the inspector their colours, both newest first and three at
// most.
TEST(MainWindowTools, PixelInspectorKeepsTheThreeNewestClickedPixels)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("p.png");
    // Each pixel's colour tells where it is: red is twice x and green four times y, at most 198
    // and 236, so neither overflows a byte.
    QImage picture(100, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 4, 50));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo)));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));
    TSMediaWidget* display = window->currentDocument().fDisplay;
    window->fPixelInspectorWindow->show();
    TSPixelInfoWidget& inspector = *window->fPixelInspectorWindow->fInfoWidget;

    // The sample is taken 2 px up and left of the pointer.
    const auto clickPixel = [&](int x, int y) {
        const QPoint at = shownAt(*window, static_cast<float>(x), static_cast<float>(y)) + QPoint(2, 2);
        // The real cursor is moved too, so code that asks for the cursor's position and code that
        // reads it from the event get the same place.
        QCursor::setPos(display->mapToGlobal(at));
        click(display, at);
    };
    // The fourth click pushes out the first, so 40, 30 and 20 remain in that order.
    for (const QPoint& p : {QPoint(10, 5), QPoint(20, 6), QPoint(30, 7), QPoint(40, 8)})
        clickPixel(p.x(), p.y());
    ASSERT_EQ(window->fRecentPixelPoints.count, 3);
    ASSERT_EQ(inspector.recentSamples.count, 3);
    EXPECT_EQ(window->fRecentPixelPoints[0].x, 40);
    EXPECT_EQ(window->fRecentPixelPoints[2].x, 20);
    // The pixel (40, 8) was painted with 40 * 2 = 80 red and 8 * 4 = 32 green.
    EXPECT_EQ(inspector.recentSamples[0].r, 80.0f);
    EXPECT_EQ(inspector.recentSamples[0].g, 32.0f);

    // Hovering shows the pixel under the pointer.
    const QPoint hover = display->mapTo(window.get(), shownAt(*window, 50, 30) + QPoint(2, 2));
    // Sent to the window and not to the display, so the position has been mapped to the window's
    // coordinates.
    QHoverEvent move(QEvent::HoverMove, hover, hover);
    QApplication::sendEvent(window.get(), &move);
    EXPECT_TRUE(inspector.currentSample.valid);
    EXPECT_EQ(inspector.currentSample.x, 50);
    EXPECT_EQ(inspector.currentSample.y, 30);

    // Another tab in single view: its points go at the next finished render.
    window->newDocumentTab();
    // Called directly in place of a finished render, since the new tab has no picture that would
    // cause one.
    window->displayFinishedUpdating();
    EXPECT_EQ(window->fRecentPixelPoints.count, 0);
}

// Choosing another graph type switches the open window to it, and choosing the type already shown
// closes it. The bypass is toggled in the second half, once by its button and once by the slot.
TEST(MainWindowTools, GraphViewsAndToggleOriginal)
{
    auto window = openWindow();
    DocumentTab& document = window->currentDocument();
    TSHistogramWindow& graphs = *document.fDisplay->fHistogramWindow;
    window->toggleHistogramView(TSHistogramWidget::kRgbWaveform);
    EXPECT_TRUE(graphs.isVisible());
    EXPECT_EQ(graphs.fHistogram->graphType(), TSHistogramWidget::kRgbWaveform);
    window->toggleHistogramView(TSHistogramWidget::kChrominanceChart);
    EXPECT_TRUE(graphs.isVisible());
    EXPECT_EQ(graphs.fHistogram->graphType(), TSHistogramWidget::kChrominanceChart);
    window->toggleHistogramView(TSHistogramWidget::kChrominanceChart);
    EXPECT_FALSE(graphs.isVisible());

    // A filter is put into the tray before the button is tried, so there is something to bypass.
    ImageModExposure exposure(1.5f);
    document.fTray->addFilter(&document.fTray->fRootCompound, &exposure, false, false);
    document.fTray->rebuildNodes();
    ASSERT_TRUE(window->fToggleOriginalButton->isEnabled());
    QTest::mouseClick(window->fToggleOriginalButton, Qt::LeftButton);
    EXPECT_TRUE(document.fTray->fBypass);
    EXPECT_TRUE(document.fTray->fBypassOverlay->isVisible());
    window->previewButtonPressed();
    EXPECT_FALSE(document.fTray->fBypass);
    EXPECT_FALSE(document.fTray->fBypassOverlay->isVisible());
}

// The floating tool windows, whichever comes first, open where they cover none of the
// others (the inspector used to open on top of the histogram), inside the window.
TEST(MainWindowTools, ToolWindowsOpenClearOfOneAnother)
{
    // The tool windows can have different parents, so their rectangles are compared in screen
    // coordinates.
    const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // Both orders are tried, since a window's place depends on what is already open. Each round
    // begins with a new main window and so with no remembered places.
    for (bool histogramFirst : {true, false}) {
        SCOPED_TRACE(histogramFirst ? "histogram first" : "inspector first");
        auto window = openWindow(1200, 800);
        QWidget* histogram = window->currentDocument().fDisplay->fHistogramWindow;
        if (histogramFirst)
            window->toggleHistogramView(TSHistogramWidget::kLuminanceHistogram);
        trigger(*window, "Show/Hide Pixel Inspector");
        if (!histogramFirst)
            window->toggleHistogramView(TSHistogramWidget::kLuminanceHistogram);
        trigger(*window, "Show/Hide Render Queue");
        const std::vector<QWidget*> tools = {histogram, window->fPixelInspectorWindow, window->fRenderQueueWindow};
        for (QWidget* tool : tools) {
            ASSERT_TRUE(tool->isVisible());
            EXPECT_TRUE(globalRect(tool->parentWidget()).contains(globalRect(tool)));
            // Compares each tool with the others; a window would always intersect itself, so that
            // pair is left out.
            for (QWidget* other : tools) {
                if (other != tool) {
                    EXPECT_FALSE(globalRect(tool).intersects(globalRect(other)))
                        << tool->metaObject()->className() << " covers " << other->metaObject()->className();
                }
            }
        }
        // The same action opens and closes, so triggering it a second time must hide the
        // inspector.
        trigger(*window, "Show/Hide Pixel Inspector");
        EXPECT_FALSE(window->fPixelInspectorWindow->isVisible());
    }
}

// The spot-heal hint stands below the tab strip, clear of the view buttons that show
// with a second document.
TEST(MainWindowTools, TheSpotHealHintLeavesTheViewButtonsFree)
{
    // The second tab is opened because the view buttons show only with more than one document;
    // with one there would be nothing for the hint to cover.
    testsupport::TempFolder folder;
    const std::string photo = folder.file("dot.png");
    ASSERT_TRUE(writeDottedPicture(photo, 200, 120, 100, 60));
    auto window = openWindow(1200, 800);
    window->newDocumentTab();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));
    window->openSpotHealTool();
    ASSERT_EQ(window->fCurrentTool, window->fSpotHealTool);
    ASSERT_EQ(window->fControlInfoBoxes.count, 1);
    const QRect hint = window->fControlInfoBoxes[0]->geometry();
    EXPECT_TRUE(window->fControlInfoBoxes[0]->isVisible());
    // The casts give the list one element type, which the loop needs to deduce it from buttons of
    // different classes.
    for (QWidget* button : {static_cast<QWidget*>(window->fSingleViewButton), static_cast<QWidget*>(window->fSplitVerticalButton),
             static_cast<QWidget*>(window->fSplitHorizontalButton), static_cast<QWidget*>(window->fTabBar)}) {
        // A hidden button's geometry need not be where it would stand, so not touching it would
        // prove nothing.
        ASSERT_TRUE(button->isVisible());
        EXPECT_FALSE(hint.intersects(button->geometry())) << button->metaObject()->className();
    }
    EXPECT_GE(hint.top(), window->fDisplayArea->y());
}

// Calls the timer's slot by hand and follows the offset tick by tick. The offset stays between 0,
// with the controls in place, and the distance from the hide line to the area's bottom.
TEST(MainWindowTools, TileControlsSlideAPixelATickAtLeastAndStopAtTheirEnds)
{
    auto window = openWindow();
    // Every tick lays the controls out, which recomputes the hide line: without controls
    // it lies 50 pixels above the display area's bottom.
    window->layoutTileControls(false);
    ASSERT_EQ(window->fControlsHideLine, window->fDisplayArea->geometry().bottom() - 50);
    const float limit = static_cast<float>(window->fDisplayArea->geometry().bottom() - window->fControlsHideLine);
    ASSERT_GT(limit, 20.0f);
    // 50 * 0.75 = 37.5 becomes 37, so the first tick reaches 37 and the second, at 74, is held at
    // 50. On the way back 30 - 20 gives 10, and the next tick stops at 0 instead of -10.
    const int step = static_cast<int>(limit * 0.75f);
    struct Case
    {
        float offset;
        int step;
        std::vector<float> offsets; // after each tick
        bool running;               // after the last
    } cases[] = {
        {0.0f, 0, {0.0f, 1.0f, 2.0f}, true},      // a step of 0 moves nothing, then a pixel a tick
        {0.0f, step, {float(step), limit}, false}, // held at the bottom
        {30.0f, -20, {10.0f, 0.0f}, false},       // back in place
    };
    for (const Case& c : cases) {
        window->fControlsSlideOffset = c.offset;
        window->fControlsSlideStep = c.step;
        // Started so that the slot has a running timer to stop at the end of the slide. The event
        // loop does not run inside this loop, so the ticks counted are the ones called here.
        window->fNodeControlAnimationTimer->start(30);
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            window->nodeControlAnimationTimerFired();
            EXPECT_EQ(window->fControlsSlideOffset, c.offsets[i]) << c.step << " tick " << i;
        }
        EXPECT_EQ(window->fNodeControlAnimationTimer->isActive(), c.running) << c.step;
        // The first row ends with the slide still going, so the timer is stopped before the next
        // row sets its own state.
        window->fNodeControlAnimationTimer->stop();
    }
}

// Autohide may slide the controls away only after the pointer has been on them and gone up past
// the hide line. The stages share one window, and each begins with the controls and pointer where
// the last one left them.
TEST(MainWindowTools, AutohideKeepsANewTilesControlsUntilThePointerHasLeftThem)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("p.png");
    ASSERT_TRUE(writePicture(photo, 900, 600));
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));
    // The menu action toggles, and the setting may be on already, so it is triggered only when
    // off.
    if (!window->fAutohideAction->isChecked())
        trigger(*window, "Autohide Controls");
    ASSERT_TRUE(window->fAutohideControls);

    const QRect area = window->fDisplayArea->geometry();
    const int x = area.center().x();
    const auto pointerTo = [&](int atX, int atY) { QTest::mouseMove(window.get(), QPoint(atX, atY)); };
    // Waits a moment first: a slide that is about to begin has no active timer yet, and would
    // otherwise be taken for one that has ended.
    const auto slideEnds = [&] {
        QTest::qWait(60);
        return QTest::qWaitFor([&] { return !window->fNodeControlAnimationTimer->isActive(); }, 5000);
    };
    // The pointer wanders up over the picture, far above the controls.
    const auto wanderOverThePicture = [&] {
        // Five positions, from 200 down to 40 pixels below the area's top, so the window sees a
        // movement and not a single jump.
        for (int y = area.top() + 200; y >= area.top() + 40; y -= 40)
            pointerTo(x, y);
        return slideEnds();
    };
    // Searched for anew at each use, because refreshing the panel replaces its controls and a kept
    // pointer would go stale.
    const auto editor = [&]() -> QWidget* {
        for (const TileControlEntry& entry : window->fTileControls)
            if (qobject_cast<ToneCurveWidget*>(entry.control))
                return entry.control;
        return nullptr;
    };
    // Needs an editor to exist, which the stages assert before they ask. Offset, visibility and
    // place are checked together, since a control can be visible and yet lie outside the area.
    const auto editorShown = [&] {
        return window->fControlsSlideOffset == 0.0f && editor()->isVisible() && area.contains(editor()->geometry());
    };

    // The pointer is over the picture before the tile is added, so the new controls appear without
    // its ever having been on them.
    pointerTo(x, area.top() + 240);
    {
        SCOPED_TRACE("a tile added with the pointer over the picture");
        ImageModToneCurve curve{Curve(GrowString("0 0 1 1"))};
        window->applyPreset(&curve, true, true, false);
        ASSERT_NE(editor(), nullptr);
        ASSERT_LT(area.top() + 200, window->fControlsHideLine) << "the pointer stays above the controls";
        ASSERT_TRUE(wanderOverThePicture());
        EXPECT_TRUE(editorShown());
    }
    {
        SCOPED_TRACE("beside the controls at their height, then up");
        // 10 pixels in from the area's left edge, at the editor's height. Passing the controls at
        // their level must not count as having been on them, which is why the loop below makes
        // sure that none of them reaches this far.
        const QPoint beside(area.left() + 10, editor()->geometry().center().y());
        for (const TileControlEntry& entry : window->fTileControls)
            ASSERT_FALSE(entry.control->geometry().contains(beside));
        pointerTo(beside.x(), beside.y());
        pointerTo(beside.x(), window->fControlsHideLine - 60);
        ASSERT_TRUE(slideEnds());
        EXPECT_TRUE(editorShown()) << "the pointer was never on them";
    }
    {
        SCOPED_TRACE("onto the controls, then up off them");
        // The counterpart of the stage before: the same way up, but from a point on the editor,
        // and now the controls do slide out of the area.
        const QPoint on = editor()->geometry().center();
        pointerTo(on.x(), on.y());
        pointerTo(on.x(), window->fControlsHideLine - 20);
        pointerTo(on.x(), window->fControlsHideLine - 60);
        ASSERT_TRUE(slideEnds());
        EXPECT_GT(window->fControlsSlideOffset, 0.0f) << "slid away";
        EXPECT_FALSE(area.intersects(editor()->geometry()));
    }
    {
        SCOPED_TRACE("down to the display's bottom edge");
        // Approaches the show line from above and then crosses it by one pixel, which brings the
        // controls back.
        pointerTo(x, window->fControlsShowLine - 10);
        pointerTo(x, window->fControlsShowLine + 1);
        ASSERT_TRUE(slideEnds());
        EXPECT_TRUE(editorShown()) << "back in";
        const QPoint on = editor()->geometry().center();
        pointerTo(on.x(), on.y());
        pointerTo(on.x(), window->fControlsHideLine - 60);
        ASSERT_TRUE(slideEnds());
        EXPECT_GT(window->fControlsSlideOffset, 0.0f) << "and away again once the pointer was on them";
    }
    {
        SCOPED_TRACE("the tile selected again while the pointer stays over the picture");
        // Escape takes the tile's controls away, and clicking the tile builds new ones. These must
        // be kept again, although the pointer had already been on the earlier ones.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ASSERT_EQ(window->fTileControls.count, 0);
        TrayNode* tile = window->currentDocument().fTray->fTiles[0];
        click(tile, QPoint(5, 5));
        ASSERT_NE(editor(), nullptr);
        ASSERT_TRUE(wanderOverThePicture());
        EXPECT_TRUE(editorShown());
    }
}

// When the pointer leaves the window, the panel announces the end of the hover with a null filter
// and forgets the item, so a second leave has nothing to report.
TEST(MainWindowTools, LeavingTheWindowEndsASidePanelHover)
{
    auto window = openWindow();
    TSToolPanel& panel = *window->fToolPanel;
    SignalLog<TSToolPanel, ImageMod*, bool> hovered(&panel, &TSToolPanel::imageModHovered);
    // The hovered item is set directly, so the test does not depend on a real pointer position.
    panel.hoveredItem = panel.addCommandButton(0, 1, GrowString("Spot Heal"), false, false);
    sendEnterLeave(window.get(), QEvent::Leave);
    ASSERT_EQ(hovered.count(), 1u);
    EXPECT_EQ(std::get<0>(hovered.calls[0]), nullptr);
    EXPECT_EQ(panel.hoveredItem, nullptr);
    sendEnterLeave(window.get(), QEvent::Leave); // nothing hovered: nothing to end
    EXPECT_EQ(hovered.count(), 1u);
}

// Closing clears what was made for temporary use, the preview video and the thumbnails with their
// subfolders, and leaves the settings folder itself.
TEST(MainWindowTools, ClosingRemovesThePreviewVideoAndTheThumbnailCache)
{
    const std::string settings = settingsFolderPath().c_str();
    // The test creates files under this path and closing deletes there, so it must be an absolute
    // path before anything is written. An empty string fails here as well.
    ASSERT_EQ(settings[0], '/');
    auto window = openWindow();
    std::filesystem::create_directories(settings + "Thumb Cache/x");
    testsupport::writeFile(settings + "Thumb Cache/x/t.jpg", "cached");
    testsupport::writeFile(previewVideoPath().c_str(), "video");
    // Whatever closing prints is caught and dropped, so it does not get into the test's output.
    testing::internal::CaptureStdout();
    window->close();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(previewVideoPath().c_str()));
    EXPECT_FALSE(std::filesystem::exists(settings + "Thumb Cache"));
    EXPECT_TRUE(std::filesystem::exists(settings));
}
