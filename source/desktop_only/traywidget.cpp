/*
 * Keeps the tree of filters and the row of tiles that shows one compound of it, the root or a
 * group nested inside. After rebuildNodes, tile i stands for filter i of the shown compound;
 * selection, menu commands and undo all index by that, so a change to the shown list must be
 * followed by a rebuild. A typical edit takes an undo snapshot, changes the filters, sorts them by
 * stage, rebuilds the tiles and emits trayAdjusted. Tiles borrow their filters, while snapshots
 * and the clipboard hold copies of their own.
 */
#include "traywidget.h"

#include "filters/engine/filterstackrender.h"
#include "dialogwindow.h"
#include "stylesheets.h"
#include "traynode.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "utilities/sampleconvert.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kStripHeight = 77; // the encloser's height
constexpr int kTileY = 3;
// Horizontal distance in pixels that the pointer must exceed before a press becomes a drag;
// exactly 8 is still a click.
constexpr int kDragThreshold = 8;

ImageModCompound* asCompound(ImageMod* filter)
{
    return filter && filter->kind() == kKindCompound ? dynamic_cast<ImageModCompound*>(filter) : nullptr;
}

bool hasCentralFilter(const ImageModCompound& compound)
{
    // Looks at direct children alone; the contents of a nested group do not count.
    for (const ImageMod* f : compound.subFilters)
        if (f->stage() == kStageAdjustments)
            return true;
    return false;
}

// A copy that carries the settings and has its resources, as the snapshots keep them.
ImageMod* snapshotCopy(const ImageMod& filter)
{
    ImageMod* copy = filter.clone();
    // The clone by itself is not enough: resetMarked uses a bare clone() as the reset filter. The
    // caller owns the result.
    copy->copySettingsFrom(filter);
    copy->reloadResources();
    return copy;
}

GrowArray<ImageMod*> snapshotCopies(const GrowArray<ImageMod*>& filters)
{
    GrowArray<ImageMod*> copies;
    for (const ImageMod* f : filters)
        copies.append(snapshotCopy(*f));
    return copies;
}

void deleteAll(GrowArray<ImageMod*>& filters)
{
    for (ImageMod* f : filters)
        delete f;
    filters.clear();
}

} // namespace

// ---- Construction -------------------------------------------------------------------

TrayWidget::TrayWidget(QWidget* parent)
    : QWidget(parent)
    , fRootCompound("Compound Filter")
    , fToolCompound("Compound Filter")
    , fShownCompound(&fRootCompound)
    , fUndoStack(new UndoStack())
    , fFilterSetName("")
{
    setStyleSheet("background:transparent;"
                  "background-image:none;");

    fBackground = new QLabel(this);
    fBackground->setStyleSheet("background:transparent;"
                               "background-image:none;"
                               "border-image: url(:/img/node_tray_bg.png) 16 16 16 16;"
                               "border-top: 8px transparent;"
                               "border-bottom: 8px transparent;"
                               "border-right: 8px transparent;"
                               "border-left: 8px transparent;");
    fBackground->lower();

    // The tiles, the bypass overlay and the encloser are children of this widget, so moving it
    // scrolls them together while the background stays in place.
    fContent = new QWidget(this);
    fContent->move(0, 4);
    fContent->setFixedSize(size());
    if (parent)
        fContent->setPalette(parent->palette());

    fBypassOverlay = new QLabel(fContent);
    fBypassOverlay->hide();
    fBypassOverlay->setStyleSheet("background:transparent;"
                                  "background-image:none;"
                                  "border-image: url(:/img/tray_prev_overlay.png) 24 24 24 24;"
                                  "border-top: 12px transparent;"
                                  "border-bottom: 12px transparent;"
                                  "border-right: 12px transparent;"
                                  "border-left: 12px transparent;"
                                  "background:none;");

    fEncloser = new QWidget(fContent);
    fEncloser->move(20, 20);
    fEncloser->resize(200, kStripHeight);
    fEncloser->hide();
    fEncloser->setStyleSheet("background:transparent;"
                             "background-image:none;"
                             "border-image: url(:/img/traynode_encloser_cin.png) 40 100 40 40;"
                             "border-top: 20px transparent;"
                             "border-bottom: 20px transparent;"
                             "border-right: 50px transparent;"
                             "border-left: 20px transparent;");

    fExitButton = new TSPushButton(fEncloser);
    fExitButton->setFixedSize(36, 74);
    fExitButton->setFlat(true);
    fExitButton->setFocusPolicy(Qt::NoFocus);
    fExitButton->raise();
    fExitButton->setStyleSheet("QPushButton {"
                               "background:none;"
                               "border-image: url(:/img/traynode_encloser_button.png);"
                               "border: 0px;"
                               "}"
                               "QPushButton:hover {"
                               "border-image: url(:/img/traynode_encloser_button_high.png);"
                               "}"
                               "QPushButton:pressed {"
                               "border-image: url(:/img/traynode_encloser_button.png);"
                               "}");
    connect(fExitButton, &QPushButton::clicked, this, &TrayWidget::exitComboButtonPressed);

    fScroller = new TSScroller(this);
    fScroller->horizontal = true;
    // A placeholder range; updateScroller sets the real one from the widths of the tray and the
    // strip.
    fScroller->setRange(100, 50);
    fScroller->show();
    connect(fScroller, &TSScroller::scrolled, this, &TrayWidget::scrollerScrolled);

    fContextMenu = new QMenu(parent);
    fContextMenu->setStyleSheet(floatingMenuStyleSheet().c_str());
    // Ties each action member to its menu text. menuItemChosen compares the triggered action with
    // these pointers, so a text can change without touching the dispatch.
    for (auto [action, text] : {std::pair {&fResetAction, "Reset"}, {&fDisableAction, "Disable"},
             {&fEnableAction, "Enable"}, {&fCopyAction, "Copy"}, {&fPasteAction, "Paste"},
             {&fDeleteAction, "Delete"}, {&fNestAction, "Nest"}, {&fUnnestAction, "Un-nest"},
             {&fEditNestedAction, "Edit Nested"}})
        *action = fContextMenu->addAction(text);
    connect(fContextMenu, &QMenu::triggered, this, &TrayWidget::menuItemChosen);
}

TrayWidget::~TrayWidget()
{
    clearFilters(false);
    clearToolCompound();
    for (TrayNode* tile : fTiles)
        delete tile;
    fTiles.clear();
    delete fUndoStack;
    fUndoStack = nullptr;
}

// ---- The filter set -----------------------------------------------------------------

int TrayWidget::addFilter(ImageModCompound* target, const ImageMod* filter, bool replacePinned, bool remix)
{
    // Tags mark a role that one filter fills across both compounds. Unpinned holders of the role
    // are deleted to make room, pinned ones as well when replacePinned is set. The filter passed
    // in must therefore not be such a holder itself, or it would be gone before it is copied.
    if (filter->tags.count > 0) {
        bool deleted = false;
        for (ImageModCompound* compound : { &fRootCompound, &fToolCompound }) {
            ImageMod* found = compound->findByTags(filter->tags);
            while (found && (!found->pinned || replacePinned)) {
                compound->removeSubFilter(found);
                delete found;
                deleted = true;
                found = compound->findByTags(filter->tags);
            }
        }
        // What is still found here is a pinned holder that may not be replaced, so nothing is
        // added. The result is its index in the target, which is negative when it lives in the
        // other compound; callers must check for that.
        ImageMod* kept = fRootCompound.findByTags(filter->tags);
        if (!kept)
            kept = fToolCompound.findByTags(filter->tags);
        if (kept) {
            if (deleted) {
                sortByStage();
                rebuildNodes();
            }
            return target->subFilters.indexOf(kept);
        }
    }
    ImageMod* copy = target->addCopyOf(*filter);
    if (remix)
        copy->remix();
    // Sorting and rebuilding act on the shown compound, whatever the target is. The index is
    // looked up afterwards because the sort may have moved the copy.
    sortByStage();
    rebuildNodes();
    return target->subFilters.indexOf(copy);
}

void TrayWidget::clearFilters(bool keepPinned)
{
    GrowArray<ImageMod*> kept;
    if (keepPinned) {
        // Walking backwards keeps the remaining indices valid during removal, and prepending
        // restores the order: from A pinned, B, C pinned, the kept list becomes C, then A, C. Pins
        // inside a nested group are not looked at, so they go with an unpinned group.
        for (int i = fRootCompound.subFilters.count - 1; i >= 0; --i) {
            ImageMod* f = fRootCompound.subFilters[i];
            if (f->pinned) {
                kept.prepend(f);
                fRootCompound.subFilters.removeAt(i);
            }
        }
    }
    fRootCompound.deleteSubFilters();
    for (ImageMod* f : kept)
        fRootCompound.subFilters.append(f);
    // The group on show may just have been deleted, so the root is shown before sortByStage and
    // rebuildNodes follow this pointer.
    fShownCompound = &fRootCompound;
    sortByStage();
    rebuildNodes();
    updateBypassOverlay();
}

void TrayWidget::clearToolCompound()
{
    // The tool compound has no tiles, so no rebuild is needed.
    fToolCompound.deleteSubFilters();
}

void TrayWidget::removeAllTiles(bool keepPinned)
{
    // Clearing a nested group that is already empty removes the group itself and shows its parent.
    // The position within the parent is read first, because showCompoundAtPath empties the path.
    GrowArray<int> path = pathToCompound(&fRootCompound, fShownCompound);
    if (path.count > 0 && fShownCompound->subFilters.count == 0) {
        const int last = path.last();
        path.removeAt(path.count - 1);
        if (showCompoundAtPath(path))
            fShownCompound->removeAt(last);
        rebuildNodes();
    } else {
        // Removing a filter changes the array that the inner loop walks, so the search starts
        // afresh after each removal. It ends when nothing is left, or nothing but pinned filters
        // if these are kept.
        for (;;) {
            ImageMod* victim = nullptr;
            for (ImageMod* f : fShownCompound->subFilters)
                if (!keepPinned || !f->pinned) {
                    victim = f;
                    break;
                }
            if (!victim)
                break;
            fShownCompound->removeSubFilter(victim);
            delete victim;
        }
        rebuildNodes();
    }
    updateBypassOverlay();
}

void TrayWidget::deleteFilters(GrowArray<int> indices)
{
    std::sort(indices.begin(), indices.end());
    bool deleted = false;
    // Goes from the highest index down so that a removal does not shift those still to come; the
    // indices must be distinct for this to hold. removeAt stands before the || because the short
    // circuit would otherwise skip it after the first success.
    for (int i = indices.count - 1; i >= 0; --i)
        deleted = fShownCompound->removeAt(indices[i]) || deleted;
    if (deleted) {
        rebuildNodes();
        updateBypassOverlay();
    }
}

void TrayWidget::sortByStage()
{
    // Takes the filters out and appends the same pointers in sorted order, so rebuildNodes can
    // still match them to their tiles. The tiles themselves stay as they are until the caller
    // rebuilds.
    const GrowArray<ImageMod*> sorted = sortFiltersByStage(fShownCompound->subFilters);
    for (const ImageMod* f : sorted)
        fShownCompound->removeSubFilter(f);
    for (ImageMod* f : sorted)
        fShownCompound->subFilters.append(f);
}

GrowArray<ImageMod*> TrayWidget::filtersForRendering(bool bypassAware, bool withToolAndProfile)
{
    // The list borrows the filters, so the caller must not delete them. Adjustments are left out
    // when the caller asks for bypass and it is switched on; this concerns the root's own
    // children, not the tool filters.
    GrowArray<ImageMod*> list;
    if (withToolAndProfile) {
        list.appendAll(fToolCompound.subFilters);
        if (ImageMod* profile = colorProfileFilter())
            list.append(profile);
    }
    const bool leaveOutCentral = bypassAware && fBypass;
    for (ImageMod* f : fRootCompound.subFilters)
        if (!leaveOutCentral || f->stage() != kStageAdjustments)
            list.append(f);
    return sortFiltersByStage(list);
}

ImageMod* TrayWidget::colorProfileFilter()
{
    ImageMod* profile = findFilterByTag(fRootCompound.subFilters, kTagColorProfile);
    // A missing or disabled profile gives way to the default one, which may be null, as
    // filtersForRendering allows for.
    if (!profile || !profile->enabled)
        return fDefaultColorProfile;
    return profile;
}

GrowString TrayWidget::displayName() const
{
    if (fFilterSetName.length() == 0)
        return GrowString("");
    return fModified ? fFilterSetName + "*" : fFilterSetName;
}

void TrayWidget::setFilterName(const GrowString& name)
{
    // Set the name after the filters are in place: rebuildNodes clears it whenever the root is
    // empty, as it is in the middle of a load that starts with clearFilters.
    fFilterSetName = name;
    fModified = false;
}

void TrayWidget::updateBypassOverlay()
{
    // Bypass needs an adjustment in the shown compound; when the last one goes, the flag is
    // dropped with it. This method can hide the overlay but does not show it.
    const bool central = hasCentralFilter(*fShownCompound);
    if (fBypass && central)
        return;
    if (!central)
        fBypass = false;
    fBypassOverlay->hide();
}

// ---- Nested compounds ---------------------------------------------------------------

GrowArray<int> TrayWidget::pathToCompound(const ImageModCompound* start, const ImageModCompound* target)
{
    GrowArray<int> path;
    // An empty path stands both for the start itself and for a target that was not found, so
    // callers that care compare with the root first. With a root of A, G and G holding B, H, the
    // path to H is 1, 1.
    if (!start || !target || start == target)
        return path;
    for (int i = 0; i < start->subFilters.count; ++i)
        if (start->subFilters[i] == target) {
            path.append(i);
            return path;
        }
    for (int j = 0; j < start->subFilters.count; ++j) {
        const ImageModCompound* child = asCompound(start->subFilters[j]);
        if (!child)
            continue;
        // Empty means not found here, since the loop above has already ruled out that the child is
        // the target.
        GrowArray<int> below = pathToCompound(child, target);
        if (below.count > 0) {
            path.append(j);
            path.appendAll(below);
            return path;
        }
    }
    return path;
}

bool TrayWidget::showCompoundAtPath(GrowArray<int>& path)
{
    // Follows positions rather than pointers, checking each one, so an outdated path is harmless.
    // An empty path shows the root and counts as success.
    ImageModCompound* reached = &fRootCompound;
    for (int index : path) {
        ImageModCompound* next
            = index >= 0 && index < reached->subFilters.count ? asCompound(reached->subFilters[index]) : nullptr;
        if (!next) {
            reached = nullptr;
            break;
        }
        reached = next;
    }
    // This empties the caller's own array. Whoever needs an index from it, or the whole path
    // again, must copy that first.
    path.clear();
    // A path that leads nowhere shows the root, so the tiles still match what is shown.
    fShownCompound = reached ? reached : &fRootCompound;
    rebuildNodes();
    return reached != nullptr;
}

void TrayWidget::nodeWasDoubleClicked(TrayNode* tile)
{
    if (!isShownTile(tile))
        return;
    ImageModCompound* compound = asCompound(tile->fFilter);
    if (!compound)
        return;
    // Must run while the old tiles are still listed, because it also clears the selected flags of
    // their filters; after the rebuild those tiles are gone.
    clearSelection();
    fShownCompound = compound;
    rebuildNodes();
    emit trayAdjusted();
}

void TrayWidget::exitComboButtonPressed()
{
    if (fShownCompound == &fRootCompound)
        return;
    GrowArray<int> path = pathToCompound(&fRootCompound, fShownCompound);
    if (path.count == 0)
        return;
    const int last = path.last();
    // Read before the parent is shown, since that changes fShownCompound. An empty group is
    // deleted on leaving; any other is selected in its parent, so the user sees where they came
    // from.
    const bool empty = fShownCompound->subFilters.count == 0;
    path.removeAt(path.count - 1);
    showCompoundAtPath(path);
    if (!empty) {
        setSelection(GrowArray<int> { last });
    } else {
        fShownCompound->removeAt(last);
        rebuildNodes();
        updateBypassOverlay();
    }
    emit trayAdjusted();
}

// ---- Selection ----------------------------------------------------------------------

void TrayWidget::selectTile(TrayNode* tile, bool selected)
{
    // The filter's flag is written even when the tile already agrees, as the two can differ. The
    // style sheet is rebuilt on a real change alone.
    tile->fFilter->selected = selected;
    if (tile->fSelected == selected)
        return;
    tile->fSelected = selected;
    tile->updateStyle();
}

bool TrayWidget::isShownTile(const TrayNode* tile) const
{
    // Compares addresses without reading the tile, so it can reject a tile that was dropped from
    // the row and is waiting for deletion.
    for (const TrayNode* t : fTiles)
        if (t == tile)
            return true;
    return false;
}

GrowArray<int> TrayWidget::selectedIndices() const
{
    // Leaves out adjustments while they are bypassed, unlike markedIndices, which returns them
    // too.
    GrowArray<int> indices;
    for (int i = 0; i < fTiles.count; ++i) {
        const TrayNode* tile = fTiles[i];
        if (tile->fSelected && !(fBypass && tile->fFilter->stage() == kStageAdjustments))
            indices.append(i);
    }
    return indices;
}

void TrayWidget::setSelection(const GrowArray<int>& indices)
{
    // Replaces the whole selection. Indices without a tile are ignored, and no selectionChanged is
    // sent, so that is up to the caller.
    for (int i = 0; i < fTiles.count; ++i)
        selectTile(fTiles[i], indices.indexOf(i) >= 0);
}

void TrayWidget::clearSelection()
{
    for (TrayNode* tile : fTiles)
        selectTile(tile, false);
}

// ---- Undo ---------------------------------------------------------------------------

void TrayWidget::pushAdjustFilterUndo()
{
    if (!fUndoStack)
        return;
    fModified = true;
    // With no tile or several selected the index is -1, which capture() turns down. The group is
    // recorded as a path because a sequence undo replaces the filter objects, and a pointer would
    // not survive it.
    const GrowArray<int> selected = selectedIndices();
    fUndoStack->push(new UndoCommandAdjustFilter(
        this, selected.count == 1 ? selected[0] : -1, pathToCompound(&fRootCompound, fShownCompound)));
}

void TrayWidget::pushSequenceUndo()
{
    if (!fUndoStack)
        return;
    // Call this before the change: the command copies the filters in its constructor, and that
    // copy is what undo brings back.
    fModified = true;
    fUndoStack->push(new UndoCommandFilterSequence(this));
}

void TrayWidget::pushUndoGroup(GrowArray<UndoCommand*> commands)
{
    // The commands belong to this method from the call on, so without a stack they are deleted
    // here.
    if (!fUndoStack) {
        for (UndoCommand* command : commands)
            delete command;
        return;
    }
    fModified = true;
    fUndoStack->pushGroup(std::move(commands));
}

UndoCommandFilterSequence::UndoCommandFilterSequence(TrayWidget* tray)
    : fTray(tray)
    , fRootSnapshot(snapshotCopies(sortFiltersByStage(tray->fRootCompound.subFilters)))
    , fToolSnapshot(snapshotCopies(tray->fToolCompound.subFilters))
{ }

UndoCommandFilterSequence::~UndoCommandFilterSequence()
{
    deleteAll(fRootSnapshot);
    deleteAll(fToolSnapshot);
}

bool UndoCommandFilterSequence::undo()
{
    TrayWidget& tray = *fTray;
    // Both current sets are kept before anything is re-added: re-adding a filter with
    // a role tag may take its namesake out of the tool compound.
    GrowArray<ImageMod*> rootNow = snapshotCopies(sortFiltersByStage(tray.fRootCompound.subFilters));
    GrowArray<ImageMod*> toolNow = snapshotCopies(tray.fToolCompound.subFilters);
    const auto restore = [&tray](ImageModCompound& target, GrowArray<ImageMod*>& stored) {
        for (ImageMod* copy : stored) {
            const int index = tray.addFilter(&target, copy, false, false);
            // The index is negative when addFilter kept a pinned filter of the same role in the
            // other compound; that copy is then skipped.
            if (index >= 0) {
                target.subFilters[index]->copySettingsFrom(*copy);
                target.subFilters[index]->loadResources();
            }
        }
        deleteAll(stored);
    };
    // Also makes the root the shown compound, on which addFilter sorts and rebuilds. The filters
    // that follow are new objects, so pointers to the old ones are dead from here on.
    tray.clearFilters(false);
    restore(tray.fRootCompound, fRootSnapshot);
    // The state just left takes the snapshot's place, so a second undo() brings it back and the
    // same command serves as redo. The old copies were deleted by restore, so overwriting the
    // array loses nothing.
    fRootSnapshot = rootNow;
    tray.clearToolCompound();
    restore(tray.fToolCompound, fToolSnapshot);
    fToolSnapshot = toolNow;
    return true;
}

UndoCommandAdjustFilter::UndoCommandAdjustFilter(TrayWidget* tray, int index, GrowArray<int> compoundPath)
    : fTray(tray)
    , fIndex(index)
    , fCompoundPath(std::move(compoundPath))
    , fFilterName("")
{ }

bool UndoCommandAdjustFilter::capture()
{
    // Reads whichever compound is shown at the time of the call, so it has to run while that is
    // still the one the path was taken from. The values are copied; the filter itself is not held.
    const ImageModCompound* shown = fTray->fShownCompound;
    if (fIndex < 0 || fIndex >= shown->subFilters.count)
        return false;
    const ImageMod* filter = shown->subFilters[fIndex];
    fValues.clear();
    for (const ImageModVariable* v : filter->variables)
        fValues.append(*v);
    fFilterName = filter->name;
    return true;
}

bool UndoCommandAdjustFilter::undo()
{
    // A copy, because showCompoundAtPath empties its argument and the command needs its path again
    // for redo.
    GrowArray<int> path = fCompoundPath;
    // A path that no longer leads to a compound leaves the root shown: never a filter
    // of the same name somewhere else.
    if (!fTray->showCompoundAtPath(path))
        return false;
    ImageModCompound* shown = fTray->fShownCompound;
    if (fIndex < 0 || fIndex >= shown->subFilters.count)
        return false;
    ImageMod* filter = shown->subFilters[fIndex];
    // Another filter may have moved to this position since. Its variable count and name must match
    // before values are put into it.
    if (filter->variables.count != fValues.count || !(filter->name == fFilterName))
        return false;
    // Swapping leaves the replaced values in the command, ready for the next call. All values are
    // in place before the first variableChanged below, so a reaction to one variable sees the
    // others restored too.
    for (int i = 0; i < fValues.count; ++i)
        std::swap(filter->variables[i]->value, fValues[i].value);
    if (filter->tags.indexOf(kTagCrop) < 0)
        fTray->setSelection(GrowArray<int> { fIndex });
    for (int i = 0; i < filter->variables.count; ++i)
        if (filter->variables[i]->typeId() != kVariableButton)
            filter->variableChanged(i);
    return true;
}

// ---- Tile signals -------------------------------------------------------------------

void TrayWidget::nodeWantsClosing(TrayNode* tile)
{
    if (!isShownTile(tile))
        return;
    // Has to come before the removal, or the snapshot would lack the tile that undo should bring
    // back.
    pushSequenceUndo();
    ImageMod* filter = tile->fFilter;
    // From the delete until the rebuild the tile points at a dead filter. rebuildNodes just
    // compares that address and does not read through it for a tile that goes.
    if (fShownCompound->removeSubFilter(filter))
        delete filter;
    rebuildNodes();
    updateBypassOverlay();
    emit trayAdjusted();
}

void TrayWidget::nodeEnabledWillChange(TrayNode*)
{
    pushSequenceUndo();
}

void TrayWidget::nodeEnabledChanged(TrayNode*)
{
    emit trayAdjusted();
}

void TrayWidget::nodeWasRightClicked(TrayNode* tile)
{
    // A right click on an unselected tile selects it alone, while one on a selected tile keeps the
    // group, so the menu acts on all of it. A null tile means empty space and leaves the selection
    // alone.
    if (tile && isShownTile(tile) && !tile->fSelected) {
        clearSelection();
        selectTile(tile, true);
        emit selectionChanged();
    }
    const GrowArray<int> selected = selectedIndices();
    bool anyEnabled = false;
    bool anyDisabled = false;
    bool anyCompound = false;
    // A mixed selection offers both commands: with one tile on and one off, Disable and Enable are
    // both available.
    for (int index : selected) {
        const ImageMod* filter = fShownCompound->subFilters[index];
        anyEnabled = anyEnabled || filter->enabled;
        anyDisabled = anyDisabled || !filter->enabled;
        anyCompound = anyCompound || filter->kind() == kKindCompound;
    }
    fDisableAction->setEnabled(anyEnabled);
    fEnableAction->setEnabled(anyDisabled);
    fCopyAction->setEnabled(selected.count > 0);
    fPasteAction->setEnabled(trayClipboard().count > 0);
    fDeleteAction->setEnabled(selected.count > 0);
    fNestAction->setEnabled(selected.count > 0);
    fUnnestAction->setEnabled(anyCompound);
    fEditNestedAction->setEnabled(selected.count == 1
                                  && fShownCompound->subFilters[selected[0]]->kind() == kKindCompound);
    // popup() returns at once, so the commands read the selection again when an item is chosen.
    fContextMenu->popup(QCursor::pos() - QPoint(10, 10));
}

// ---- Tray commands ------------------------------------------------------------------

namespace {

void showRefusal(QWidget* parent, const char* title, const char* text)
{
    DialogWindow dialog(title, text, "OK", "", parent, QString(), nullptr);
    dialog.form.dialogText->setTextFormat(Qt::PlainText);
    dialog.adjustSize();
    centerOnPrimaryScreen(&dialog);
    dialog.exec();
}

} // namespace

GrowArray<ImageMod*>& trayClipboard()
{
    // One clipboard shared by all trays of the process. It owns its copies, and clearTrayClipboard
    // is what deletes them.
    static GrowArray<ImageMod*> clipboard;
    return clipboard;
}

void clearTrayClipboard()
{
    deleteAll(trayClipboard());
}

GrowArray<int> TrayWidget::markedIndices() const
{
    GrowArray<int> indices;
    for (int i = 0; i < fTiles.count && i < fShownCompound->subFilters.count; ++i)
        if (fTiles[i]->fSelected)
            indices.append(i);
    return indices;
}

void TrayWidget::nestSelected()
{
    GrowArray<int> selected;
    GrowArray<ImageMod*> collected;
    // A single filter outside the adjustment stage refuses the whole nesting, rather than leaving
    // that filter out.
    bool nestable = true;
    for (int index : selectedIndices())
        if (index < fShownCompound->subFilters.count) {
            selected.append(index);
            collected.append(fShownCompound->subFilters[index]);
            nestable = nestable && collected.last()->stage() == kStageAdjustments;
        }
    if (collected.count == 0 || !nestable) {
        showRefusal(parentWidget(), "Can't Nest Tiles",
                    "Could not nest selected tiles. One or more tiles must be selected, and sizing, borders, "
                    "watermarks, and other non-central tiles cannot be nested.");
        return;
    }
    GrowString name = "Nested Tile";
    DialogWindow dialog("Name Nested Tile", "Enter a name for the new nested tile", "Create", "Cancel",
                        parentWidget(), "Name", &name);
    dialog.form.inputField->setMaxLength(26);
    dialog.adjustSize();
    centerOnPrimaryScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    clearSelection();
    if (name.length() == 0)
        name = "Nested Tile";
    ImageModCompound* nested = new ImageModCompound(name.c_str());
    for (const ImageMod* filter : collected)
        nested->addCopyOf(*filter);
    for (ImageMod* filter : collected)
        if (fShownCompound->removeSubFilter(filter))
            delete filter;
    // The selected indices ascend, so nothing before the first was removed and it is still a valid
    // place. With B and D selected in A, B, C, D, the remaining A, C become A, group, C.
    fShownCompound->insertSubFilter(nested, selected[0]);
    sortByStage();
    rebuildNodes();
    updateBypassOverlay();
    setSelection(GrowArray<int> {fShownCompound->subFilters.indexOf(nested)});
}

void TrayWidget::unnestSelected()
{
    const GrowArray<int> selected = selectedIndices();
    ImageModCompound* nested = selected.count == 1 && selected[0] < fShownCompound->subFilters.count
                                   ? asCompound(fShownCompound->subFilters[selected[0]])
                                   : nullptr;
    if (!nested) {
        showRefusal(parentWidget(), "Can't Unnest Tile", "You must select one nested tile to unnest.");
        return;
    }
    const int index = selected[0];
    // Takes the pointer out of the array without deleting the compound, whose children are moved
    // into the parent rather than copied.
    fShownCompound->subFilters.removeAt(index);
    GrowArray<int> placed;
    for (int k = 0; k < nested->subFilters.count; ++k) {
        // The children take the group's place in their order: a group at index 1 holding two
        // filters gives positions 1 and 2. The cap turns a position past the end into an append.
        const int at = std::min(index + k, fShownCompound->subFilters.count);
        fShownCompound->insertSubFilter(nested->subFilters[k], at);
        placed.append(at);
    }
    // The children now belong to the parent, so the group must forget them before it is deleted.
    nested->subFilters.clear();
    clearSelection();
    sortByStage();
    rebuildNodes();
    updateBypassOverlay();
    delete nested;
    setSelection(placed);
}

void TrayWidget::resetMarked()
{
    // The tile being dragged may be among those replaced below, so the drag ends first.
    fDragTile = nullptr;
    fDragging = false;
    for (int index : markedIndices()) {
        // Taken inside the loop, so each reset tile becomes an undo step of its own.
        pushSequenceUndo();
        ImageMod* old = fShownCompound->subFilters[index];
        ImageMod* fresh = old->clone();
        fShownCompound->subFilters[index] = fresh;
        delete old;
        fresh->selected = true;
        sortByStage();
        rebuildNodes();
        // The rebuild gave the fresh filter a new tile and cleared its selected flag, so the
        // selection is put back here, at the position it has after sorting.
        const int at = fShownCompound->subFilters.indexOf(fresh);
        if (at >= 0 && at < fTiles.count)
            selectTile(fTiles[at], true);
    }
}

void TrayWidget::setMarkedEnabled(bool enabled)
{
    // A snapshot of the whole set, which holds the enabled flags, so undo restores them.
    pushSequenceUndo();
    for (int index : markedIndices()) {
        // The filters stay the same objects, so their tiles need no rebuild, just a new look for
        // the button and the title.
        fShownCompound->subFilters[index]->enabled = enabled;
        fTiles[index]->updateDisableButton();
    }
}

void TrayWidget::menuItemChosen(QAction* action)
{
    if (action == fResetAction) {
        resetMarked();
    } else if (action == fDisableAction || action == fEnableAction) {
        setMarkedEnabled(action == fEnableAction);
    } else if (action == fCopyAction) {
        clearTrayClipboard();
        for (int index : markedIndices()) {
            trayClipboard().append(snapshotCopy(*fShownCompound->subFilters[index]));
        }
    } else if (action == fPasteAction) {
        pushSequenceUndo();
        // The clipboard keeps its copies, so a paste can be repeated. A pasted filter with a role
        // replaces an unpinned holder of it but gives way to a pinned one.
        for (const ImageMod* copy : trayClipboard())
            addFilter(fShownCompound, copy, false, false);
    } else if (action == fDeleteAction) {
        pushSequenceUndo();
        const GrowArray<int> marked = markedIndices();
        for (int i = marked.count - 1; i >= 0; --i) {
            fShownCompound->removeAt(marked[i]);
            rebuildNodes();
            updateBypassOverlay();
        }
    } else if (action == fNestAction) {
        pushSequenceUndo();
        nestSelected();
    } else if (action == fUnnestAction) {
        pushSequenceUndo();
        unnestSelected();
    } else if (action == fEditNestedAction) {
        const GrowArray<int> selected = selectedIndices();
        if (selected.count > 0 && selected[0] < fTiles.count)
            nodeWasDoubleClicked(fTiles[selected[0]]);
    }
    emit trayAdjusted();
}

// ---- Layout -------------------------------------------------------------------------

void TrayWidget::rebuildNodes()
{
    // The shown compound must stay reachable; a deleted group falls back to the root.
    if (fShownCompound != &fRootCompound && pathToCompound(&fRootCompound, fShownCompound).count == 0)
        fShownCompound = &fRootCompound;

    // Tiles are matched to filters by address and reused, which keeps their selection. Those left
    // in this list at the end have lost their filter.
    GrowArray<TrayNode*> old = fTiles;
    fTiles.clear();
    const bool nested = fShownCompound != &fRootCompound;
    int x = nested ? 24 : 18;
    const GrowArray<ImageMod*>& children = fShownCompound->subFilters;
    for (int i = 0; i < children.count; ++i) {
        ImageMod* filter = children[i];
        TrayNode* tile = nullptr;
        for (int k = 0; k < old.count; ++k)
            if (old[k]->fFilter == filter) {
                tile = old[k];
                old.removeAt(k);
                break;
            }
        if (tile) {
            tile->refresh();
        } else {
            tile = new TrayNode(filter, fContent);
            // A new tile starts unselected; its filter (a copy, perhaps of a selected
            // one) follows.
            filter->selected = false;
            connect(tile, &TrayNode::nodeCloseRequested, this, &TrayWidget::nodeWantsClosing);
            connect(tile, &TrayNode::nodeEnabledChanged, this, &TrayWidget::nodeEnabledChanged);
            connect(tile, &TrayNode::nodeEnabledWillChange, this, &TrayWidget::nodeEnabledWillChange);
            connect(tile, &TrayNode::nodePressed, this, &TrayWidget::nodeWasPressed);
            connect(tile, &TrayNode::nodeDoubleClicked, this, &TrayWidget::nodeWasDoubleClicked);
            connect(tile, &TrayNode::nodeReleased, this, &TrayWidget::nodeWasReleased);
            connect(tile, &TrayNode::nodeRightClicked, this, &TrayWidget::nodeWasRightClicked);
        }
        fTiles.append(tile);
        tile->show();
        if (i > 0) {
            const ImageMod* previous = children[i - 1];
            // Neighbours overlap by 2 pixels, or by 9 after a selector, whose tile is 7 wider. The
            // next tile after a plain one at 18 stands at 18 + 92 - 2 = 108, and after a selector
            // at 18 + 99 - 9 = 108. A change of stage adds a gap of 10.
            x -= previous->kind() == kKindSelector ? 9 : 2;
            if (filter->stage() != previous->stage())
                x += 10;
        }
        tile->move(x, kTileY);
        tile->raise();
        x += tile->width();
    }
    // The larger right margin inside a group leaves room for the exit button. The width must be
    // final before updateScroller compares it with the tray's.
    fContent->setFixedSize(std::max(100, x + (nested ? 56 : 20)), kStripHeight);
    updateScroller();

    // Finds the span from the first adjustment tile to the last, which the overlay and the
    // encloser cover. Without such a tile both edges stay 0 and the overlay has no width.
    int left = 0;
    int right = 0;
    bool found = false;
    for (const TrayNode* tile : fTiles) {
        if (tile->fFilter->stage() != kStageAdjustments)
            continue;
        if (!found)
            left = tile->x();
        found = true;
        right = tile->x() + tile->width();
    }
    fBypassOverlay->move(left, kTileY);
    fBypassOverlay->resize(right - left, fContent->height() - 12);
    raiseTilesLeftOverRight();

    if (nested) {
        if (fTiles.count > 0) {
            fEncloser->move(left - 6, -3);
            // The extra 42 hold the 6 pixels on the left and the 36 wide exit button. One plain
            // tile at 24 ends at 116; the encloser starts at 18 and is 134 wide, so the button
            // begins at 18 + 98 = 116, right beside the tile.
            fEncloser->resize(right - left + 42, fEncloser->height());
        } else {
            fEncloser->move(0, -3);
            fEncloser->resize(fContent->width(), fEncloser->height());
        }
        fEncloser->lower();
        fEncloser->show();
        fExitButton->move(fEncloser->width() - fExitButton->width(), 0);
    } else {
        fEncloser->hide();
    }

    // The rebuild may run inside a signal of a tile that goes (its close button, the
    // double click that entered a compound): such a tile is only hidden now.
    for (TrayNode* tile : old) {
        // Without this, the next mouse move would reach for a tile that is about to be deleted.
        if (tile == fDragTile) {
            fDragTile = nullptr;
            fDragging = false;
        }
        tile->hide();
        tile->deleteLater();
    }

    if (fRootCompound.subFilters.count == 0) {
        fFilterSetName = "";
        fModified = false;
    }
}

void TrayWidget::raiseTilesLeftOverRight()
{
    // Raising from right to left leaves the leftmost tile on top where neighbours overlap. A
    // visible overlay goes above them all.
    for (int i = fTiles.count - 1; i >= 0; --i)
        fTiles[i]->raise();
    if (!fBypassOverlay->isHidden())
        fBypassOverlay->raise();
}

void TrayWidget::updateScroller()
{
    const int trayWidth = width();
    const int stripWidth = fContent->width();
    if (stripWidth < trayWidth)
        fContent->move((trayWidth - stripWidth) / 2, fContent->y());
    fScroller->setFixedSize(std::max(0, trayWidth - 8), 12);
    fScroller->move(4, fContent->y() + fContent->height() - 4);
    if (trayWidth >= stripWidth) {
        fScroller->hide();
        return;
    }
    // The scroller's value is the number of pixels hidden on the left. A tray of 400 over a strip
    // of 500 gives a maximum of 100 and a page of 80.
    const float maximum = float(stripWidth - trayWidth);
    const float page = float(trayWidth) / float(stripWidth) * maximum;
    fScroller->setRange(maximum, page);
    fScroller->show();
    // After a resize or a removal the strip may stand too far left: at -150 with a maximum of 100
    // the value becomes 100. Emitting scrolled then moves the strip to -100 through
    // scrollerScrolled.
    fScroller->value = clampFloat(float(-fContent->x()), 0.0f, maximum);
    fScroller->updateHandle();
    emit fScroller->scrolled(fScroller->value);
    fScroller->raise();
}

void TrayWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fBackground->move(0, 0);
    fBackground->resize(size());
    updateScroller();
}

void TrayWidget::scrollerScrolled(float value)
{
    // A strip that fits is centred by updateScroller, and a late scroll signal must not shift it.
    if (width() < fContent->width())
        fContent->move(saturateToInt(-value), fContent->y());
}

// ---- Mouse --------------------------------------------------------------------------

void TrayWidget::nodeWasPressed(TrayNode* tile)
{
    if (!isShownTile(tile))
        return;
    // Remembered so that the release can tell a click on a selected tile, which deselects it, from
    // the click that has just selected it.
    fPressedWasSelected = tile->fSelected;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        selectTile(tile, !tile->fSelected);
        fDragTile = nullptr;
        emit selectionChanged();
    } else if (!(modifiers & Qt::ShiftModifier)) {
        clearSelection();
        selectTile(tile, true);
        fDragTile = tile;
        // Distance from the pointer to the tile's left edge. The tile's x is counted in the strip
        // and the pointer in the tray, so the scroll position is part of it and cancels out when
        // the offset is added back in mouseMoveEvent.
        fDragOffset = float(tile->x() - mapFromGlobal(tile->fPressPosition).x());
        emit selectionChanged();
    } else if (!tile->fSelected) {
        selectTile(tile, true);
        int first = -1;
        int last = -1;
        // Shift fills the range between the outermost selected tiles: with tile 1 selected, a
        // click on tile 4 selects 1 to 4.
        for (int i = 0; i < fTiles.count; ++i)
            if (fTiles[i]->fSelected) {
                if (first < 0)
                    first = i;
                last = i;
            }
        for (int i = first; i <= last; ++i)
            selectTile(fTiles[i], true);
        fDragTile = nullptr;
        emit selectionChanged();
    } else {
        fDragTile = nullptr;
    }
}

void TrayWidget::mouseMoveEvent(QMouseEvent* event)
{
    TrayNode* tile = fDragTile;
    if (!tile)
        return;
    const int eventX = event->x();
    // Compares the pointer with the place where it would hold the tile at rest. For a tile at 108
    // pressed at 150 the offset is -42, so 158 is still a click and 159 starts the drag. Once
    // begun, a drag goes on within the threshold as well.
    if (std::abs(float(eventX) - (float(tile->x()) - fDragOffset)) > float(kDragThreshold))
        fDragging = true;
    else if (!fDragging)
        return;
    const int stage = tile->fFilter->stage();
    // Keeps the tile among those of its own stage: it can go as far as the middle of a tile of a
    // lower stage, and stops half a width before one of a higher stage. If the limits cross, the
    // lower one wins.
    int lo = 0;
    int hi = fContent->width() - tile->width();
    for (const TrayNode* other : fTiles) {
        const int otherStage = other->fFilter->stage();
        if (otherStage < stage && other->x() > lo)
            lo = other->x() + other->width() / 2;
        if (otherStage > stage && other->x() < hi)
            hi = other->x() - other->width() / 2;
    }
    int wanted = saturateToInt(float(eventX) + fDragOffset);
    wanted = wanted < lo ? lo : std::min(wanted, hi);
    tile->raise();
    tile->move(wanted, tile->y());
}

void TrayWidget::nodeWasReleased(TrayNode* tile)
{
    if (!isShownTile(tile)) {
        fDragTile = nullptr;
        fDragging = false;
        return;
    }
    if (fDragging) {
        // The tiles have moved by now but the filters have not, so the snapshot still holds the
        // old order.
        pushSequenceUndo();
        fDragging = false;
        GrowArray<TrayNode*> sorted;
        for (TrayNode* t : fTiles) {
            int at = 0;
            // Inserts by x, so the drop position decides the new order. Tiles at 18, 108 and 198
            // with the first dragged to 150 give second, first, third.
            while (at < sorted.count && sorted[at]->x() < t->x())
                ++at;
            sorted.insertAt(at, t);
        }
        for (const TrayNode* t : sorted)
            fShownCompound->removeSubFilter(t->fFilter);
        for (const TrayNode* t : sorted)
            fShownCompound->subFilters.append(t->fFilter);
        sortByStage();
        rebuildNodes();
        emit trayAdjusted();
        // Stops the check below from taking the end of a drag for a click and deselecting the
        // tile.
        fPressedWasSelected = false;
    }
    if (tile->fSelected && fPressedWasSelected) {
        selectTile(tile, false);
        emit selectionChanged();
        fPressedWasSelected = false;
    }
    // Dragging raised the tile above its neighbours, so the usual stacking is restored even when
    // no rebuild took place.
    raiseTilesLeftOverRight();
    fEncloser->lower();
    fDragTile = nullptr;
}

void TrayWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        nodeWasRightClicked(nullptr);
        return;
    }
    // Asked before clearing, so that selectionChanged is sent for a real change. Tiles accept
    // their own presses, so this handler sees clicks beside them.
    const bool hadSelection = selectedIndices().count > 0;
    clearSelection();
    // A click on empty space also ends the bypass. trayAdjusted follows because
    // filtersForRendering now returns the adjustments again.
    if (fBypass) {
        fBypass = false;
        updateBypassOverlay();
        fBypassOverlay->hide();
        emit trayAdjusted();
    }
    if (hadSelection)
        emit selectionChanged();
}
