// The window's geometry: every child placed by hand from the window size, the menu bar,
// what is shown and the view mode; the buttons around the display, the single and split
// views, showing and hiding the tray and the side panel, and the start button over an
// empty display.

#include "mainwindow.h"

#include "qtwidgetdivider.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspanelitembigbutton.h"
#include "tspreviewchooser.h"
#include "tspreviewchoosernew.h"
#include "tspushbutton.h"
#include "tsshuttlecontrol.h"
#include "tstabbar.h"
#include "tstabbutton.h"
#include "tstoolpanel.h"
#include "tstooltipbox.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// The side panel keeps this width even when hidden; updateLayout then just stops subtracting it
// from the space of the other widgets.
constexpr int kPanelWidth = 224;

// The border image takes 8 pixels from each edge of the picture and draws them in borders 4 pixels
// wide, at half size. The middle stretches, so one picture serves buttons of different shapes.
const char* const kSmallButtonSheet = "QPushButton {"
                                      "background-color:transparent;"
                                      "background-image:none;"
                                      "border-image: url(:/img/mini_button_bg.png) 8 8 8 8;"
                                      "border-top: 4px transparent;"
                                      "border-bottom: 4px transparent;"
                                      "border-right: 4px transparent;"
                                      "border-left: 4px transparent;"
                                      "}";

// One button of the chrome: its pictures, its size (fixed to half the larger picture
// when no size is given) and its tooltip.
TSPushButton* chromeButton(QWidget* parent, const char* normal, const char* active, QSize size, const char* tooltip)
{
    TSPushButton* button = new TSPushButton(parent);
    // A default QSize() is invalid and counts as empty, which is how callers ask for the picture's
    // own size. Those buttons also go without the small-button background.
    const bool fixToPicture = size.isEmpty();
    button->setPixmaps(new QPixmap(normal), active ? new QPixmap(active) : nullptr, fixToPicture, fixToPicture);
    if (!fixToPicture) {
        button->setFixedSize(size);
        button->setStyleSheet(kSmallButtonSheet);
    }
    if (tooltip)
        button->setTooltipText(tooltip);
    return button;
}

// Tells a divider which widgets lie on its two sides. The highlight frame joins the side of the
// current pane so that it moves along in a drag; when neither neighbour is current it is in
// neither list.
void setDividerLists(qtWidgetDivider& divider, QWidget* before, QWidget* after, QWidget* frame, bool beforeCurrent,
                     bool afterCurrent, bool vertical)
{
    GrowArray<QWidget*> first;
    GrowArray<QWidget*> second;
    first.append(before);
    if (beforeCurrent)
        first.append(frame);
    second.append(after);
    if (afterCurrent)
        second.append(frame);
    // A change of view mode can turn a divider round. Without clearing all four lists the pair of
    // the old direction would remain beside the new one.
    divider.topWidgets.clear();
    divider.bottomWidgets.clear();
    divider.leftWidgets.clear();
    divider.rightWidgets.clear();
    if (vertical) {
        divider.topWidgets = first;
        divider.bottomWidgets = second;
    } else {
        divider.leftWidgets = first;
        divider.rightWidgets = second;
    }
    divider.minimumLeftWidth = divider.minimumRightWidth = 0;
    divider.minimumTopHeight = divider.minimumBottomHeight = 0;
    divider.setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
}

} // namespace

void MainWindow::createChromeButtons()
{
    fNewTabButton = chromeButton(this, ":/img/new_tab_button.png", ":/img/new_tab_button_down.png", QSize(), nullptr);
    connect(fNewTabButton, &QPushButton::released, this, &MainWindow::newTabButtonPressed);
    fSingleViewButton = chromeButton(this, ":/img/panels_single_inactive.png", ":/img/panels_single_active.png",
                                     QSize(), nullptr);
    fSplitVerticalButton = chromeButton(this, ":/img/panels_vertical_inactive.png",
                                        ":/img/panels_vertical_active.png", QSize(), nullptr);
    fSplitHorizontalButton = chromeButton(this, ":/img/panels_horizontal_inactive.png",
                                          ":/img/panels_horizontal_active.png", QSize(), nullptr);
    for (TSPushButton* button : {fSingleViewButton, fSplitVerticalButton, fSplitHorizontalButton}) {
        // A click toggles just the button itself; setViewMode then sets all three from the mode,
        // so exactly the chosen one ends up checked.
        button->setCheckable(true);
        button->hide();
        connect(button, &QPushButton::released, this, &MainWindow::viewportButtonPressed);
    }
    // Called directly and not through a signal, so unless a slot of this window is already running
    // sender() is null and the window starts in the single view. updateLayout does nothing as long
    // as fReady is false, which matters because the buttons below do not exist yet.
    viewportButtonPressed();

    fHidePanelButton = chromeButton(this, ":/img/minib_icon_hide_p.png", ":/img/minib_icon_show_p.png", QSize(32, 22),
                                    "Show and hide the side panel.");
    fHidePanelButton->setCheckable(true);
    connect(fHidePanelButton, &QPushButton::released, this, &MainWindow::hidePanelButtonPressed);
    fHideTrayButton = chromeButton(this, ":/img/minib_icon_hide_t.png", ":/img/minib_icon_show_t.png", QSize(22, 32),
                                   "Show and hide the bottom tray.");
    fHideTrayButton->setCheckable(true);
    connect(fHideTrayButton, &QPushButton::released, this, &MainWindow::hideTrayButtonPressed);
    fToggleOriginalButton =
        chromeButton(this, ":/img/minib_icon_visible.png", nullptr, QSize(22, 32),
                     "Temporarily disable and re-enable the image modification tiles in the tray.");
    connect(fToggleOriginalButton, &QPushButton::pressed, this, &MainWindow::previewButtonPressed);
    fDeleteTilesButton = chromeButton(
        this, ":/img/minib_icon_del.png", nullptr, QSize(22, 32),
        "Delete the image modification tiles in the tray. Press a second time to also delete pinned tiles.");
    connect(fDeleteTilesButton, &QPushButton::pressed, this, &MainWindow::deleteNodesButtonPressed);
    fPreviousPresetButton = chromeButton(this, ":/img/minib_icon_previous_preset.png", nullptr, QSize(22, 32),
                                         "Load the previous preset in the Presets tab.");
    connect(fPreviousPresetButton, &QPushButton::pressed, this, &MainWindow::previousPresetButtonPressed);
    fNextPresetButton = chromeButton(this, ":/img/minib_icon_next_preset.png", nullptr, QSize(22, 32),
                                     "Load the next preset in the Presets tab.");
    connect(fNextPresetButton, &QPushButton::pressed, this, &MainWindow::nextPresetButtonPressed);
    fPreviewVideoButton = chromeButton(this, ":/img/minib_icon_preview.png", nullptr, QSize(22, 32),
                                       "Render a short preview video with the current filter. The length of this "
                                       "preview video can be changed in the application preferences.");
    fPreviewVideoButton->hide();
    connect(fPreviewVideoButton, &QPushButton::pressed, this, &MainWindow::previewVideoButtonPressed);
    fCancelProcessingButton = chromeButton(this, ":/img/mini_icon_close.png", nullptr, QSize(), nullptr);
    // The size is set afterwards because passing it to chromeButton would also give this button
    // the small-button background.
    fCancelProcessingButton->setFixedSize(18, 18);
    fCancelProcessingButton->setTooltipText("Cancel all items currently queued for processing.");
    fCancelProcessingButton->hide();
    connect(fCancelProcessingButton, &QPushButton::released, this, &MainWindow::cancelProcessingButtonPressed);

    if (fPluginMode) {
        fSendToHostButton = new TSPanelItemBigButton(0, "Send To Premiere", false, this, 0);
        connect(fSendToHostButton, &QPushButton::released, this, &MainWindow::sendToPluginHost);
    }

    fTrayNameLabel = new QLabel(this);
    fTrayNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fProcessingInfoLabel = new QLabel("ProcessingInfo", this);
    fProcessingInfoLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fProcessingInfoLabel->hide();
}

// The base class handles the event first. The tile controls come last, since updateLayout places
// the panel and the tray.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateLayout();
    layoutTileControls(true);
}

void MainWindow::updateLayout()
{
    // Much of what follows uses child widgets without a null test, so nothing is placed until the
    // window is complete.
    if (!fReady)
        return;
    // The menu bar has its height only once the window's own layout has run.
    if (QLayout* own = layout())
        own->activate();
    const int W = width();
    const int H = height();
    const int M = menuBar()->height();
    const bool toolOpen = fCurrentTool != nullptr;
    // An open tool suspends the split view without changing fViewMode, so the split returns when
    // the tool closes.
    const bool split = fViewMode != 0 && !toolOpen;
    const int n = fDocuments.count;
    DocumentTab& current = currentDocument();

    // A document in the background shows its display in a split view at most; the tray and the
    // shuttle on screen belong to the current one.
    for (int i = 0; i < n; ++i) {
        if (i == fCurrentDocument)
            continue;
        fDocuments[i].fDisplay->setVisible(split);
        fDocuments[i].fTray->hide();
        fDocuments[i].fShuttle->hide();
    }
    current.fTray->setVisible(!toolOpen);
    fTrayNameLabel->setVisible(!toolOpen);
    current.fDisplay->show();
    current.fShuttle->show();

    fBackground->setGeometry(0, 0, W, H);
    fPresetsQuicklook->setGeometry(0, 0, W, H);
    fFileStrip->setGeometry(0, 0, W, H);

    // An open tool forces the tray area on and the side panel off, but leaves fTrayShown and
    // fPanelShown as they are. The user's own choice is therefore back once the tool has closed.
    const bool trayAreaShown = toolOpen || fTrayShown;
    const bool panelShown = !toolOpen && fPanelShown;
    fTrayArea->setVisible(trayAreaShown);
    fToolPanel->setPanelHidden(!panelShown);
    fHidePanelButton->setChecked(!fPanelShown);
    fHideTrayButton->setChecked(!fTrayShown);
    const int P = panelShown ? kPanelWidth : 0;

    fToolPanel->setGeometry(W - kPanelWidth, M, kPanelWidth, H - M);
    // In a window 1200 by 800 with the panel shown, the tray area starts at 5, 704 and is 1200 -
    // 224 - 10 = 966 wide.
    fTrayArea->setGeometry(5, H - 96, W - P - 10, 96);
    current.fTray->setGeometry(0, 0, fTrayArea->width(), fTrayArea->height());

    // B is the height kept free below the display: 96 for the tray, or 24 for the row of buttons
    // when the tray is hidden.
    int B = trayAreaShown ? 96 : 24;
    bool anyVideo = false;
    for (const DocumentTab& document : fDocuments)
        anyVideo = anyVideo || document.fDisplay->hasVideo();
    const bool currentVideo = current.fDisplay->hasVideo();
    if (anyVideo) {
        TSShuttleControl& shuttle = *current.fShuttle;
        shuttle.setControlSize(W - P - 10, shuttle.height());
        // Uses B before it grows below, so the shuttle ends 4 pixels above the tray or the button
        // row.
        shuttle.move(5, H - shuttle.height() - B - 4);
        // B becomes the shuttle's height plus 100 with the tray, or plus 28 without it: 96 + 4 and
        // 24 + 4. In a split view a video in any pane reserves this space, so the panes keep their
        // height when the current one changes.
        if (currentVideo || split)
            B = shuttle.height() + 28 + (trayAreaShown ? 72 : 0);
    }
    if (currentVideo) {
        current.fShuttle->stackUnder(fTrayArea);
        current.fShuttle->show();
        fPreviewVideoButton->show();
    } else {
        current.fShuttle->hide();
        fPreviewVideoButton->hide();
    }

    for (TSPushButton* button : {fHideTrayButton, fToggleOriginalButton, fDeleteTilesButton, fHidePanelButton,
                                 fPreviousPresetButton, fNextPresetButton})
        button->setVisible(!toolOpen);
    // Must follow the video branch above, which may just have shown this button.
    if (toolOpen)
        fPreviewVideoButton->hide();

    fNewTabButton->show();
    fTabBar->show();
    for (TSPushButton* button : {fSingleViewButton, fSplitVerticalButton, fSplitHorizontalButton})
        button->setVisible(n > 1);

    // The tab strip gets what the new-tab and view buttons leave over, with 40 pixels for gaps. In
    // a very narrow window the result would be negative, hence the lower bound of 0 below.
    const int stripWidth = W - P - 40 - fNewTabButton->width() - fSingleViewButton->width() -
                           fSplitVerticalButton->width() - fSplitHorizontalButton->width();
    fTabBar->setGeometry(0, M, std::max(0, stripWidth), 28);
    fTabBar->layoutTabs();
    int newTabX = 1;
    // The new-tab button follows the last tab but does not leave the bar. In a bar 600 wide a last
    // tab ending at 180 puts it at 181, and one ending at 700 puts it at 601. The tabs must be
    // laid out before their edges are read.
    if (fTabBar->tabs.count >= 2)
        newTabX = 1 + std::min(fTabBar->width(), fTabBar->tabs[fTabBar->tabs.count - 1]->geometry().right());
    fNewTabButton->move(newTabX, fTabBar->y() - 1);
    if (n > 1) {
        const int top = fTabBar->y() + 4;
        // QRect's right() is x + width - 1, so adding 1 makes two buttons touch and adding 21
        // leaves a gap of 20 pixels.
        fSingleViewButton->move(fNewTabButton->geometry().right() + 21, top);
        fSplitVerticalButton->move(fSingleViewButton->geometry().right() + 1, top);
        fSplitHorizontalButton->move(fSplitVerticalButton->geometry().right() + 1, top);
    }

    // With H 800, M 22 and B 96 the area starts at 56, is 642 high and ends at 698, which is 6
    // pixels above the tray at 704.
    fDisplayArea->setGeometry(6, M + 34, W - P - 12, H - B - M - 40);
    const int w = fDisplayArea->width();
    const int h = fDisplayArea->height();
    fDocuments[0].fDivider->hide();

    // Shares are used when there is one for each document; an empty or outdated list means equal
    // lengths.
    const bool useShares = fSplitProportions.count == n;
    if (split && n > 1 && (fViewMode == 1 || fViewMode == 2)) {
        const bool vertical = fViewMode == 1;
        // Each pane costs 4 pixels: 2 at both ends of the area and 4 between neighbours. A width
        // of 1000 with three panes leaves 988, or 329 each.
        const int avail = (vertical ? h : w) - 4 * n;
        int at = 2;
        for (int j = 0; j < n; ++j) {
            int length = useShares ? static_cast<int>(static_cast<float>(avail) * fSplitProportions[j]) : avail / n;
            // The last pane takes what is left, which absorbs the rounding. In the example the
            // panes start at 2, 335 and 668, and the last one is 330 wide, not 329.
            if (j == n - 1)
                length = (vertical ? h : w) - at - 2;
            TSMediaWidget* display = fDocuments[j].fDisplay;
            if (vertical)
                display->setGeometry(2, at, w - 4, length);
            else
                display->setGeometry(at, 2, length, h - 4);
            // The panes and the start button are children of the same area. Lowering the pane
            // keeps a newly made display from covering the button.
            display->lower();
            if (j > 0) {
                qtWidgetDivider& divider = *fDocuments[j].fDivider;
                divider.show();
                setDividerLists(divider, fDocuments[j - 1].fDisplay, display, fHighlightFrame,
                                j - 1 == fCurrentDocument, j == fCurrentDocument, vertical);
                // A divider 6 thick starts 3 pixels before the pane, so half of it lies in the gap
                // and half over the pane. It is raised for that reason, or the pane would cover
                // that half and take its mouse events.
                if (vertical)
                    divider.setGeometry(display->x(), at - divider.thickness / 2, display->width(), divider.thickness);
                else
                    divider.setGeometry(at - divider.thickness / 2, display->y(), divider.thickness, display->height());
                divider.raise();
            }
            // The display's real size is used because a minimum size can make it larger than the
            // length asked for.
            at += (vertical ? display->height() : display->width()) + 4;
        }
    } else {
        for (DocumentTab& document : fDocuments)
            document.fDivider->hide();
        current.fDisplay->setGeometry(2, 2, w - 4, h - 4);
        current.fDisplay->lower();
    }

    // In the single view an empty display goes without a frame; in the other view modes the frame
    // is shown even around an empty pane.
    if (current.fDisplay->hasMedia() || fViewMode != 0) {
        // Among split panes the current one is framed in the skin's blue; alone it keeps
        // the quiet grey edge.
        const char* frameStyle = split && n > 1 ? kCurrentPaneFrameStyle : kSingleViewFrameStyle;
        // Setting a style sheet makes Qt restyle the widget, so it is skipped when the style is
        // already in place; this method runs on each resize.
        if (fHighlightFrame->styleSheet() != QLatin1String(frameStyle))
            fHighlightFrame->setStyleSheet(frameStyle);
        // The frame reaches 2 pixels past the display on each side and lies beneath it, so just
        // its edge shows. The margins of 2 and the gaps of 4 between panes leave room for it.
        fHighlightFrame->setGeometry(current.fDisplay->geometry().adjusted(-2, -2, 2, 2));
        fHighlightFrame->stackUnder(current.fDisplay);
        fHighlightFrame->show();
    } else {
        fHighlightFrame->hide();
    }
    layoutStartupButtons();

    // The button is pushed 6 pixels past the right edge, so 26 of its 32 pixels show. The lower
    // row hangs over the bottom edge by the same amount.
    fHidePanelButton->move(W - fHidePanelButton->width() + 6, M + 11);
    const int y = H - fHideTrayButton->height() + 6;
    fHideTrayButton->move(11, y);
    // 22 + 15 = 37 equals 11 + 22 + 4, the same gap of 4 pixels that the loop below uses.
    fPreviousPresetButton->move(fHideTrayButton->width() + 15, y);
    int x = fPreviousPresetButton->x();
    QWidget* previous = fPreviousPresetButton;
    for (TSPushButton* button : {fNextPresetButton, fToggleOriginalButton, fPreviewVideoButton, fDeleteTilesButton}) {
        // A hidden preview button is passed over, so the row closes up: the delete button stands
        // at 141 with it and at 115 without. isVisibleTo also gives the right answer before the
        // window itself is on screen.
        if (button == fPreviewVideoButton && !button->isVisibleTo(this))
            continue;
        x += previous->width() + 4;
        button->move(x, y);
        previous = button;
    }
    fTrayNameLabel->move(fDeleteTilesButton->x() + fDeleteTilesButton->width() + 8, y + 8);
    // A hidden tray area still has the geometry set above, so the cancel button gets its place
    // either way.
    const QRect trayFrame = fTrayArea->frameGeometry();
    fCancelProcessingButton->move(trayFrame.right() - 11 - fCancelProcessingButton->width(),
                                  trayFrame.bottom() - 3 - fCancelProcessingButton->height());
    // The text fills the space between the tray name and the cancel button, so both must have been
    // placed by now.
    placeProcessingInfo();

    placeOpenTool();
    placeOnImageControls();
    if (fPluginMode && fSendToHostButton) {
        fSendToHostButton->setFixedWidth(170);
        fSendToHostButton->move(10, 10);
        fSendToHostButton->raise();
    }
}

void MainWindow::placeProcessingInfo()
{
    // As high as its text and no lower than the window's edge: the label's own default
    // height hung its text's lower half below the window.
    const int textHeight = fProcessingInfoLabel->fontMetrics().height();
    // The text is centred on the tray name, then moved up if it would cross the bottom of the
    // window.
    const int y = std::min(fTrayNameLabel->y() + (fTrayNameLabel->height() - textHeight) / 2, height() - textHeight);
    const int x = fTrayNameLabel->frameGeometry().right() + 1;
    // A long tray name can reach the cancel button; the width then stops at 0 and does not turn
    // negative.
    const int w = std::max(0, fCancelProcessingButton->frameGeometry().x() - x - 4);
    fProcessingInfoLabel->setGeometry(x, y, w, textHeight);
    // The text is shortened at its beginning, so its end stays readable. The full text stays in
    // fProcessingInfoText, from which a wider window can show more again.
    fProcessingInfoLabel->setText(
        fProcessingInfoLabel->fontMetrics().elidedText(fProcessingInfoText, Qt::ElideLeft, w));
}

// Changes the text and its fit; whether the label is visible is not decided here.
void MainWindow::showProcessingText(const QString& text)
{
    fProcessingInfoText = text;
    placeProcessingInfo();
}

// Mode 0 shows one document, 1 stacks the panes from top to bottom and 2 sets them side by side.
// setChecked does not emit released, so setting the buttons here does not call
// viewportButtonPressed again.
void MainWindow::setViewMode(int mode)
{
    fViewMode = mode;
    fSingleViewButton->setChecked(mode == 0);
    fSplitHorizontalButton->setChecked(mode == 2);
    fSplitVerticalButton->setChecked(mode == 1);
    // The menu actions are tested because the first call, from createChromeButtons, may come
    // before they exist.
    if (fSingleViewAction)
        fSingleViewAction->setChecked(mode == 0);
    if (fSplitHorizontalAction)
        fSplitHorizontalAction->setChecked(mode == 2);
    if (fSplitVerticalAction)
        fSplitVerticalAction->setChecked(mode == 1);
    updateLayout();
}

void MainWindow::viewportButtonPressed()
{
    const QObject* from = sender();
    if (from && from == fSplitVerticalButton)
        setViewMode(1);
    else if (from && from == fSplitHorizontalButton)
        setViewMode(2);
    else
        setViewMode(0);
}

// The selection goes before the tray is hidden, so no tile stays selected out of sight, and the
// tile controls are then refreshed to match.
void MainWindow::hideTrayButtonPressed()
{
    currentDocument().fTray->clearSelection();
    fTrayShown = !fTrayShown;
    updateLayout();
    refreshTileControls();
}

void MainWindow::hidePanelButtonPressed()
{
    toggleToolPanel();
}

void MainWindow::toggleToolPanel()
{
    fPanelShown = !fPanelShown;
    updateLayout();
    // The tile controls are laid out after updateLayout, which has given the panel its new state
    // and place.
    layoutTileControls(true);
}

// Steps through four states: tray and panel, tray alone, neither, panel alone, then both again.
// With both visible the tray branch keeps the tray and drops the panel; on the next call
// panelVisible is false, so the tray goes too.
void MainWindow::cycleInterfaceVisibility()
{
    const bool panelVisible = fToolPanel->isVisibleTo(this);
    if (fTrayArea->isVisibleTo(this)) {
        fTrayShown = panelVisible;
        fPanelShown = false;
    } else {
        fPanelShown = true;
        fTrayShown = panelVisible;
    }
    updateLayout();
    layoutTileControls(true);
}

void MainWindow::toggleInterfaceVisibility()
{
    // If either part is shown both are hidden; both come back when neither was shown.
    const bool show = !(fTrayShown || fPanelShown);
    fTrayShown = show;
    fPanelShown = show;
    updateLayout();
    layoutTileControls(true);
}

void MainWindow::createStartupButtons()
{
    const char* const normal = ":/img/startup_loadmedia.png";
    const char* const hover = ":/img/startup_loadmedia_high.png";
    fLoadMediaButton = new TSPushButton(fDisplayArea);
    fLoadMediaButton->raise();
    fStartButtons.append(fLoadMediaButton);
    for (QPushButton* button : fStartButtons) {
        button->setStyleSheet(QString("QPushButton {background:none;border-image: url(") + normal +
                              ");border: 0px;}QPushButton:hover {background:none;border-image: url(" + hover +
                              ");border: 0px;}");
        button->setFocusPolicy(Qt::NoFocus);
        button->setFlat(true);
        const QPixmap picture(normal);
        // The scaled picture is used just for its size, half of the original: 300 by 120 gives a
        // button of 150 by 60. The style sheet then stretches the picture to fit.
        button->setFixedSize(picture.scaled(static_cast<int>(std::lround(picture.width() * 0.5)),
                                            static_cast<int>(std::lround(picture.height() * 0.5)), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation)
                                 .size());
        connect(button, &QPushButton::released, this, &MainWindow::startupButtonPressed);
    }
}

void MainWindow::layoutStartupButtons()
{
    if (!fReady || fStartButtons.count == 0)
        return;
    // The start button appears over an empty current document in the single view, or in a split
    // mode with one document. Plug-in mode does without it.
    const bool shown = (fViewMode == 0 || fDocuments.count < 2) && !fPluginMode && !currentDocument().fDisplay->hasMedia();
    const int w = fDisplayArea->width();
    const int h = fDisplayArea->height();
    const int y = static_cast<int>(static_cast<int>(h * 0.5) - fStartButtons[0]->height() * 0.5);
    // Starting from the middle, x goes back by half of each button's width, which centres the row.
    // With an area 964 wide and one button of 150 it is 482 - 75 = 407.
    int x = static_cast<int>(w * 0.5);
    for (QPushButton* button : fStartButtons)
        x = static_cast<int>(x - button->width() * 0.5);
    for (QPushButton* button : fStartButtons) {
        // The buttons are moved even while hidden, so they are in place when they next appear.
        button->setVisible(shown);
        button->move(x, y);
        x += button->width();
    }
}

void MainWindow::startupButtonPressed()
{
    // Buttons in fStartButtons share this slot, so the sender decides; one not named here would do
    // nothing.
    if (sender() == fLoadMediaButton)
        showLoadMediaDialog();
}
