/*
 * Runs a tabbed, scrolling column of headers, filter rows and buttons. A tab is an ordered list of
 * items, and the items of all tabs share the parent content; headerToggled is the layout pass that
 * stacks the current tab's items and hides the rest. A section is just a header and the list rows
 * after it. tabs, tabButtons and scrollPositions run parallel, as do starredRows and
 * starredCopies. The plain add functions do not lay out, so setCurrentTab follows them, while
 * preset and star changes lay out themselves. Scrolling passes through the scroller's scrolled
 * signal.
 */
#include "tstoolpanel.h"

#include "stylesheets.h"
#include "tspanelitembigbutton.h"
#include "tspanelitemheader.h"
#include "tspanelitemlistbutton.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "tstabbutton.h"

#include "filters/engine/imagemod.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>

#include <algorithm>

namespace {

TSPanelItemListButton* asListButton(TSPanelItem* item)
{
    // The cast rests on itemKind alone, so an item that reports this kind must really be of this
    // class. Null gives null.
    return item && item->itemKind() == kPanelItemListButton ? static_cast<TSPanelItemListButton*>(item) : nullptr;
}

TSPanelItemHeader* asHeader(TSPanelItem* item)
{
    return item && item->itemKind() == kPanelItemHeader ? static_cast<TSPanelItemHeader*>(item) : nullptr;
}

TSString rowTitle(const TSPanelItemListButton* row)
{
    // A linked filter's title wins over the row's own, which serves rows without a filter.
    const ImageMod* filter = row->linkedImageMod();
    return TSString(filter ? filter->title().c_str() : row->title.c_str());
}

// Title order ignoring ASCII case.
int compareTitles(const TSString& a, const TSString& b)
{
    return a.toLower().compare(b.toLower());
}

} // namespace

TSToolPanel::TSToolPanel(QWidget* parent) : QWidget(parent)
{
    contextMenu = new QMenu(this);
    deleteAction = contextMenu->addAction("Delete");
    updateAction = contextMenu->addAction("Update to Current");
    contextMenu->setStyleSheet(floatingMenuStyleSheet().c_str());
    connect(contextMenu, &QMenu::triggered, this, &TSToolPanel::menuTriggered);

    setMouseTracking(true);

    frame = new QLabel(this);
    if (parent)
        frame->setPalette(parent->palette());
    frame->raise();
    frame->setStyleSheet("background:transparent;"
                         "background-image:none;"
                         "border-image: url(:/img/toolpanelbg.png) 16 16 16 16;"
                         "border-top: 8px transparent;"
                         "border-bottom: 8px transparent;"
                         "border-right: 8px transparent;"
                         "border-left: 8px transparent;");
    setStyleSheet("background:none;");

    // As a child of the frame the column is clipped to it, and scrolling just moves it up inside.
    content = new QWidget(frame);
    content->setStyleSheet("border-image: none;"
                           "border: 0 0 0 0;"
                           "background:none;;");

    scroller = new TSScroller(frame);
    connect(scroller, &TSScroller::scrolled, this, &TSToolPanel::scrollerScrolled);

    sectionMenu = new QMenu(this);
    sectionMenu->setStyleSheet(floatingMenuStyleSheet().c_str());

    menuButton = new TSPushButton(this);
    menuButton->setPixmaps(new QPixmap(":/img/mini_icon_menu_dim.png"), nullptr, true, false);
    menuButton->setFixedSize(18, 18);
    connect(menuButton, &QPushButton::released, this,
        [this] { sectionMenu->popup(mapToGlobal(menuButton->geometry().center())); });
}

TSToolPanel::~TSToolPanel()
{
    // Cleared items no longer have a parent to delete them.
    deletePendingItems();
}

void TSToolPanel::setPanelHidden(bool hidden)
{
    setHidden(hidden);
}

TabRecord* TSToolPanel::findTab(int id)
{
    const int i = tabIndex(id);
    // The pointer leads into tabs, so it must not be kept across an addTab.
    return i >= 0 ? &tabs[i] : nullptr;
}

const TabRecord* TSToolPanel::findTab(int id) const
{
    const int i = tabIndex(id);
    return i >= 0 ? &tabs[i] : nullptr;
}

int TSToolPanel::tabIndex(int id) const
{
    for (int i = 0; i < tabs.count; ++i)
        if (tabs[i].id == id)
            return i;
    return -1;
}

// Finds the first header of that name; -1 when there is none.
int TSToolPanel::headerIndex(const TabRecord& tab, const GrowString& name) const
{
    for (int i = 0; i < tab.items.count; ++i)
        if (TSPanelItemHeader* header = asHeader(tab.items[i]); header && header->name == name)
            return i;
    return -1;
}

void TSToolPanel::addTab(int id, const char* title)
{
    TSTabButton* button = new TSTabButton(id, this, title, 1);
    connect(button, &QPushButton::clicked, this, &TSToolPanel::tabButtonClicked);
    tabButtons.append(button);
    TabRecord record;
    record.title = title;
    record.id = id;
    tabs.append(record);
    // The same index must reach a tab's record, button and scroll position, so all three grow here
    // together.
    scrollPositions.append(0.0f);
}

void TSToolPanel::setCurrentTab(int id)
{
    currentTab = id;
    // With an id that no tab has, the layout pass returns early and the column stays as it was.
    headerToggled(nullptr);
}

void TSToolPanel::connectFilterRow(TSPanelItemListButton* row)
{
    // New rows stay hidden until the next layout pass gives them a place.
    row->hide();
    connect(row, &TSPanelItemListButton::plusHoverChanged, this, &TSToolPanel::plusHoverChanged);
    connect(row, &QAbstractButton::pressed, this, &TSToolPanel::modButtonClickedSlot);
    connect(row, &TSPanelItemListButton::buttonRightClicked, this, &TSToolPanel::buttonRightClicked);
}

TSPanelItemListButton* TSToolPanel::addImageModButton(
    bool ownsFilter, int tabId, ImageMod* filter, bool showButtons, bool hasMenu)
{
    TabRecord* tab = findTab(tabId);
    // Without the tab no row is made and the filter is left untouched.
    if (!tab)
        return nullptr;
    TSPanelItemListButton* row = new TSPanelItemListButton(ownsFilter, filter, showButtons, hasMenu, content);
    connectFilterRow(row);
    tab->items.append(row);
    return row;
}

TSPanelItemBigButton* TSToolPanel::addCommandButton(
    int tabId, int commandId, GrowString text, bool showPlus, bool compact)
{
    TabRecord* tab = findTab(tabId);
    if (!tab)
        return nullptr;
    TSPanelItemBigButton* button = new TSPanelItemBigButton(commandId, text, showPlus, content, compact ? 43 : 0);
    button->hide();
    connect(button, &TSPanelItem::panelItemEntered, this, &TSToolPanel::panelItemEntered);
    connect(button, &QAbstractButton::pressed, this, &TSToolPanel::comIDButtonClickedSlot);
    tab->items.append(button);
    return button;
}

TSPanelItemHeader* TSToolPanel::addHeader(int tabId, GrowString name, GrowString iconPath)
{
    TabRecord* tab = findTab(tabId);
    if (!tab)
        return nullptr;
    TSPanelItemHeader* header = new TSPanelItemHeader(name, content, iconPath);
    header->hide();
    connect(header, &TSPanelItemHeader::headerToggled, this, &TSToolPanel::headerToggled);
    connect(header, &TSPanelItem::panelItemEntered, this, &TSToolPanel::panelItemEntered);
    tab->items.append(header);
    return header;
}

TSPanelItemListButton* TSToolPanel::addFileButton(TSString path)
{
    TabRecord* tab = findTab(kFileBrowserTab);
    if (!tab)
        return nullptr;
    TSPanelItemListButton* row = new TSPanelItemListButton(false, nullptr, false, false, content);
    row->filePath = path;
    row->hide();
    // The path is captured by value, so a press reports the path given here even if the row's
    // filePath is changed later; hovering reads filePath itself.
    connect(row, &QAbstractButton::pressed, this, [this, path] {
        endHover();
        emit fileButtonClicked(path);
    });
    connect(row, &TSPanelItem::panelItemEntered, this, &TSToolPanel::panelItemEntered);
    tab->items.append(row);
    return row;
}

TSPanelItemBigButton* TSToolPanel::addFileBigButton(
    std::function<void(bool)> callback, GrowString text, bool showPlus, bool compact)
{
    TabRecord* tab = findTab(kFileBrowserTab);
    if (!tab)
        return nullptr;
    TSPanelItemBigButton* button = new TSPanelItemBigButton(callback, text, showPlus, content, compact ? 43 : 0);
    button->hide();
    connect(button, &TSPanelItem::panelItemEntered, this, &TSToolPanel::panelItemEntered);
    connect(button, &QAbstractButton::pressed, this, [button] {
        // The callback is looked up at the press, and calling an empty std::function would throw.
        if (button->callback)
            button->callback(button->pressAppends());
    });
    tab->items.append(button);
    return button;
}

// Empties a tab but only queues its items for deletion, so a button's callback may clear the tab
// that holds the button without destroying the object that is still emitting. The column is not
// laid out again here.
void TSToolPanel::clearTab(int tabId)
{
    TabRecord* tab = findTab(tabId);
    if (!tab)
        return;
    const GrowArray<TSPanelItem*> items = tab->items;
    // The tab is emptied before the loop because unstarring edits the tab lists. When the presets
    // tab is cleared, an original's unstarring must not find and delete a starred copy that the
    // local list still holds.
    tab->items.clear();
    for (TSPanelItem* item : items) {
        if (TSPanelItemListButton* row = asListButton(item))
            unstarBeforeRemoval(row);
        item->hide();
        item->setParent(nullptr);
        pendingDeletion.append(item);
    }
}

void TSToolPanel::deletePendingItems()
{
    // The queue is emptied before the deletions, so that it does not hold deleted items while they
    // run.
    const GrowArray<TSPanelItem*> items = pendingDeletion;
    pendingDeletion.clear();
    for (TSPanelItem* item : items)
        delete item;
}

// Undoes the starring of a row that is about to go. An original takes its starred copy with it; a
// copy only releases its original, since the caller removes the copy itself.
void TSToolPanel::unstarBeforeRemoval(TSPanelItemListButton* button)
{
    if (!button->linked) {
        if (starredRows.indexOf(button) >= 0)
            removeStarred(button);
        return;
    }
    const int i = starredCopies.indexOf(button);
    if (i < 0)
        return;
    starredRows[i]->starred = false;
    starredRows.removeAt(i);
    starredCopies.removeAt(i);
}

void TSToolPanel::takeOutOfTabs(TSPanelItem* item)
{
    for (TabRecord& tab : tabs)
        if (const int i = tab.items.indexOf(item); i >= 0)
            tab.items.removeAt(i);
    // An item left in this queue would be deleted a second time later.
    if (const int i = pendingDeletion.indexOf(item); i >= 0)
        pendingDeletion.removeAt(i);
}

void TSToolPanel::discardItem(TSPanelItem* item)
{
    // Stars are undone while the row is still alive and listed, because this can run a whole
    // layout pass over the tabs.
    if (TSPanelItemListButton* row = asListButton(item))
        unstarBeforeRemoval(row);
    takeOutOfTabs(item);
    item->setParent(nullptr);
    delete item;
}

// Deletes the item at once, unlike clearTab, and closes the gap in the column. A widget that is no
// panel item is ignored.
void TSToolPanel::removeItem(QWidget* item)
{
    TSPanelItem* panelItem = qobject_cast<TSPanelItem*>(item);
    if (!panelItem)
        return;
    discardItem(panelItem);
    headerToggled(nullptr);
    update();
}

void TSToolPanel::addPreset(GrowString headerName, ImageMod* filter, bool sorted)
{
    // Checked before the row is made, so the filter is left alone when there is no presets tab.
    if (!findTab(kPresetsTab))
        return;
    TSPanelItemListButton* row = new TSPanelItemListButton(true, filter, true, true, content);
    connectFilterRow(row);
    // The new row is in no tab yet, so the search below cannot match it against itself.
    const TSString title = rowTitle(row);

    // A row of the same title in the section gives way; removing it may move the
    // section (its starred copy goes too), so the section is looked up again.
    int header = -1;
    int end = 0;
    for (bool again = true; again;) {
        again = false;
        TabRecord& tab = *findTab(kPresetsTab);
        header = headerIndex(tab, headerName);
        if (header < 0)
            break;
        // Without a match, end stops just past the section's last row: a header at 4 followed by
        // three rows gives 8.
        for (end = header + 1; end < tab.items.count && asListButton(tab.items[end]); ++end) {
            if (rowTitle(asListButton(tab.items[end])).equalsIgnoreCase(title)) {
                discardItem(tab.items[end]);
                again = true;
                break;
            }
        }
    }

    TabRecord& tab = *findTab(kPresetsTab);
    if (header < 0) {
        // Without that header the row goes to the end of the tab and so falls under the last
        // section there.
        tab.items.append(row);
    } else {
        // A sorted row goes before the first title that is not smaller. With Blur, Noise and Zoom
        // at 5, 6 and 7, Glow goes in at 6, and a title after Zoom goes in at 8, as an unsorted
        // one would.
        int at = end;
        if (sorted)
            for (int i = header + 1; i < end; ++i)
                if (compareTitles(rowTitle(asListButton(tab.items[i])), title) >= 0) {
                    at = i;
                    break;
                }
        tab.items.insertAt(at, row);
    }
    headerToggled(nullptr);
    update();
}

// Removes the rows but keeps the header, which the layout pass then hides as an empty section. The
// header is looked up anew each time, because discarding a starred row also removes its copy and
// shifts the indices.
void TSToolPanel::removePresetSection(GrowString headerName)
{
    for (;;) {
        TabRecord* tab = findTab(kPresetsTab);
        const int header = tab ? headerIndex(*tab, headerName) : -1;
        if (header < 0 || header + 1 >= tab->items.count || !asListButton(tab->items[header + 1]))
            break;
        discardItem(tab->items[header + 1]);
    }
    headerToggled(nullptr);
    update();
}

GrowArray<ImageMod*> TSToolPanel::presetImageMods() const
{
    GrowArray<ImageMod*> filters;
    if (const TabRecord* tab = findTab(kPresetsTab))
        for (TSPanelItem* item : tab->items)
            if (TSPanelItemListButton* row = asListButton(item); row && row->linkedImageMod())
                filters.append(row->linkedImageMod());
    return filters;
}

GrowArray<PresetSection> TSToolPanel::presetSections() const
{
    GrowArray<PresetSection> sections;
    const TabRecord* tab = findTab(kPresetsTab);
    if (!tab)
        return sections;
    for (TSPanelItem* item : tab->items) {
        if (TSPanelItemHeader* header = asHeader(item)) {
            PresetSection section;
            section.name = header->name;
            section.expanded = !header->collapsed;
            // Rows that follow are added to this entry. A header without rows still gives a
            // section, while rows before the first header are left out.
            sections.append(section);
        } else if (TSPanelItemListButton* row = asListButton(item); row && sections.count > 0 && row->linkedImageMod()) {
            sections[sections.count - 1].filters.append(row->linkedImageMod());
        }
    }
    return sections;
}

void TSToolPanel::setHeaderCollapsed(int tabId, GrowString name, bool collapsed)
{
    TabRecord* tab = findTab(tabId);
    if (!tab)
        return;
    bool matched = false;
    // Each header of this name in the tab is set, not just the first.
    for (TSPanelItem* item : tab->items)
        if (TSPanelItemHeader* header = asHeader(item); header && header->name == name) {
            header->collapsed = collapsed;
            header->update();
            matched = true;
        }
    if (matched)
        headerToggled(nullptr);
}

GrowArray<GrowString> TSToolPanel::collapsedHeaders(int tabId) const
{
    GrowArray<GrowString> names;
    if (const TabRecord* tab = findTab(tabId))
        for (TSPanelItem* item : tab->items)
            if (TSPanelItemHeader* header = asHeader(item); header && header->collapsed)
                names.append(header->name);
    return names;
}

void TSToolPanel::toggleStarred(TSPanelItemListButton* row)
{
    // starredRows holds originals, so a copy is first traced back to the row it links to.
    while (row->linked && row->linkTarget)
        row = row->linkTarget;
    if (starredRows.indexOf(row) >= 0)
        removeStarred(row);
    else
        addStarred(row);
}

// Expects a row that is not starred yet; toggleStarred checks that, and a second call would insert
// a second copy. A linked row or a missing Starred header gives null and changes nothing.
TSPanelItemListButton* TSToolPanel::addStarred(TSPanelItemListButton* row)
{
    if (row->linked)
        return nullptr;
    TabRecord* tab = findTab(kPresetsTab);
    const int header = tab ? headerIndex(*tab, "Starred") : -1;
    if (header < 0)
        return nullptr;
    TSPanelItemListButton* copy = new TSPanelItemListButton(row, content);
    connectFilterRow(copy);
    // The copy goes right below the header, so the latest star comes first.
    tab->items.insertAt(header + 1, copy);
    starredRows.append(row);
    starredCopies.append(copy);
    row->starred = true;
    copy->starred = true;
    headerToggled(nullptr);
    update();
    return copy;
}

void TSToolPanel::removeStarred(TSPanelItemListButton* row)
{
    // From here on row is the original, so a call with the copy does not touch the copy after it
    // is deleted below.
    while (row->linked && row->linkTarget)
        row = row->linkTarget;
    TSPanelItemListButton* copy = nullptr;
    if (const TabRecord* tab = findTab(kPresetsTab))
        for (TSPanelItem* item : tab->items)
            if (TSPanelItemListButton* b = asListButton(item); b && b->linked && b->linkTarget == row) {
                copy = b;
                break;
            }
    if (copy) {
        // The pair leaves both arrays before removeItem, so the unstarBeforeRemoval reached from
        // there finds nothing left to undo.
        if (const int i = starredRows.indexOf(row); i >= 0)
            starredRows.removeAt(i);
        if (const int i = starredCopies.indexOf(copy); i >= 0)
            starredCopies.removeAt(i);
        removeItem(copy);
    }
    row->starred = false;
}

void TSToolPanel::setScrollRange()
{
    const float contentHeight = float(content->height());
    const float maximum = std::max(0.0f, contentHeight - float(frame->height()));
    // An empty column has nothing to page through.
    const float page = contentHeight > 0.0f ? float(frame->height()) / contentHeight * maximum : 0.0f;
    scroller->setRange(maximum, page);
}

void TSToolPanel::layoutGeometry()
{
    // The 32 pixels to the right of the frame hold the menu button and the vertical tabs.
    frame->setFixedSize(std::max(0, width() - 32), height());
    frame->move(0, 0);
    endHover();
    content->setFixedSize(frame->width(), content->height());
    scroller->move(frame->width() - 7, 0);
    scroller->setFixedSize(7, frame->height());
    setScrollRange();

    const int right = frame->x() + frame->width();
    const int firstTabWidth = tabButtons.count > 0 ? tabButtons[0]->width() : 32;
    menuButton->move(right + (firstTabWidth - 18) / 2, 65);
    // With the 18-pixel menu button the first tab starts at 88; the following ones stack below it.
    int y = menuButton->height() + 70;
    for (TSTabButton* button : tabButtons) {
        button->updateSize();
        button->move(right, y);
        y += button->height();
    }
    if (tabButtons.count > 0)
        setMinimumHeight(y);
    for (TabRecord& tab : tabs)
        for (TSPanelItem* item : tab.items)
            item->resize(content->width(), item->height());
}

// Lays out the current tab after a change of items, tab or collapsed state, and rebuilds the
// section menu to match. The header passed in is not used, so other callers pass null.
void TSToolPanel::headerToggled(TSPanelItemHeader*)
{
    const int current = tabIndex(currentTab);
    if (current < 0)
        return;

    // The menu's actions go later: one of them may be what asked for this layout.
    for (QAction* action : sectionMenu->actions()) {
        sectionMenu->removeAction(action);
        action->deleteLater();
    }
    // Items of all tabs share one parent, so those of the other tabs must be hidden as well.
    for (TabRecord& tab : tabs)
        for (TSPanelItem* item : tab.items)
            item->hide();

    const TabRecord& tab = tabs[current];
    int y = 8;
    // Items ahead of the first header belong to no section and are shown.
    bool shown = true;
    for (int i = 0; i < tab.items.count; ++i) {
        TSPanelItem* item = tab.items[i];
        if (TSPanelItemHeader* header = asHeader(item)) {
            // An empty section, and whatever follows it up to the next header, stays hidden.
            if (i + 1 == tab.items.count || !asListButton(tab.items[i + 1])) {
                shown = false;
                continue;
            }
            QAction* action = sectionMenu->addAction(QString::fromUtf8(header->name.c_str()));
            const int id = tab.id;
            connect(action, &QAction::triggered, this, [this, id, header] {
                // Opening the section lays the column out again, so the header's position is read
                // only after that.
                if (header->collapsed)
                    setHeaderCollapsed(id, header->name, false);
                scrollTo(float(header->y()));
            });
            header->move(0, y);
            header->show();
            y += header->height();
            // A collapsed header stays visible and hides what follows, up to the next header.
            shown = !header->collapsed;
        } else if (shown) {
            item->move(0, y);
            item->show();
            y += item->height();
        }
    }

    // A click toggles a checkable button, so each state is set again; otherwise clicking the open
    // tab would leave it unchecked.
    for (TSTabButton* button : tabButtons)
        button->setActive(button->id == currentTab);
    // The scroll range is computed from this height, so it must be set first.
    content->setFixedSize(frame->width(), y);
    setScrollRange();
    scroller->updateHandle();
    layoutGeometry();
    // Returns to the tab's saved position. If it was 500 and the column now scrolls only to 300,
    // it becomes 300 and is saved as such.
    scrollTo(scrollPositions[current]);
}

void TSToolPanel::scrollTo(float position)
{
    scroller->value = std::clamp(position, 0.0f, std::max(0.0f, scroller->maximum));
    scroller->updateHandle();
    // Emitting the scroller's own signal sends a jump through scrollerScrolled, which moves the
    // column and saves the position.
    emit scroller->scrolled(scroller->value);
}

void TSToolPanel::scrollerScrolled(float scrollPos)
{
    endHover();
    content->move(0, int(-scrollPos));
    // The lower bound keeps the index from being -1 without a current tab, and the check below
    // covers a panel that has no tabs.
    const int i = std::max(0, tabIndex(currentTab));
    if (i < scrollPositions.count)
        scrollPositions[i] = scrollPos;
}

void TSToolPanel::wheelEvent(QWheelEvent* event)
{
    // Qt reports a turn away from the user as positive, while scroll positions grow downwards,
    // hence the minus sign.
    scroller->addMomentum(float(-event->angleDelta().y()));
    event->accept();
}

void TSToolPanel::enterEvent(QEvent*)
{
}

void TSToolPanel::leaveEvent(QEvent*)
{
    endHover();
}

void TSToolPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGeometry();
}

void TSToolPanel::endHover()
{
    // Sends the end of a preview once per hover. The item is cleared before the signal, so a call
    // from inside a receiver does nothing.
    if (hoverPreviews && hoveredItem) {
        hoveredItem = nullptr;
        emit imageModHovered(nullptr, false);
    }
}

void TSToolPanel::reportHover(TSPanelItem* item)
{
    if (!hoverPreviews)
        return;
    TSPanelItemListButton* row = asListButton(item);
    // An item that is no list row, such as a header, ends the preview. Going straight from one row
    // to another sends no end in between.
    if (!row) {
        if (hoveredItem)
            emit imageModHovered(nullptr, false);
        hoveredItem = nullptr;
        return;
    }
    if (ImageMod* filter = row->linkedImageMod())
        emit imageModHovered(filter, row->hoverZone() == 1);
    else if (!row->filePath.empty())
        emit fileHovered(row->filePath);
    // Set even when the row had nothing to report, so leaving it still sends the end of the
    // preview.
    hoveredItem = row;
}

void TSToolPanel::plusHoverChanged(TSPanelItemListButton* which)
{
    reportHover(which);
}

void TSToolPanel::panelItemEntered(TSPanelItem* which)
{
    reportHover(which);
}

void TSToolPanel::modButtonClickedSlot()
{
    TSPanelItemListButton* row = qobject_cast<TSPanelItemListButton*>(sender());
    if (!row)
        return;
    endHover();
    const int zone = row->hoverZone();
    // Zones 1 and 2 become two separate flags; a press in another zone sends both as false.
    emit modButtonClicked(row, zone == 1, zone == 2);
}

void TSToolPanel::comIDButtonClickedSlot()
{
    if (TSPanelItemBigButton* button = qobject_cast<TSPanelItemBigButton*>(sender()))
        emit comIDButtonClicked(button, button->pressAppends());
}

void TSToolPanel::tabButtonClicked()
{
    TSTabButton* button = qobject_cast<TSTabButton*>(sender());
    if (!button)
        return;
    // The queued items can go now, because the sender is a tab button and not one of them.
    deletePendingItems();
    endHover();
    currentTab = button->id;
    headerToggled(nullptr);
    // Sent after the layout, so receivers find the new tab already current.
    emit tabClicked(button->id);
    button->setActive(true);
}

void TSToolPanel::buttonRightClicked(TSPanelItemListButton* myButton)
{
    if (!myButton->hasMenu)
        return;
    // The menu is shared by all rows and popup returns at once, so the actions carry the row until
    // menuTriggered reads it back.
    deleteAction->setData(QVariant::fromValue(static_cast<void*>(myButton)));
    updateAction->setData(QVariant::fromValue(static_cast<void*>(myButton)));
    contextMenu->popup(QCursor::pos() - QPoint(10, 10));
}

void TSToolPanel::menuTriggered(QAction* menuAction)
{
    // The row was stored as a void pointer made from this very type, so it must be cast back to
    // the same one. The signals below only ask; the row is not changed here.
    TSPanelItemListButton* row = static_cast<TSPanelItemListButton*>(menuAction->data().value<void*>());
    if (menuAction == deleteAction)
        emit deleteButtonClicked(row);
    else if (menuAction == updateAction)
        emit updateButtonClicked(row);
}
