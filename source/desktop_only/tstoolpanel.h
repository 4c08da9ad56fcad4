#pragma once

// TSToolPanel: the side panel. Several tabs, each one scrolling column of panel items
// (filter and file rows, big buttons, collapsible section headers), with the tab
// buttons down the right edge and a menu of the current tab's sections above them. It
// reports what the user hovers and presses; the main window fills it and acts.
//
// Tab 1 is the presets tab (presets, the "Starred" section) and tab 2 the file browser.
// Items are added without a relayout: the caller lays out with setCurrentTab or
// headerToggled once it is done.

#include "utilities/growarray.h"
#include "utilities/growstring.h"
#include "utilities/tsstring.h"

#include <QWidget>

#include <functional>

class ImageMod;
class QAction;
class QLabel;
class QMenu;
class TSPanelItem;
class TSPanelItemBigButton;
class TSPanelItemHeader;
class TSPanelItemListButton;
class TSPushButton;
class TSScroller;
class TSTabButton;

struct TabRecord
{
    GrowArray<TSPanelItem*> items; // in column order
    GrowString title;
    int id = 0;
};

struct PresetSection
{
    GrowArray<ImageMod*> filters;
    GrowString name;
    bool expanded = true;
};

constexpr int kPresetsTab = 1;
constexpr int kFileBrowserTab = 2;

class TSToolPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TSToolPanel(QWidget* parent);
    ~TSToolPanel() override;

    virtual void setPanelHidden(bool hidden);

    void addTab(int id, const char* title);
    void setCurrentTab(int id);
    // Each returns null, doing nothing, when the tab does not exist.
    TSPanelItemListButton* addImageModButton(bool ownsFilter, int tabId, ImageMod* filter, bool showButtons,
        bool hasMenu);
    TSPanelItemBigButton* addCommandButton(int tabId, int commandId, GrowString text, bool showPlus, bool compact);
    TSPanelItemHeader* addHeader(int tabId, GrowString name, GrowString iconPath);
    TSPanelItemListButton* addFileButton(TSString path);
    TSPanelItemBigButton* addFileBigButton(std::function<void(bool)> callback, GrowString text, bool showPlus,
        bool compact);
    // Takes the tab's items out of the panel; they are deleted at the next tab click (a
    // file row may clear its own tab while its press is handled) or with the panel.
    void clearTab(int tabId);
    // Removes the item from every tab and deletes it; a starred row is unstarred first.
    void removeItem(QWidget* item);

    // Presets (tab 1).
    void addPreset(GrowString headerName, ImageMod* filter, bool sorted);
    void removePresetSection(GrowString headerName);
    GrowArray<ImageMod*> presetImageMods() const;
    GrowArray<PresetSection> presetSections() const;
    void setHeaderCollapsed(int tabId, GrowString name, bool collapsed);
    GrowArray<GrowString> collapsedHeaders(int tabId) const;

    // Starred rows and their linked copies under the "Starred" header of tab 1.
    void toggleStarred(TSPanelItemListButton* row);
    TSPanelItemListButton* addStarred(TSPanelItemListButton* row);
    void removeStarred(TSPanelItemListButton* row);

    int currentTab = -1;
    GrowArray<TSTabButton*> tabButtons;
    GrowArray<TabRecord> tabs;
    QMenu* contextMenu;
    QAction* deleteAction;
    QAction* updateAction;
    QLabel* frame;
    QWidget* content;
    TSScroller* scroller;
    GrowArray<float> scrollPositions; // by tab index
    bool hoverPreviews = true;
    GrowArray<TSPanelItem*> pendingDeletion;
    TSPanelItem* hoveredItem = nullptr;
    GrowArray<TSPanelItemListButton*> starredRows;
    GrowArray<TSPanelItemListButton*> starredCopies; // parallel to starredRows
    TSPushButton* menuButton;
    QMenu* sectionMenu;

signals:
    void modButtonClicked(TSPanelItemListButton* clicker, bool append, bool star);
    void comIDButtonClicked(TSPanelItemBigButton* clicker, bool append);
    void deleteButtonClicked(TSPanelItemListButton* clicker);
    void updateButtonClicked(TSPanelItemListButton* clicker);
    void renameButtonClicked(TSPanelItemListButton* clicker);
    void imageModHovered(ImageMod* myHoveredMod, bool append);
    void fileHovered(TSString filePath);
    void fileButtonClicked(TSString filePath);
    void tabClicked(int tabID);

public slots:
    void scrollerScrolled(float scrollPos);
    // Lays the current tab out again.
    void headerToggled(TSPanelItemHeader* which);
    void plusHoverChanged(TSPanelItemListButton* which);
    void panelItemEntered(TSPanelItem* which);
    void modButtonClickedSlot();
    void comIDButtonClickedSlot();
    void tabButtonClicked();
    void buttonRightClicked(TSPanelItemListButton* myButton);
    void menuTriggered(QAction* menuAction);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TabRecord* findTab(int id);
    const TabRecord* findTab(int id) const;
    int tabIndex(int id) const;
    int headerIndex(const TabRecord& tab, const GrowString& name) const;
    void connectFilterRow(TSPanelItemListButton* row);
    void layoutGeometry();
    void setScrollRange();
    void scrollTo(float position);
    void endHover();
    void reportHover(TSPanelItem* item);
    // Drops the starred pair the button belongs to, so that neither list keeps a
    // button that is about to go; a starred row's copy is removed from the panel.
    void unstarBeforeRemoval(TSPanelItemListButton* button);
    void takeOutOfTabs(TSPanelItem* item);
    void discardItem(TSPanelItem* item);
    void deletePendingItems();
};
