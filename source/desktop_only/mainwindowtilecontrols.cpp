// The tile control panel: one control per setting of the one selected tile, in a row
// along the bottom of the display area, each with its name underneath, the settings'
// descriptions in boxes near the top, and the controls drawn over the image. Every edit
// goes through controlAdjusted: the value into the setting, the filter told, a preview
// render. All on the GUI thread; the displays clone the filters they render, so no
// worker ever reads a setting while it is written here.

#include "mainwindow.h"

#include "colorchooserwidget.h"
#include "dialogwindow.h"
#include "stylesheets.h"
#include "tonecurvewidget.h"
#include "traynode.h"
#include "traywidget.h"
#include "tsboundarychoosercontrol.h"
#include "tscolorchoicewidget.h"
#include "tscolorchoosercontrol.h"
#include "tsinputbox.h"
#include "tslistchooser.h"
#include "tsmediawidget.h"
#include "tspaintcontrol.h"
#include "tspixelchoosercontrol.h"
#include "tsslider.h"
#include "tsstringinputbox.h"
#include "tstooltipbox.h"
#include "tstoolwidget.h"
#include "tstraybutton.h"
#include "undostack.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/imagemodimageselector.h"
#include "filters/engine/imagemodvariable.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

// These are compared with a setting's controlStyle, so they must agree with the numbers the
// filters store there. A float with neither number style gets a slider, and a color without the
// on-image style gets a chooser in the row.
constexpr int kDisplayNumberWhole = 3;
constexpr int kDisplayNumberDecimal = 4;
constexpr int kDisplayColorOnImage = 7;
constexpr int kDisplaySwatches = 12;
constexpr int kDisplayEditText = 13;

const char* const kControlLabelStyle = "background-color:transparent;"
                                       "border-image: url(:/img/control_label_bg.png) 4 4 4 4;"
                                       "border-top: 4px transparent;"
                                       "border-bottom: 4px transparent;"
                                       "border-right: 4px transparent;"
                                       "border-left: 4px transparent;";

// Compared with a tag setting's whole text, so a tag that differs in one character gets no paint
// control.
const char* const kPaintedMaskTag = "ImageModImageSelector Image";

// The result points into the array itself and dies when buildTileControls clears it. After
// anything that may rebuild the panel, look the control up again, as controlAdjusted does after
// its dialog and after a tool's callback.
TileControlEntry* findEntry(GrowArray<TileControlEntry>& entries, const QWidget* control)
{
    for (TileControlEntry& entry : entries)
        if (entry.control == control)
            return &entry;
    return nullptr;
}

// Matches by pointer, not by content, so two equal filters stay distinct. The index also serves
// for tray.fTiles in enableTileOf, which relies on tiles and shown filters having the same order.
int indexInShownCompound(const TrayWidget& tray, const ImageMod* filter)
{
    const GrowArray<ImageMod*>& shown = tray.fShownCompound->subFilters;
    for (int i = 0; i < shown.count; ++i)
        if (shown[i] == filter)
            return i;
    return -1;
}

// Editing a disabled tile's control turns the tile back on.
void enableTileOf(TrayWidget& tray, ImageMod* filter)
{
    // A tool's control has no filter and gives -1 here, so nothing happens for it, nor for a
    // filter that has left the shown compound.
    const int index = filter ? indexInShownCompound(tray, filter) : -1;
    if (index < 0 || index >= tray.fTiles.count || filter->enabled)
        return;
    filter->enabled = true;
    tray.fTiles[index]->updateDisableButton();
}

// Some controls (buttons) change a setting without an undo entry: the document counts
// as edited all the same.
void noteEdit(TrayWidget& tray)
{
    tray.fModified = true;
    if (tray.fUndoStack)
        tray.fUndoStack->noteChange();
}

} // namespace

// Only a single selected tile gets controls. With none or several selected, or an index past the
// end of the shown filters, an empty list is built, which clears the panel.
void MainWindow::refreshTileControls()
{
    TrayWidget& tray = *currentDocument().fTray;
    const GrowArray<int> selected = tray.selectedIndices();
    const GrowArray<ImageMod*>& shown = tray.fShownCompound->subFilters;
    if (selected.count == 1 && selected[0] >= 0 && selected[0] < shown.count) {
        ImageMod* filter = shown[selected[0]];
        buildTileControls(filter->variables, filter, nullptr);
    } else {
        buildTileControls(GrowArray<ImageModVariable*>(), nullptr, nullptr);
    }
}

bool MainWindow::hasTileControls() const
{
    return fTileControls.count > 0;
}

// Retires the old controls, lets pending events run, then makes one control per shown setting and
// lays them out. Each row control goes into fTileControls with its setting and into a list for its
// kind, which layoutTileControls uses for sizing. For a tool the filter is null and the variables
// are the tool's own.
void MainWindow::buildTileControls(const GrowArray<ImageModVariable*>& variables, ImageMod* filter,
                                   TSToolWidget* tool)
{
    // This points into fTileControls, which is cleared below, so it has to go first. The slide is
    // reset with it: the new row starts in its home place and can't hide itself until the pointer
    // has been over it.
    fRightClickedControl = nullptr;
    fControlsSlideOffset = 0.0f;
    fControlsAutohideArmed = false;
    fNodeControlAnimationTimer->stop();
    // The old settings may be gone already (a preset replaced the tray's filters): their
    // controls are hidden before the events run, so none of them paints a deleted setting.
    const auto retire = [](QWidget* widget) {
        // Deletion is deferred because controlAdjusted can get here from a control's own signal,
        // and deleting that control at once would destroy it while its code is still running.
        widget->hide();
        widget->deleteLater();
    };
    for (QLabel* label : fControlLabels)
        retire(label);
    for (const TileControlEntry& entry : fTileControls)
        retire(entry.control);
    for (const TileControlEntry& entry : fOnImageControls)
        retire(entry.control);
    for (TSToolTipBox* box : fControlInfoBoxes)
        retire(box);
    // The pending events may change the selection (a quick click's release waits behind
    // its press) and build the panel anew: that build is the current one, and this one's
    // settings may no longer be selected or even exist.
    const unsigned build = ++fTileControlBuilds;
    QApplication::processEvents();
    // Say this build is number 5 and a nested one took 6. The arrays now describe the nested
    // panel, and going on would clear them without retiring its widgets.
    if (build != fTileControlBuilds)
        return;

    // These lists name the same widgets as fTileControls, so all of them are cleared together. A
    // stale entry would make layoutTileControls size a retired widget and count it in the shares.
    fControlLabels.clear();
    fTileControls.clear();
    fOnImageControls.clear();
    fControlInfoBoxes.clear();
    fButtonControls.clear();
    fListControls.clear();
    fInputBoxControls.clear();
    fColorControls.clear();
    fSwatchControls.clear();
    fCurveControls.clear();
    fTextControls.clear();
    fSliderControls.clear();

    DocumentTab& document = currentDocument();
    // The index counts the settings not shown as well, since it is the position in the filter's
    // full list that variableChanged is given later. With the second of three settings hidden, the
    // two controls carry 0 and 2.
    for (int index = 0; index < variables.count; ++index) {
        ImageModVariable* variable = variables[index];
        if (variable->shownInPanel) {
            QWidget* panel = nullptr;
            TSFullScreenControl* onImage = nullptr;
            const int style = variable->controlStyle;
            switch (variable->typeId()) {
            case kVariableFloat:
                if (style == kDisplayNumberWhole || style == kDisplayNumberDecimal) {
                    TSInputBox* box = makeInputBoxControl(this, *variable);
                    connect(box, &TSInputBox::editingStarted, this, &MainWindow::controlAboutToBeAdjusted);
                    connect(box, &TSInputBox::sliderChanged, this, &MainWindow::controlAdjusted);
                    fInputBoxControls.append(box);
                    panel = box;
                } else {
                    TSSlider* slider = makeSliderControl(this, *variable);
                    connect(slider, &TSSlider::editingStarted, this, &MainWindow::controlAboutToBeAdjusted);
                    connect(slider, &TSSlider::sliderChanged, this, &MainWindow::controlAdjusted);
                    fSliderControls.append(slider);
                    panel = slider;
                }
                break;
            case kVariableFile: {
                TSStringInputBox* box = makeTextControl(this, *variable);
                connect(box, &TSStringInputBox::editingStarted, this, &MainWindow::controlAboutToBeAdjusted);
                connect(box, &TSStringInputBox::stringChanged, this, &MainWindow::controlAdjusted);
                fTextControls.append(box);
                panel = box;
                break;
            }
            case kVariableCurve: {
                ToneCurveWidget* editor = makeCurveControl(this, *variable);
                connect(editor, &ToneCurveWidget::curveChanged, this, &MainWindow::controlAdjusted);
                connect(editor, &ToneCurveWidget::editingStarted, this, &MainWindow::controlAboutToBeAdjusted);
                connect(editor, &ToneCurveWidget::rightClicked, this, &MainWindow::controlRightClicked);
                fCurveControls.append(editor);
                panel = editor;
                break;
            }
            case kVariableColor:
                if (style == kDisplayColorOnImage) {
                    const GrowArray<ImageMod*> before = cloneFiltersUpTo(
                        filter, document.fTray->filtersForRendering(true, false), nullptr);
                    onImage = new TSColorChooserControl(variable, document.fDisplay, before, true);
                } else {
                    ColorChooserWidget* chooser = makeColorControl(this, *variable);
                    connect(chooser, &ColorChooserWidget::colorChanged, this, &MainWindow::controlAdjusted);
                    connect(chooser, &ColorChooserWidget::editingStarted, this,
                            &MainWindow::controlAboutToBeAdjusted);
                    fColorControls.append(chooser);
                    panel = chooser;
                }
                break;
            // A button has no editing-started signal connected, so nothing announces the change
            // before the press. controlAdjusted makes that call itself for the button that opens a
            // text dialog.
            case kVariableButton: {
                TSTrayButton* button = makeButtonControl(this, *variable);
                connect(button, &TSTrayButton::buttonPressed, this, &MainWindow::controlAdjusted);
                fButtonControls.append(button);
                panel = button;
                break;
            }
            case kVariableChoice: {
                TSListChooser* chooser = makeListControl(this, *variable);
                connect(chooser, &TSListChooser::itemAboutToChange, this, &MainWindow::controlAboutToBeAdjusted);
                connect(chooser, &TSListChooser::itemChanged, this, &MainWindow::controlAdjusted);
                connect(chooser, &TSListChooser::itemHovered, this, &MainWindow::controlHovered);
                // An open list reaches higher than its chooser, so the line above which the row
                // hides must be worked out again whenever the list opens or closes.
                connect(chooser, &TSListChooser::listToggled, this, &MainWindow::controlHeightChanged);
                fListControls.append(chooser);
                panel = chooser;
                break;
            }
            case kVariableMultiChoice:
                // A multiple choice in any other style gets no control at all.
                if (style == kDisplaySwatches) {
                    TSColorChoiceWidget* row = makeSwatchControl(this, *variable);
                    connect(row, &TSColorChoiceWidget::selectionChanged, this, &MainWindow::controlAdjusted);
                    fSwatchControls.append(row);
                    panel = row;
                }
                break;
            case kVariablePixel:
                onImage = new TSPixelChooserControl(variable, document.fDisplay);
                break;
            case kVariableTag:
                // The dynamic_cast is the type check for the static_cast below it; it also fails
                // on the null filter of a tool, so the tag is then not read.
                if (dynamic_cast<ImageModImageSelector*>(filter) && variable->tagData()->text == GrowString(kPaintedMaskTag))
                    onImage = new TSPaintControl(static_cast<ImageModImageSelector*>(filter), variable,
                                                 document.fDisplay, document.fTray);
                break;
            case kVariableBoundary:
                onImage = new TSBoundaryChooserControl(variable, document.fDisplay);
                break;
            default:
                break;
            }
            if (panel) {
                // Stays hidden until layoutTileControls has given it a size and place, so it
                // doesn't flash up at its default position.
                panel->hide();
                fTileControls.append(TileControlEntry{panel, filter, variable, index});
            }
            // Kept out of fTileControls because it covers the display: it gets no label, takes no
            // width in the row, and is placed by placeOnImageControls.
            if (onImage) {
                onImage->hide();
                connect(onImage, &TSFullScreenControl::aboutToAdjust, this, &MainWindow::controlAboutToBeAdjusted);
                connect(onImage, &TSFullScreenControl::didAdjust, this, &MainWindow::controlAdjusted);
                fOnImageControls.append(TileControlEntry{onImage, filter, variable, index});
            }
        }
        if (variable->helpText.length() > 0) {
            auto* box = new TSToolTipBox(this);
            box->showInfo(GrowString(""), variable->helpText, nullptr, nullptr);
            box->layoutContents();
            fControlInfoBoxes.append(box);
        }
    }

    // Labels are made in the order of fTileControls, one for each entry, because
    // layoutTileControls and tileControlsContain pair them by index.
    for (const TileControlEntry& entry : fTileControls) {
        auto* label = new QLabel(QString::fromUtf8(entry.variable->shownLabel().c_str()), this);
        label->setStyleSheet(kControlLabelStyle);
        // The style sheet's 4-pixel border becomes the label's contents margins when it is
        // polished, replacing any margins set before: the text overlaps the border by two
        // pixels on each side only when the margins are narrowed after the polish.
        label->ensurePolished();
        label->setContentsMargins(label->contentsMargins() - QMargins(2, 2, 2, 2));
        label->setAlignment(Qt::AlignHCenter);
        label->adjustSize();
        // A button's label is made but hidden; leaving it out would shift every later label onto
        // the wrong control.
        label->setVisible(!qobject_cast<TSTrayButton*>(entry.control));
        // A tool's row is measured from the bottom of the tray area and lies over it, so it must
        // be raised to be seen. A tile's row goes beneath the tray area.
        if (tool) {
            label->raise();
            entry.control->raise();
        } else {
            label->stackUnder(fTrayArea);
            entry.control->stackUnder(fTrayArea);
        }
        fControlLabels.append(label);
    }

    layoutTileControls(true);
    for (const TileControlEntry& entry : fTileControls)
        entry.control->show();
    update();
}

// A full layout sets sizes and positions. The slide animation passes false and only moves the
// controls, keeping the sizes from the last full layout.
void MainWindow::layoutTileControls(bool full)
{
    if (!fDisplayArea)
        return;
    const QRect area = fDisplayArea->geometry();
    const int W = area.width();
    const int X = area.x();
    const int B = fCurrentTool ? fTrayArea->geometry().bottom() - 30 : area.bottom() - 20;
    const int N = fTileControls.count;

    if (full) {
        // A is the width still free and R the number of controls still to be sized. With W 1276,
        // one button and one slider, A starts at 1276 - 84 = 1192; the button takes 80, and the
        // slider's share of 1112 is cut to 600.
        int A = W - (4 * N + 76);
        int R = fButtonControls.count + fListControls.count + fInputBoxControls.count + fColorControls.count
            + fSwatchControls.count + fCurveControls.count + fTextControls.count + fSliderControls.count;
        // Called after a control has its final width, so whatever it leaves unused goes to the
        // kinds sized after it. That is why the fixed-width kinds come first and the stretchable
        // ones last.
        const auto shareOut = [&](QWidget* control) {
            A -= control->width();
            --R;
        };
        // Returns 0 once no control is left, which also keeps the division from running with R at
        // 0.
        const auto share = [&] { return R > 0 ? A / R : 0; };
        for (TSTrayButton* button : fButtonControls) {
            button->resize(80, 48);
            shareOut(button);
        }
        for (TSListChooser* chooser : fListControls) {
            chooser->resize(chooser->width(), 48);
            shareOut(chooser);
        }
        for (TSInputBox* box : fInputBoxControls) {
            box->resize(box->width(), 48);
            box->setFieldWidth(box->width());
            shareOut(box);
        }
        for (ColorChooserWidget* chooser : fColorControls) {
            sizeColorControl(*chooser, share());
            shareOut(chooser);
        }
        for (TSColorChoiceWidget* row : fSwatchControls) {
            sizeSwatchControl(*row, share());
            shareOut(row);
        }
        for (ToneCurveWidget* editor : fCurveControls) {
            sizeCurveControl(*editor, share());
            shareOut(editor);
        }
        // Text fields and sliders share what is left equally.
        const int textWidth = std::min(share(), 600);
        for (TSStringInputBox* box : fTextControls) {
            box->resize(textWidth, 48);
            box->setFieldWidth(textWidth);
        }
        // shareOut isn't called for text fields, so A and R are unchanged and this is the same
        // width they got. With 900 pixels left, one text field and two sliders get 300 each.
        const int sliderWidth = std::min(share(), 600);
        for (TSSlider* slider : fSliderControls)
            slider->setControlSize(sliderWidth, 48);
    }

    // The row is centered in the display area. A button of 80 and a slider of 600 with one 4-pixel
    // gap make 684, so in a width of 1276 the row starts 296 pixels in.
    int total = 4 * (N - 1);
    for (const TileControlEntry& entry : fTileControls)
        total += entry.control->width();
    int x = static_cast<int>(X + (W - total) * 0.5);
    const int slide = static_cast<int>(fControlsSlideOffset);
    for (int i = 0; i < N; ++i) {
        QWidget* control = fTileControls[i].control;
        // Controls of different heights share the bottom line B and their labels hang below it.
        // The slide moves both down by the same amount.
        control->move(x, B - control->height() + slide);
        // Comes after the move, because the list has to follow its chooser.
        if (auto* chooser = qobject_cast<TSListChooser*>(control))
            chooser->positionList();
        QLabel* label = fControlLabels[i];
        label->adjustSize();
        label->move(static_cast<int>(x + 0.5 * control->width() - 0.5 * label->width()), B + slide);
        x += control->width() + 4;
    }

    placeOnImageControls();
    for (TSToolTipBox* box : fControlInfoBoxes) {
        box->raise();
        box->show();
        // Below the tab strip, whose view buttons it would cover.
        box->move(static_cast<int>((W - box->width()) * 0.5), std::max(40, fDisplayArea->y() + 6));
    }
    // Must stay last, since it reads the positions just set.
    controlHeightChanged(nullptr);
}

void MainWindow::placeOnImageControls()
{
    TSMediaWidget* display = currentDocument().fDisplay;
    for (const TileControlEntry& entry : fOnImageControls) {
        entry.control->setGeometry(0, 0, display->width(), display->height());
        entry.control->show();
    }
}

// Works out the two pointer heights that slideTileControls compares with. If the area's bottom is
// 800 and a 48-pixel control stands at 732, the row hides above 682 and returns below 798. An open
// list 200 pixels high lifts the first line to 482.
void MainWindow::controlHeightChanged(QWidget*)
{
    const int D = fDisplayArea->geometry().bottom();
    fControlsHideLine = D - 50;
    fControlsShowLine = D - 2;
    for (const TileControlEntry& entry : fTileControls) {
        // Takes the slide back out, so the lines stay put while the row is moving; otherwise the
        // animation's end point would shift with every tick.
        int top = static_cast<int>(entry.control->y() - fControlsSlideOffset);
        if (auto* chooser = qobject_cast<TSListChooser*>(entry.control))
            if (chooser->list->isVisible())
                top -= chooser->list->height();
        fControlsHideLine = std::min(fControlsHideLine, top - 50);
    }
    fControlsHideLine = std::min(fControlsHideLine, fControlsShowLine);
}

void MainWindow::syncTileControls()
{
    for (const TileControlEntry& entry : fOnImageControls)
        static_cast<TSFullScreenControl*>(entry.control)->refresh();
    for (const TileControlEntry& entry : fTileControls) {
        const ImageModVariable& variable = *entry.variable;
        if (auto* slider = qobject_cast<TSSlider*>(entry.control))
            syncSliderControl(*slider, variable);
        else if (auto* box = qobject_cast<TSInputBox*>(entry.control))
            syncInputBoxControl(*box, variable);
        else if (auto* chooser = qobject_cast<TSListChooser*>(entry.control))
            syncListControl(*chooser, variable);
        else if (auto* editor = qobject_cast<ToneCurveWidget*>(entry.control))
            syncCurveControl(*editor, variable);
    }
    int box = 0;
    for (const TileControlEntry& entry : fTileControls) {
        if (box >= fControlInfoBoxes.count)
            break;
        if (entry.variable->helpText.length() == 0)
            continue;
        fControlInfoBoxes[box]->showInfo(GrowString(""), entry.variable->helpText, nullptr, nullptr);
        fControlInfoBoxes[box]->layoutContents();
        ++box;
    }
}

// Carries an edit from a control to the picture: turns the tile on, writes the value into the
// setting, tells the tool or filter, asks for a render and then brings the panel up to date.
// Dialogs and tools can rebuild the panel on the way, which is why the entry is looked up more
// than once.
void MainWindow::controlAdjusted(QWidget* control)
{
    fRightClickedControl = nullptr;
    DocumentTab& document = currentDocument();
    TrayWidget& tray = *document.fTray;

    // On-image controls were given their setting when they were built, so no value is copied for
    // them here; the filter is told and the rest of the panel refreshed.
    if (const TileControlEntry* onImage = findEntry(fOnImageControls, control)) {
        if (onImage->filter)
            onImage->filter->variableChanged(onImage->index);
        noteEdit(tray);
        updateDisplayFilters(true);
        syncTileControls();
        return;
    }

    TileControlEntry* entry = findEntry(fTileControls, control);
    if (!entry || !entry->variable)
        return;
    fRightClickedControl = entry;
    enableTileOf(tray, entry->filter);

    ImageModVariable& variable = *entry->variable;
    if (auto* slider = qobject_cast<TSSlider*>(control)) {
        writeSliderControl(*slider, variable);
    } else if (auto* box = qobject_cast<TSInputBox*>(control)) {
        writeInputBoxControl(*box, variable);
    } else if (auto* text = qobject_cast<TSStringInputBox*>(control)) {
        writeTextControl(*text, variable);
    } else if (auto* editor = qobject_cast<ToneCurveWidget*>(control)) {
        writeCurveControl(*editor, variable);
    } else if (auto* chooser = qobject_cast<ColorChooserWidget*>(control)) {
        writeColorControl(*chooser, variable);
    } else if (auto* list = qobject_cast<TSListChooser*>(control)) {
        writeListControl(*list, variable);
    } else if (auto* row = qobject_cast<TSColorChoiceWidget*>(control)) {
        writeSwatchControl(*row, variable);
    } else if (qobject_cast<TSTrayButton*>(control) && variable.controlStyle == kDisplayEditText) {
        // Has to come before the dialog, which is handed the stored text itself to edit;
        // afterwards the old text may be gone.
        controlAboutToBeAdjusted(control);
        if (ImageModVariableDataButton* button = variable.buttonData()) {
            DialogWindowTextField dialog("Edit Text", "Enter Text Here:", this, &button->storedText, "OK", "Cancel");
            centerOnPrimaryScreen(&dialog);
            dialog.exec();
        }
        syncTileControls();
        // The dialog ran the event loop: the panel may have been rebuilt meanwhile.
        entry = findEntry(fTileControls, control);
        if (!entry)
            return;
        fRightClickedControl = entry;
    }

    if (fCurrentTool) {
        fCurrentTool->variableChanged(entry->variable);
        // A tool may close itself here ("Done"), which empties the panel.
        entry = findEntry(fTileControls, control);
        if (!entry)
            return;
    }
    // A tool's controls have no filter, so adjusting them doesn't mark the document as edited
    // here.
    if (entry->filter) {
        // The filter is told before updateDisplayFilters, so that the copy taken for rendering
        // already reflects the new value.
        entry->filter->variableChanged(entry->index);
        noteEdit(tray);
    }
    updateDisplayFilters(true);

    // A change can make other settings appear or vanish. Then the panel is built anew, which
    // retires the control that sent the signal; otherwise the existing controls just take on the
    // current values.
    if (fCurrentTool && fCurrentTool->updateControlVisibility())
        buildTileControls(fCurrentTool->variables, nullptr, fCurrentTool);
    else if (entry->filter && entry->filter->takeLayoutChanged())
        refreshTileControls();
    else
        syncTileControls();
}

// Puts the hovered item into the setting as if it had been chosen, so the image previews it. Tool
// settings have no filter and are left alone, as is a filter that is no longer among those shown.
void MainWindow::controlHovered(QWidget* control)
{
    TileControlEntry* entry = findEntry(fTileControls, control);
    if (!entry || !entry->variable || !entry->filter)
        return;
    TrayWidget& tray = *currentDocument().fTray;
    if (indexInShownCompound(tray, entry->filter) < 0)
        return;
    enableTileOf(tray, entry->filter);
    if (ImageModVariableDataChoice* choice = entry->variable->choiceData()) {
        if (auto* chooser = qobject_cast<TSListChooser*>(control))
            choice->selectedIndex = chooser->hoveredIndex;
        choice->secondIndex = -1;
    }
    entry->filter->variableChanged(entry->index);
    noteEdit(tray);
    updateDisplayFilters(false);
    syncTileControls();
}

void MainWindow::controlRightClicked(QWidget* control)
{
    // The entry is remembered for curveMenuTriggered, which runs later: popup returns at once and
    // the choice arrives through the menu's signal.
    fRightClickedControl = findEntry(fTileControls, control);
    if (!fRightClickedControl || !fRightClickedControl->variable->curve())
        return;
    fPasteCurveAction->setEnabled(fCopiedCurve != nullptr);
    // Opens the menu 10 pixels up and left of the pointer, so the pointer is already inside it.
    fCurveMenu->popup(QCursor::pos() - QPoint(10, 10));
}

void MainWindow::buildCurveMenu()
{
    fCurveMenu = new QMenu(this);
    fCurveMenu->setStyleSheet(floatingMenuStyleSheet().c_str());
    fCopyCurveAction = fCurveMenu->addAction("Copy Curve");
    fPasteCurveAction = fCurveMenu->addAction("Paste Curve");
    connect(fCurveMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);
}

// The result says whether the action belongs to this menu, not whether anything was done: with no
// remembered control or no curve it still returns true.
bool MainWindow::curveMenuTriggered(QAction* action)
{
    if (action != fCopyCurveAction && action != fPasteCurveAction)
        return false;
    if (!fRightClickedControl)
        return true;
    const Curve* curve = fRightClickedControl->variable->curve();
    if (!curve)
        return true;
    if (action == fCopyCurveAction) {
        // The copied curve is a separate object owned by the window. It outlives the control and
        // setting it came from, so it can be pasted into another tile.
        delete fCopiedCurve;
        fCopiedCurve = new Curve(*curve);
    } else if (fCopiedCurve) {
        QWidget* control = fRightClickedControl->control;
        // The paste goes through the widget, and controlAdjusted then writes it to the setting as
        // it would a drag. The cast relies on buildTileControls making a ToneCurveWidget for a
        // curve setting.
        static_cast<ToneCurveWidget*>(control)->setCurve(*fCopiedCurve);
        controlAdjusted(control);
    }
    return true;
}
