#pragma once

// TrayWidget: the adjustment tray of one document, the strip of tiles under the image.
// It owns the document's filters, a tree whose root and nested groups are compounds,
// keeps them in stage order (crop, central filters, output filters) with at most one
// filter per role tag, keeps the tile selection and records structural changes on its
// undo stack. The tiles show the children of one compound, the root or a nested one
// entered by a double click; a nested one is framed by the encloser and its exit button.
//
// Every structural change ends in trayAdjusted(), every interactive selection change
// in selectionChanged(); the operations called by others emit nothing and push no undo
// entry unless they say so, their callers do. Renders get filtersForRendering(), whose
// filters the display clones: no worker ever reads the tray's own filters.

#include "filters/engine/imagemodcompound.h"
#include "undostack.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class TSPushButton;
class TSScroller;
class TrayNode;

class TrayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TrayWidget(QWidget* parent);
    ~TrayWidget() override;
    TrayWidget(const TrayWidget&) = delete;
    TrayWidget& operator=(const TrayWidget&) = delete;

    // Adds a full copy of the filter to target (the root, a nested compound or the tool
    // compound) and returns its index there after sorting, or -1 when it is not in
    // target. A filter with role tags first removes every unpinned filter carrying one
    // of them (pinned ones too with replacePinned), from the root tree and the tool
    // compound; when a pinned one stays, nothing is added and the result is that
    // filter's index in target (-1 when it lies elsewhere).
    int addFilter(ImageModCompound* target, const ImageMod* filter, bool replacePinned, bool remix);
    // Deletes the root's filters (keeping its pinned children when asked) and shows it.
    void clearFilters(bool keepPinned);
    void clearToolCompound();
    // Deletes the shown filters (not the pinned ones when asked); in an empty nested
    // compound, leaves and deletes it instead.
    void removeAllTiles(bool keepPinned);
    // Deletes the shown compound's children at the valid indices.
    void deleteFilters(GrowArray<int> indices);

    // The selected tiles' indices, ascending; central tiles do not count in bypass mode.
    GrowArray<int> selectedIndices() const;
    void setSelection(const GrowArray<int>& indices);
    void clearSelection();

    // Undo entries on fUndoStack; each marks the filter set modified.
    // The settings of the one selected filter (none when not exactly one is selected).
    void pushAdjustFilterUndo();
    // The whole filter set, the tool compound's filters included.
    void pushSequenceUndo();
    // Several commands as one entry; the stack owns them.
    void pushUndoGroup(GrowArray<UndoCommand*> commands);

    // A new list, not owning, in stage order: with withToolAndProfile the tool
    // compound's filters and colorProfileFilter() come first (before sorting), then the
    // root's children, the central ones left out when bypassAware and in bypass mode.
    // Nested compounds stay single entries.
    GrowArray<ImageMod*> filtersForRendering(bool bypassAware, bool withToolAndProfile);
    // The first colour-profile filter of the root tree, or fDefaultColorProfile when
    // there is none or it is disabled.
    ImageMod* colorProfileFilter();

    // The filter set's name for the title bar, with "*" once modified; "" when unnamed.
    GrowString displayName() const;
    void setFilterName(const GrowString& name);

    // The selected tiles' filters (stage 1 only) into a new nested tile named through a
    // dialog, at the first selected index; or the one selected nested tile dissolved in
    // its place. Neither pushes undo nor emits: their callers do. A refusal says why.
    void nestSelected();
    void unnestSelected();

    void sortByStage();
    // Leaves bypass mode when nothing central is shown; hides the overlay unless the
    // tray is in bypass mode with central filters.
    void updateBypassOverlay();
    // Makes one tile per child of the shown compound, reusing tiles, and lays the
    // strip out. Tiles that go are hidden and deleted later: the rebuild may run inside
    // one of their own signals.
    void rebuildNodes();
    void updateScroller();

    // The child indices from start down to target; empty when target is not below start.
    static GrowArray<int> pathToCompound(const ImageModCompound* start, const ImageModCompound* target);
    // Shows the compound the index path leads to from the root and rebuilds the tiles.
    // A path that no longer leads to a compound shows the root and gives false. The
    // path is emptied either way.
    bool showCompoundAtPath(GrowArray<int>& path);

    ImageModCompound fRootCompound; // "Compound Filter"; its children are the tray's filters
    ImageModCompound fToolCompound; // filters an on-image tool places; rendered, never shown
    ImageModCompound* fShownCompound; // the root or a compound nested in it
    ImageMod* fDefaultColorProfile = nullptr; // the loaded medium's profile; not owned
    GrowArray<TrayNode*> fTiles; // one per child of the shown compound, in order
    UndoStack* fUndoStack; // owned
    bool fBypass = false; // central filters left out of the display's render
    bool fModified = false;
    GrowString fFilterSetName;

    QLabel* fBackground;
    QWidget* fContent; // the strip: parent of the tiles, the overlay and the encloser
    QLabel* fBypassOverlay;
    QWidget* fEncloser; // the frame around a nested compound's tiles
    TSPushButton* fExitButton;
    TSScroller* fScroller;

    TrayNode* fDragTile = nullptr; // armed by a plain press
    float fDragOffset = 0; // at the press: the tile's x in the strip minus the cursor's x in the tray
    bool fDragging = false; // the armed tile has moved more than 8 pixels
    bool fPressedWasSelected = false;

    // The context menu and its entries, in menu order.
    QMenu* fContextMenu;
    QAction* fResetAction;
    QAction* fDisableAction;
    QAction* fEnableAction;
    QAction* fCopyAction;
    QAction* fPasteAction;
    QAction* fDeleteAction;
    QAction* fNestAction;
    QAction* fUnnestAction;
    QAction* fEditNestedAction;

signals:
    void trayAdjusted();
    void selectionChanged();

public slots:
    void nodeWantsClosing(TrayNode* tile);
    void nodeEnabledWillChange(TrayNode* tile);
    void nodeEnabledChanged(TrayNode* tile);
    void nodeWasPressed(TrayNode* tile);
    void nodeWasDoubleClicked(TrayNode* tile);
    // The context menu opens here (null: the free area).
    void nodeWasRightClicked(TrayNode* tile);
    void nodeWasReleased(TrayNode* tile);
    void scrollerScrolled(float value);
    void exitComboButtonPressed();
    void menuItemChosen(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectTile(TrayNode* tile, bool selected);
    // The shown compound's indices of the tiles marked selected, central ones in bypass
    // mode included, ascending.
    GrowArray<int> markedIndices() const;
    void resetMarked();
    void setMarkedEnabled(bool enabled);
    bool isShownTile(const TrayNode* tile) const;
    void raiseTilesLeftOverRight();
};

// The copies that "Copy" of any tray's menu made, shared by every tray; owned.
GrowArray<ImageMod*>& trayClipboard();
// Deletes them; the program does so before its application object goes.
void clearTrayClipboard();

// Records the whole filter set (root and tool compound) when made; undo puts the
// recorded set back and keeps the current one for redo.
class UndoCommandFilterSequence : public UndoCommand
{
public:
    explicit UndoCommandFilterSequence(TrayWidget* tray);
    ~UndoCommandFilterSequence() override;
    UndoCommandFilterSequence(const UndoCommandFilterSequence&) = delete;
    UndoCommandFilterSequence& operator=(const UndoCommandFilterSequence&) = delete;

    bool capture() override { return true; }
    bool undo() override;

    TrayWidget* fTray;
    GrowArray<ImageMod*> fRootSnapshot; // owned full copies, in stage order
    GrowArray<ImageMod*> fToolSnapshot; // owned full copies
};

// Records the settings of the filter at fIndex of the compound at fCompoundPath (the
// one selected tile when pushed); undo swaps them back. It no longer applies, and is
// dropped, when the path or the index no longer lead to a filter of that name with as
// many settings.
class UndoCommandAdjustFilter : public UndoCommand
{
public:
    UndoCommandAdjustFilter(TrayWidget* tray, int index, GrowArray<int> compoundPath);

    bool capture() override;
    bool undo() override;

    TrayWidget* fTray;
    int fIndex;
    GrowArray<int> fCompoundPath;
    GrowString fFilterName;
    GrowArray<ImageModVariable> fValues;
};
