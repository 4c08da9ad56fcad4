#include "mainwindow.h"

#include "dialogwindow.h"
#include "pluginrequestreader.h"
#include "screendevicepixelratio.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspanelitembigbutton.h"
#include "tspixelinfowindow.h"
#include "tspreviewchooser.h"
#include "tspreviewchoosernew.h"
#include "tsrenderqueuewindow.h"
#include "tstabbar.h"
#include "tstoolpanel.h"
#include "tstoolwidgetcrop.h"
#include "tstoolwidgetretouch.h"
#include "tstooltipbox.h"
#include "videowidget.h"

#include "filters/engine/imagemod.h"
#include "media/fileformats.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "platform/filesystem.h"
#include "platform/random.h"
#include "utilities/files.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// The last version whose notice a user has accepted; older values show it again.
constexpr int kNewFeaturesVersion = 23;

} // namespace

MainWindow::MainWindow(QWidget*, QString styleSheet, bool pluginMode)
    : QMainWindow(nullptr), fThumbnailCache(TSString())
{
    setStyleSheet(styleSheet);
    setMouseTracking(true);
    fReady = false;
    fTrayShown = true;
    fPanelShown = true;
    fPluginMode = pluginMode;
    if (fPluginMode)
        makePluginChannel();

    fProcessingInfoTimer = new QTimer(this);
    connect(fProcessingInfoTimer, &QTimer::timeout, this, &MainWindow::processingInfoTimerFired);
    fPreviewProcessorTimer = new QTimer(this);
    connect(fPreviewProcessorTimer, &QTimer::timeout, this, &MainWindow::previewProcessorTimerFired);

    installGlobalImageLoaderSaver();
    for (ProcessingQueue* queue : {&fPreviewQueue, &fRenderQueue})
        queue->setImageLoaderSaver(new MultiImageLoaderSaver());
    for (ProcessingQueue* queue : {&fPreviewQueue, &fRenderQueue})
        queue->setVideoLoaderSaver(new VideoLoaderMulti(), new VideoSaverWindows());

    fNextTabId = 0;
    fCurrentPresetIndex = 0;
    fSessionPresetCounter = 1;
    fAutohideControls = appPreferences().getBool("AutohideControls", true);
    fNodeControlAnimationTimer = new QTimer(this);
    connect(fNodeControlAnimationTimer, &QTimer::timeout, this, &MainWindow::nodeControlAnimationTimerFired);

    // Without a settings folder (no home) nothing is made where the program started.
    const GrowString settings = settingsFolderPath();
    if (settings.length() > 0)
        ensureDirectory(settings);
    bool filtersInstalled = false;
    bool filtersWereOlder = false;
    installDefaultFilters(filtersInstalled, filtersWereOlder);

    registerVideoLoaderSaverTimeMetaType();
    setupUi();

    fBackground = new QLabel(this);
    fHoverBox = new TSToolTipBox(this);
    fHoverBox->hide();
    fPixelInspectorWindow = new TSPixelInfoWindow(this);
    fPixelInspectorWindow->move(20, 60);
    fPixelInspectorWindow->hide();
    setAttribute(Qt::WA_Hover); // hover moves feed the inspector
    fDisplayArea = new QWidget(this);
    fHighlightFrame = new QWidget(fDisplayArea);
    fHighlightFrame->setStyleSheet(kSingleViewFrameStyle);
    fTrayArea = new QWidget(this);

    fTabBar = new TSTabBar(this);
    connect(fTabBar, &TSTabBar::tabActivated, this, &MainWindow::documentTabChosen);
    // Queued: the close button that asks is deleted with its tab.
    connect(fTabBar, &TSTabBar::tabRequestedClose, this, &MainWindow::documentTabWantsClosing, Qt::QueuedConnection);
    fTabBar->show();

    fPresetsQuicklook = new TSPreviewChooser(this);
    connect(fPresetsQuicklook, &TSPreviewChooser::previewChosen, this, &MainWindow::filterPreviewChosen);
    connect(fPresetsQuicklook, &TSPreviewChooser::sectionEnabled, this, &MainWindow::previewSectionEnabled);
    fFileStrip = new TSPreviewChooserNew(this);

    newDocumentTab();
    buildSidePanel();
    connect(fToolPanel, &TSToolPanel::imageModHovered, this, &MainWindow::imageModHovered, Qt::UniqueConnection);
    connect(fToolPanel, &TSToolPanel::fileHovered, this, &MainWindow::filePathHovered, Qt::UniqueConnection);
    fRenderQueueWindow = new TSRenderQueueWindow(fDisplayArea);
    connect(fRenderQueueWindow, &TSRenderQueueWindow::cancelItemRequested, this, &MainWindow::cancelRenderQueueItem);
    fRenderQueueWindow->move(fRenderQueueWindow->x(), fRenderQueueWindow->y() + 30);
    fRenderQueueWindow->hide();
    rebuildPresetLists();
    setBrowsingFolder(TSString());

    seedRandom(static_cast<unsigned int>(std::time(nullptr)));

    QApplication::setWindowIcon(QIcon(":/img/tlgrand_icon.png"));
    fBackground->setStyleSheet("background-image: url(:/img/main_bg.png);"
                               "background-color: #3a3a3a;");
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    buildMenus();
    buildCurveMenu();
    createChromeButtons();
    createStartupButtons();

    const GrowString cacheFolder = settings.length() > 0 ? settings + "Thumb Cache/" : GrowString();
    fThumbnailCache.setCacheFolder(cacheFolder.c_str());
    fThumbnailCache.setMaxThumbnailSize(static_cast<int>(fHoverBox->previewWidth() * screenDevicePixelRatio),
                                        static_cast<int>(fHoverBox->previewHeight() * screenDevicePixelRatio));
    fThumbnailCache.enableVideoThumbnails();

    updateDisplayFilters(false);
    refreshWindowState();
    setMinimumSize(600, 400);

    if (filtersInstalled && filtersWereOlder)
        showDialog(this, "Filters Updated",
                   "Your filters have been updated! You can always find archived backups of previous versions by "
                   "choosing \"Reveal Presets Folder\" from the File menu and browsing up one level to the Presets "
                   "Archive folder.",
                   "OK", "", "");
    fReady = true;
    restoreWindowState();
}

MainWindow::~MainWindow()
{
    // From here on the plug-in reader hands nothing over and prints nothing.
    if (fPluginChannel)
        fPluginChannel->close();
    // The strip's worker reads the thumbnail cache and the chooser's jobs its pictures:
    // both end before the members go.
    delete fFileStrip;
    fFileStrip = nullptr;
    delete fPresetsQuicklook;
    fPresetsQuicklook = nullptr;
    // An open tool lies over a display; it is the window's, not the display's.
    if (fCurrentTool)
        fCurrentTool->setParent(nullptr);
    for (DocumentTab& document : fDocuments)
        closeDocumentWidgets(document);
    fDocuments.clear();
    delete fPreviewVideoWindow;
    delete fCropTool;
    delete fSpotHealTool;
    delete fCopiedCurve;
}

void MainWindow::cancelRenderQueueItem(int index)
{
    fRenderQueue.cancelItem(index);
    fCloseAfterExport = false; // it may be the video closing waits for
}

// The form's part of the window: the fixed palette, the hidden file actions and the
// central widget.
void MainWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("MainWindow");
    resize(950, 650);

    QPalette palette;
    const QBrush white(QColor(255, 255, 255));
    const QBrush black(QColor(0, 0, 0));
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole)
            continue;
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Active, r, black);
        palette.setBrush(QPalette::Inactive, r, black);
        palette.setBrush(QPalette::Disabled, r, black);
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::BrightText, QPalette::ButtonText})
            palette.setBrush(group, role, white);
    palette.setBrush(QPalette::Disabled, QPalette::BrightText, white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::ToolTipBase, QBrush(QColor(255, 255, 220)));
        palette.setBrush(group, QPalette::ToolTipText, black);
    }
    setPalette(palette);

    const struct
    {
        const char* name;
        const char* text;
    } formActions[] = {{"actionOpen", "Open"}, {"actionSave", "Save"}, {"actionSave_Copy", "Save Copy"},
                       {"actionSave_As", "Save As..."}};
    for (const auto& entry : formActions) {
        QAction* action = new QAction(this);
        action->setObjectName(entry.name);
        action->setText(entry.text);
        if (QString(entry.name) == "actionOpen")
            action->setShortcut(QKeySequence("Ctrl+O"));
    }
    QWidget* central = new QWidget(this);
    central->setObjectName("centralwidget");
    QHBoxLayout* layout = new QHBoxLayout(central);
    layout->setObjectName("horizontalLayout_2");
    setCentralWidget(central);
    setWindowTitle("MainWindow");
    QMetaObject::connectSlotsByName(this);
}

void MainWindow::startupWindowClosed(int)
{
    XmlPreferences& preferences = appPreferences();
    const QString notice = QString::fromUtf8(whatsNewText().c_str());
    if (preferences.getInt("VersionNewFeaturesPopup", 0) < kNewFeaturesVersion && !notice.isEmpty()) {
        if (showDialog(this, "New Features!", notice, "OK", "Show Next Time", "") == 1)
            preferences.setInt("VersionNewFeaturesPopup", kNewFeaturesVersion, false);
    }
    show();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The video a "Save" below queued is written first; the window then closes itself.
    if (fCloseAfterExport && fRenderQueue.isBusy()) {
        event->ignore();
        return;
    }
    fCloseAfterExport = false;
    // Every document edited since it was loaded or saved asks in turn. "Cancel", or a
    // save that did not happen, keeps the window and all its documents as they are.
    GrowArray<int> letGo;
    bool exportQueued = false;
    for (int i = 0; i < fDocuments.count; ++i) {
        if (!confirmDocumentClose(i, &exportQueued)) {
            event->ignore();
            return;
        }
        if (hasUnsavedEdits(fDocuments[i]))
            letGo.append(i);
    }
    if (exportQueued) {
        // Those the user chose not to save are not asked about again when the window
        // closes after the export.
        for (int i : letGo)
            markDocumentSaved(fDocuments[i]);
        fCloseAfterExport = true;
        event->ignore();
        return;
    }
    // No display starts another pass; a running one is cancelled and waited for when its
    // display is deleted, before the window goes.
    for (DocumentTab& document : fDocuments) {
        document.fDisplay->fUpdateDisplayTimer->stop();
        document.fDisplay->fHiResRefreshTimer->stop();
    }
    saveWindowState();
    std::printf("haven't tested folders on windows for deleteFileOrFolder\n");
    std::fflush(stdout);
    // Only inside an absolute settings folder: a relative one would name files wherever
    // the program happens to run.
    const GrowString settings = settingsFolderPath();
    // The player is a window of its own: left open it would keep the program running,
    // playing a file that is gone.
    if (fPreviewVideoWindow)
        fPreviewVideoWindow->close();
    if (settings.length() > 0 && settings.c_str()[0] == '/') {
        removeFile(previewVideoPath().c_str());
        removeDirectoryTree((settings + "Thumb Cache").c_str());
    }
    QMainWindow::closeEvent(event);
}
