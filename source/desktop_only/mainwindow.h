#pragma once

// MainWindow: the program's one top-level window. It holds the open documents, one per
// tab, each a display (TSMediaWidget) with its adjustment tray (TrayWidget) and video
// shuttle, and receives almost every signal of the interface. It places every child by
// hand in updateLayout: every resize and every change of documents, view mode or
// visibility ends there.
//
// The sources are split by topic: mainwindow.cpp builds the window, and each of
// mainwindowdocuments, mainwindowlayout, mainwindowloading, mainwindowvideo,
// mainwindowmenus and mainwindowdialogs holds one part of it, and the other
// mainwindow*.cpp files one topic each (their sections below name them).
//
// Everything here runs on the GUI thread. The displays' workers reach the window only
// through queued signals.

#include "filters/engine/processingqueue.h"
#include "media/videoloadersavertime.h"
#include "thumbnailcache.h"
#include "utilities/curve.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/fileformatoption.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"
#include "utilities/tsstring.h"

#include <QMainWindow>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// The frame around the current display: a quiet grey edge in single view, the skin's
// blue among split panes, where it tells the current pane from the others.
inline constexpr const char* kSingleViewFrameStyle =
    "border-style: solid ; border-width: 1px; border-color: #373737; border-radius:4px;";
inline constexpr const char* kCurrentPaneFrameStyle =
    "border-style: solid ; border-width: 2px; border-color: #4b99e1; border-radius:4px;";

class ColorChooserWidget;
class ImageMod;
class ImageModCompound;
class ImageModVariable;
class PluginRequestChannel;
class QAction;
class QKeyEvent;
class XmlPreferences;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TrayWidget;
class TSMediaWidget;
class TSPanelItemBigButton;
class TSColorChoiceWidget;
class TSInputBox;
class TSListChooser;
class TSPanelItemListButton;
class TSPreviewChooser;
class TSPreviewChooserNew;
class TSPushButton;
class TSRenderQueueWindow;
class TSSlider;
class TSStringInputBox;
class TSTrayButton;
class ToneCurveWidget;
class TSShuttleControl;
class TSTabBar;
class TSToolPanel;
class TSToolTipBox;
class TSToolWidget;
class TSToolWidgetCrop;
class TSToolWidgetRetouch;
class TSPixelInfoWindow;
struct PixelSample;
class TSFullScreenControl;
class VideoWidget;
class XmlPreferencesWindow;
class qtWidgetDivider;
struct MultiData;

// One open document. Its widgets are made by newDocumentTab and deleted when its tab
// closes; the record is copied field by field as the document list changes.
struct DocumentTab
{
    GrowString fPath;               // of the loaded photo or video; empty without media
    TrayWidget* fTray = nullptr;    // in the tray area
    TSMediaWidget* fDisplay = nullptr; // in the display area
    TSShuttleControl* fShuttle = nullptr; // a child of the window
    VideoLoaderSaverTime fDuration;
    VideoLoaderSaverTime fStartTime; // the in point used when the video is rendered
    VideoLoaderSaverTime fEndTime;   // the out point
    int fTabId = 0;                  // never reused
    qtWidgetDivider* fDivider = nullptr; // before this document's pane in split view
    unsigned long fSavedChanges = 0; // the tray's change count when the medium was loaded or saved
};

// One control of the tile control panel and the setting it edits.
struct TileControlEntry
{
    QWidget* control = nullptr;
    ImageMod* filter = nullptr;             // null for the settings of an open tool
    ImageModVariable* variable = nullptr;   // owned by the filter or the tool
    int index = -1;                         // among all the list's settings
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The parent is not used. Builds the window hidden with one empty document;
    // startupWindowClosed shows it.
    MainWindow(QWidget* parent, QString styleSheet, bool pluginMode);
    ~MainWindow() override;

    // "Save", "Don't Save" or "Cancel" for the unsaved edit of the file at the path: 1, 2
    // or 0 (also when the dialog is closed). Off the GUI thread the answer is 0.
    static int askToSaveChanges(QWidget* parent, const GrowString& path);
    // A DialogWindow without input row; 1 when accepted with the ok button, else 0. An
    // empty ok or cancel text hides that button. Off the GUI thread nothing is shown:
    // the text is printed and the answer is 0.
    static int showDialog(QWidget* parent, QString title, QString text, QString okText, QString cancelText,
        QString inputLabel);
    // The same for texts that hold names from outside (file paths): shown as they are,
    // never read as markup.
    static int showPlainTextDialog(QWidget* parent, QString title, QString text, QString okText,
        QString cancelText);
    // "Processing Error", for a render or save that failed.
    // With withReason, the failure reason of the operation follows the text.
    static void showProcessingError(QWidget* parent, bool withReason = false);

    // Documents (mainwindowdocuments.cpp).
    void newDocumentTab();
    TSMediaWidget* createMediaWidget();
    // Hands the current tray's filters (tool compound and colour profile included,
    // bypass applied) to the current display.
    void updateDisplayFilters(bool preview);
    // The window title, the crop button's text, the tray name and the tab titles.
    void refreshWindowState();
    DocumentTab& currentDocument() { return fDocuments[fCurrentDocument]; }
    int documentIndexForTab(int tabId) const;
    // A document edited since its medium was loaded or last saved (never in plug-in mode,
    // where the host takes the edit).
    bool hasUnsavedEdits(const DocumentTab& document) const;
    void markDocumentSaved(DocumentTab& document);
    // Before a document goes: true when it has no unsaved edit, or the user saved it or
    // chose not to. The question is asked over the document, made current for it. A video
    // saved here is only queued: exportQueued (when given) then becomes true.
    bool confirmDocumentClose(int index, bool* exportQueued);

    // Layout (mainwindowlayout.cpp).
    void updateLayout();
    // The progress line under the tray: shown whole, or shortened at its start to the room
    // between the tray's name and the cancel button, always inside the window.
    void showProcessingText(const QString& text);
    void placeProcessingInfo();
    void setViewMode(int mode);
    void toggleToolPanel();
    void createStartupButtons();
    void layoutStartupButtons();

    // Loading (mainwindowloading.cpp). True when the medium is now shown.
    bool openMediaFile(QString path);
    void showLoadMediaDialog();
    void loadAdjacentMedia(int step);

    // Tools, the buttons below the tray, the inspector, drops (mainwindowtools.cpp).
    // runCommand: the side panel's and the menus' command numbers.
    void runCommand(int command);
    void openCropTool();
    void openSpotHealTool();
    // Refused over an empty display or while another tool is open.
    void openTool(TSToolWidget* tool);
    void stepVideoFrames(int frames);
    void setVideoStartPoint();
    void setVideoEndPoint();
    void remixShownFilters(float step);
    // In split view, makes the document whose display holds the point (display-area
    // coordinates) current.
    void activateDocumentAt(int x, int y);

    // Hover previews and quicklooks (mainwindowpreviews.cpp). flushThumbnailCache starts
    // the thumbnail cache's worker once after the browsing folder changed.
    void flushThumbnailCache();
    void showPresetsQuicklook(bool append);
    void showFilesQuicklook(bool withCurrentAdjustments);

    // Presets (mainwindowpresets.cpp). installDefaultFilters reports whether it installed
    // the default filters and whether the stored ones were older.
    void installDefaultFilters(bool& installed, bool& older);
    void rebuildPresetLists();
    // Settings folder + "Presets/"; empty without a settings folder.
    GrowString presetsFolder() const;

    // Filter files and the plug-in host (mainwindowfilterfiles.cpp). The prototypes that
    // filter documents name.
    GrowArray<ImageMod*> prototypeFilters() const;
    void showLoadFilterDialog();
    void loadFilterFile(const GrowString& path, bool clearTray);
    void showExportFilterDialog(bool asLut);
    // Before a LUT export: lists the tiles a colour table cannot hold and asks whether to
    // export without them; true when there are none or the user goes on.
    bool confirmLutLeavesOut();
    // Writes the tray's filters (a document, or a LUT); a failure is shown and gives
    // false. readBack, when given, receives the document read back (the caller's), or
    // null after a failure.
    bool writeTrayToFile(const GrowString& path, bool asLut, ImageModCompound** readBack);
    // "Filter Save Error" with the path and the failure reason.
    void showFilterSaveError(const GrowString& path);
    // In plug-in mode: the channel the request reader hands requests over, and the
    // reader on standard input.
    void makePluginChannel();
    void startPluginReader();

    // Side panel (mainwindowsidepanel.cpp).
    void buildSidePanel();
    void setBrowsingFolder(const TSString& folder);
    void chooseBrowsingFolder();
    // A filter button's prototype or a preset into the tray: plain filters and borders
    // are added, anything else first empties the tray unless appended; a compound is
    // expanded into its filters unless kept whole.
    void applyPreset(ImageMod* filter, bool append, bool select, bool keepWhole);
    // Stores the filter's index among the presets tab's presets (when it is one there).
    int setCurrentPreset(ImageMod* filter);
    // Applies the preset after (step 1) or before (step -1) the current one, wrapping.
    void stepPreset(int step);

    // Tile control panel (mainwindowtilecontrols.cpp).
    void refreshTileControls();
    void buildTileControls(const GrowArray<ImageModVariable*>& variables, ImageMod* filter, TSToolWidget* tool);
    void layoutTileControls(bool full);
    void placeOnImageControls();
    bool hasTileControls() const;
    void syncTileControls();
    void buildCurveMenu();
    // The curve menu's two commands; false for any other action.
    bool curveMenuTriggered(QAction* action);

    // Menus and commands (mainwindowmenus.cpp).
    // Enables the tool-blocked actions whose commands exist, or disables them all.
    void setToolBlockedActionsEnabled(bool enabled);
    // The current document's media closed; with other documents open, its tab too.
    void closeMedia();
    // Next or previous frame: on a still the adjacent file of its folder.
    void stepFrame(int step);
    // On the current tray, one undo entry, then nest or unnest its selection.
    void nestOrUnnest(bool nest);

    // Saving (mainwindowsaving.cpp).
    // True when the file was written, or the video queued for writing.
    bool saveMedia(bool frameOnly, bool saveAs);
    // The options dialog; the numbers change only when the user accepts (the quality only
    // for a format that has one). True on accept.
    bool askSaveOptions(int& width, int& height, int& quality, int& formatIndex,
                        const GrowArray<GrowString>& formatNames, const GrowArray<FileFormatOption>& formatOptions,
                        bool lockFormat, bool unlinkSize);
    void colorProfileVideoWarning(bool onlyForVideo);

    // Window state and undo (mainwindowstate.cpp).
    void undoRedo(bool undo);
    // Writes the window state into the preferences and saves them.
    bool saveWindowState();
    // The ten keys of the window state, in their order, without saving.
    void writeWindowState(XmlPreferences& preferences);
    bool restoreWindowState();

    // Workflows on the current document (mainwindowworkflows.cpp).
    void showPreferences();
    void showMediaInfo();
    void bakeAdjustments();
    void batchProcessFolder();
    // Queues the preview clip of the current video on the preview queue, or cancels the
    // preview that renders; true when a job was queued (mainwindowpreviewvideo.cpp).
    bool previewVideo();

    // Videos of pictures (mainwindowvideos.cpp): a slideshow of chosen photos, and the
    // current picture over another file's audio track.
    void createSlideshow();
    void createVideoWithAudio();

    // Documents and view.
    GrowArray<DocumentTab> fDocuments; // never empty once built
    int fCurrentDocument = 0;
    int fNextTabId = 0;
    int fViewMode = 0; // 0 single, 1 split vertical (stacked), 2 split horizontal (side by side)
    GrowArray<float> fSplitProportions; // the panes' shares after a divider drag
    bool fReady = false;                // layout waits for the end of construction
    bool fPluginMode = false;
    bool fCloseAfterExport = false; // closing waits for the video its "Save" queued

    // Interface visibility.
    bool fTrayShown = true;
    bool fPanelShown = true;
    bool fAutohideControls = true;
    float fControlsSlideOffset = 0.0f;
    int fControlsSlideStep = 0;
    int fControlsHideLine = 0;
    int fControlsShowLine = 0;
    int fLastPointerY = 0; // of the last hover move, to tell up from down
    // Autohide waits until the pointer has been on the controls: new controls stay in
    // sight while the pointer is over the picture.
    bool fControlsAutohideArmed = false;

    // Widgets.
    QLabel* fBackground = nullptr;
    QWidget* fDisplayArea = nullptr; // parent of the displays, dividers and start buttons
    QWidget* fHighlightFrame = nullptr;
    QWidget* fTrayArea = nullptr; // parent of the trays
    TSTabBar* fTabBar = nullptr;
    TSToolPanel* fToolPanel = nullptr;
    TSToolTipBox* fHoverBox = nullptr;
    TSPreviewChooser* fPresetsQuicklook = nullptr; // overlays of the whole window
    TSPreviewChooserNew* fFileStrip = nullptr;
    TSPushButton* fNewTabButton = nullptr;
    TSPushButton* fSingleViewButton = nullptr;
    TSPushButton* fSplitVerticalButton = nullptr;
    TSPushButton* fSplitHorizontalButton = nullptr;
    TSPushButton* fHidePanelButton = nullptr;
    TSPushButton* fHideTrayButton = nullptr;
    TSPushButton* fPreviousPresetButton = nullptr;
    TSPushButton* fNextPresetButton = nullptr;
    TSPushButton* fToggleOriginalButton = nullptr;
    TSPushButton* fPreviewVideoButton = nullptr;
    TSPushButton* fDeleteTilesButton = nullptr;
    TSPushButton* fCancelProcessingButton = nullptr;
    QLabel* fTrayNameLabel = nullptr;
    QLabel* fProcessingInfoLabel = nullptr;
    QString fProcessingInfoText; // the whole line; the label may show it shortened
    TSPanelItemBigButton* fSendToHostButton = nullptr; // plug-in mode only
    TSPushButton* fLoadMediaButton = nullptr;
    GrowArray<QPushButton*> fStartButtons;
    TSPanelItemBigButton* fCropButton = nullptr;     // made with the side panel's contents
    TSPanelItemBigButton* fSpotHealButton = nullptr;

    // Menus and the actions other parts change.
    QMenu* fFileMenu = nullptr;
    QMenu* fEditMenu = nullptr;
    QMenu* fViewMenu = nullptr;
    QMenu* fHelpMenu = nullptr;
    GrowArray<QAction*> fToolLockedActions; // disabled while an on-image tool is open
    GrowArray<QAction*> fUnbuiltActions;    // their commands are not built yet: always disabled
    QAction* fLoadMediaAction = nullptr;
    QAction* fNewTabAction = nullptr;
    QAction* fSaveAsAction = nullptr;
    QAction* fExportFilterAction = nullptr;
    QAction* fSaveFilterToPresetsAction = nullptr;
    QAction* fRotateLeftAction = nullptr;
    QAction* fRotateRightAction = nullptr;
    QAction* fPresetsQuicklookAction = nullptr;
    QAction* fToggleOriginalAction = nullptr;
    QAction* fRandomPresetAction = nullptr;
    QAction* fNestAction = nullptr;
    QAction* fShowHideTrayAction = nullptr;
    QAction* fShowHideToolPanelAction = nullptr;
    QAction* fSingleViewAction = nullptr;
    QAction* fSplitVerticalAction = nullptr;
    QAction* fSplitHorizontalAction = nullptr;
    QAction* fAutohideAction = nullptr;
    QAction* fHoverPreviewsAction = nullptr;

    // Tools.
    TSToolWidget* fCurrentTool = nullptr; // the open on-image tool, or null
    TSToolWidgetCrop* fCropTool = nullptr; // made on first use, kept
    TSToolWidgetRetouch* fSpotHealTool = nullptr;

    // The pixel inspector and the pixels clicked with it open, newest first (at most 3):
    // output pixels of the document with the tab id.
    struct RecentPixelPoint
    {
        int x = 0;
        int y = 0;
        int tabId = 0;
    };
    TSPixelInfoWindow* fPixelInspectorWindow = nullptr;
    GrowArray<RecentPixelPoint> fRecentPixelPoints;

    // Tile control panel.
    GrowArray<TileControlEntry> fTileControls;
    GrowArray<QLabel*> fControlLabels; // parallel to fTileControls
    GrowArray<TileControlEntry> fOnImageControls;
    GrowArray<TSToolTipBox*> fControlInfoBoxes;
    GrowArray<TSTrayButton*> fButtonControls;
    GrowArray<TSListChooser*> fListControls;
    GrowArray<TSInputBox*> fInputBoxControls;
    GrowArray<ColorChooserWidget*> fColorControls;
    GrowArray<TSColorChoiceWidget*> fSwatchControls;
    GrowArray<ToneCurveWidget*> fCurveControls;
    GrowArray<TSStringInputBox*> fTextControls;
    GrowArray<TSSlider*> fSliderControls;
    TileControlEntry* fRightClickedControl = nullptr;
    unsigned fTileControlBuilds = 0; // tells a build that a newer one ran inside it
    QMenu* fCurveMenu = nullptr;
    QAction* fCopyCurveAction = nullptr;
    QAction* fPasteCurveAction = nullptr;
    Curve* fCopiedCurve = nullptr; // owned; null until "Copy Curve"

    // Side panel.
    GrowArray<ImageMod*> fPanelBorders; // the three border buttons' filters, in the registry

    // Work and caches.
    ProcessingQueue fRenderQueue;
    ProcessingQueue fPreviewQueue;
    TSRenderQueueWindow* fRenderQueueWindow = nullptr;
    ThumbnailCache fThumbnailCache;
    bool fThumbnailWorkPending = false;
    FloatImage fHoverThumbnail;  // the hovered file's thumbnail, at the source's scale
    IntImage fThumbnailPixels;   // what the cache delivers
    FloatImage fGeometryPreview; // the current picture through its geometry, preview size
    int fCurrentPresetIndex = 0;
    int fSessionPresetCounter = 1;

    // The plug-in host: the id of its last request that carried one, and the channel its
    // reader hands requests over (plug-in mode only; closed by the destructor).
    GrowString fPluginRequestId;
    std::shared_ptr<PluginRequestChannel> fPluginChannel;

    // Windows of the workflows.
    XmlPreferencesWindow* fPreferencesWindow = nullptr; // kept hidden after "Close"
    QDialog* fMediaInfoDialog = nullptr;                // only while it is shown
    VideoWidget* fPreviewVideoWindow = nullptr;          // top-level; from one preview to the next

    // Timers.
    QTimer* fProcessingInfoTimer = nullptr;
    QTimer* fPreviewProcessorTimer = nullptr;
    QTimer* fNodeControlAnimationTimer = nullptr;

public slots:
    void startupWindowClosed(int result);
    void tabDividerAdjusted(qtWidgetDivider* divider);
    void sendToPluginHost();
    void loadFilterSlot(QString path, bool clearFirst);
    void loadFilterSlot(QString path);
    void toolRequestedExit(TSToolWidget* tool);
    void viewportButtonPressed();
    void newTabButtonPressed();
    void documentTabChosen(int tabId);
    void documentTabWantsClosing(int tabId);
    void cancelRenderQueueItem(int index);
    void processingInfoTimerFired();
    void previewProcessorTimerFired();
    void traySelectionChanged();
    void trayContentChanged();
    void menuTriggered(QAction* action);
    void actionTriggered();
    void controlHeightChanged(QWidget* control);
    void controlHovered(QWidget* control);
    void controlAdjusted(QWidget* control);
    void controlRightClicked(QWidget* control);
    void shuttleControlAdjusted(QWidget* shuttle);
    void setShuttleInPoint();
    void setShuttleOutPoint();
    void controlAboutToBeAdjusted(QWidget* control);
    void modButtonClicked(TSPanelItemListButton* button, bool append, bool star);
    void comIDButtonClicked(TSPanelItemBigButton* button, bool append);
    void deleteFavoriteClicked(TSPanelItemListButton* button);
    void updateFavoriteClicked(TSPanelItemListButton* button);
    void renameFavoriteClicked(TSPanelItemListButton* button);
    void imageModHovered(ImageMod* filter, bool append);
    void filePathHovered(TSString path);
    void filterPreviewChosen(ImageMod* filter, bool append);
    void previewSectionEnabled(int tabId, GrowString name, bool enabled);
    void saveFavoriteFilterPrompt();
    void addSessionPreset();
    void clearSessionPresets();
    void onEmptyClick();
    void onImageRepositioned();
    void videoShuttleUpdateRequest(VideoLoaderSaverTime time);
    void hidePanelButtonPressed();
    void hideTrayButtonPressed();
    void nextPresetButtonPressed();
    void previousPresetButtonPressed();
    void toggleHistogramView(int kind);
    // Shows a hidden floating tool window where it covers no other, raised; hides a
    // shown one.
    void toggleToolWindow(QWidget* window);
    // The pixel inspector, the render queue and the displays' histogram windows.
    std::vector<QWidget*> toolWindows() const;
    void previewButtonPressed();
    void deleteNodesButtonPressed();
    void previewVideoButtonPressed();
    void cancelProcessingButtonPressed();
    void cycleInterfaceVisibility();
    void toggleInterfaceVisibility();
    void startupButtonPressed();
    void nodeControlAnimationTimerFired();
    void displayFinishedUpdating();
    void screenshotTimerFired();

protected:
    // Hover moves feed the pixel inspector.
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Stops every display's render, writes the window state and the preferences, closes.
    void closeEvent(QCloseEvent* event) override;

private:
    void placeOpenTool(); // over the current display, with its image rectangle
    // Hover moves: the inspector's pixel, and the tile controls sliding away or back.
    void samplePixelInspector(QPoint inWindow);
    void slideTileControls(int x, int y);
    // The point (window coordinates) lies on a tile control or its name.
    bool tileControlsContain(QPoint inWindow) const;
    int documentUnderDisplayPoint(QPoint inDisplayArea) const;
    // The pixel 2 px up and left of a window position, and the document it lies in.
    PixelSample sampleUnderPointer(QPoint inWindow, int* document);
    void setupUi();
    void buildMenus();
    void createChromeButtons();
    void closeDocumentWidgets(DocumentTab& document);
};

// A form of the rows with a "Continue" button: 1 when "Continue" was pressed, else 0.
// The form writes the choices into the rows, which stay the caller's; the list itself
// is emptied. Off the GUI thread nothing is shown: the title is printed and the answer is 0.
int showChoiceDialog(QWidget* parent, QString title, std::vector<MultiData*>& rows);

// Where the window goes from its stored geometry text ("left top width height") on a
// primary screen of that size: kept at least 400 pixels on screen and 400 wide and
// high; an empty text gives (0, 0, 900, 700).
QRect restoredWindowGeometry(const GrowString& stored, int screenWidth, int screenHeight);
