#pragma once

// TSPreviewChooser: the presets quicklook, an overlay showing the current picture
// through each preset of the Presets tab, grouped in the tab's sections. A click on a
// preview reports that preset and closes the overlay.
//
// Previews share one render state; a 33 ms timer starts at most one render per tick,
// nearest to the view first, while the state is idle, and gives back the pictures of
// previews that scrolled far away. The chooser works on clones of the base filters and
// the profile filter (the tray may free its own while the chooser is open); the presets
// stay the side panel's, so whoever deletes preset buttons closes the chooser first.

#include "tstoolpanel.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <vector>

class FloatImage;
class ImageMod;
class ImageModColorProfile;
class ProcessedImageState;
class QLabel;
class QMenu;
class TSImageWithProcessing;
class TSPushButton;
class TSScroller;

struct PreviewChooserItem
{
    ImageMod* filter = nullptr; // the preset, borrowed
    TSImageWithProcessing* preview = nullptr;
    QLabel* caption = nullptr;
};

struct PreviewChooserSection
{
    std::vector<PreviewChooserItem> items;
    GrowString title;
    QLabel* titleLabel = nullptr;
    QLabel* iconLabel = nullptr;
    TSPushButton* headerButton = nullptr;
    bool enabled = true; // expanded
};

// Places the thin scroller of a full-window overlay and moves its content: shown with
// the range 0 .. contentHeight - height when the content is taller than the overlay,
// else hidden with the content at the top.
void placeOverlayScroller(TSScroller* scroller, QWidget* content, int width, int height, int contentHeight);

class TSPreviewChooser : public QWidget
{
    Q_OBJECT

public:
    explicit TSPreviewChooser(QWidget* parent);
    ~TSPreviewChooser() override;

    // Rebuilds everything for the picture: the base filters (pinned ones, or all with
    // keepAllTiles) shape it once, then each preview renders them and its preset.
    void showPreviews(FloatImage* source, const GrowArray<PresetSection>& sections,
                      const GrowArray<ImageMod*>& baseFilters, bool keepAllTiles);
    void toggleSection(int index);
    void layoutSections();
    // Stops the timer and frees every preview (after its jobs), label and clone.
    void clearPreviews();
    // Scrolls so that the section's title sits at the top margin, expanding it first.
    void jumpToSection(int index);

    int buttonSize = 18;
    int previewSize = 300;
    int topMargin = 30;
    FloatImage* sourcePicture = nullptr; // borrowed; forgotten by clearPreviews
    FloatImage* basePicture = nullptr;   // owned
    ProcessedImageState* engine = nullptr; // owned, per showPreviews
    QLabel* background;
    QWidget* content;
    TSScroller* scroller;
    TSPushButton* closeButton;
    TSPushButton* menuButton;
    QMenu* menu;
    QPixmap collapsePicture;
    QPixmap uncollapsePicture;
    GrowArray<QWidget*> ownedWidgets; // titles, icons, header buttons, captions
    std::vector<PreviewChooserSection> sections;
    std::vector<PreviewChooserItem> items;
    GrowArray<ImageMod*> baseFilters;                    // owned clones, in stage order
    ImageModColorProfile* colorProfileFilter = nullptr; // borrowed; the opener sets it
    ImageModColorProfile* profileClone = nullptr;       // owned; what the previews use
    QTimer recheckTimer;
    bool keepAllTiles = false;
    int sectionSourceId = 0;

signals:
    void previewChosen(ImageMod* filter, bool keepAllTiles);
    void sectionEnabled(int sourceId, GrowString title, bool enabled);

public slots:
    void scrollerScrolled(float position);
    void recheckTimerFired();
    void closeButtonPressed();
    void sectionCollapsePressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void closeChooser();
    TSImageWithProcessing* fLastStarted = nullptr; // its render may not have begun yet
};
