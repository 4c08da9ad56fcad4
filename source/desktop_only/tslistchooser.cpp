/*
 * A choice button and the scrolling list that opens above it. Pressing the button toggles the
 * list; the list turns mouse and key input into row numbers and signals them, and the chooser
 * checks each number, keeps the chosen index and the button text, and signals onward. At each
 * opening the list's current and hovered rows are set from the chooser's index. layoutItems has to
 * run after the names or the separator change, because scrolling, hit testing and painting all
 * read the row tops it computes.
 */
#include "tslistchooser.h"

#include "filters/engine/imagemodvariable.h"
#include "screendevicepixelratio.h"
#include "tsscroller.h"

#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

TSListChooser::TSListChooser(QWidget* parent) : TSPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet("QWidget {"
                  "border-image: url(:/img/generic_tool_bg.png) 20 20 20 20;"
                  "border-top: 10px transparent;"
                  "border-bottom: 10px transparent;"
                  "border-right: 10px transparent;"
                  "border-left: 10px transparent;"
                  "padding-left: 10px;"
                  "background:none;;"
                  "}");
    resize(130, 20);

    // The list is the button's sibling, not its child, because a child would be clipped to the
    // button's rectangle.
    list = new TSListChooserList(parent);
    list->resize(width() - 2 * listMargin, list->height());
    list->hide();
    ownedObjects.append(list);
    // Stacked under the button, the list comes before it among the parent's children
    // and may be deleted first.
    connect(list, &QObject::destroyed, this, [this](QObject* gone) {
        if (const int i = ownedObjects.indexOf(gone); i >= 0)
            ownedObjects.removeAt(i);
    });
    list->installEventFilter(this);

    const QPixmap picture = skinPixmapForScreen(":/img/list_chooser_arrow.png");
    arrow = new QLabel(this);
    arrow->setPixmap(picture);
    arrow->setFixedSize(picture.size() / picture.devicePixelRatio());
    arrow->move(0, 17);
    // The button's rule names every widget: without its borders and padding taken off
    // too, they crop the arrow to a stray tick.
    arrow->setStyleSheet("QLabel {"
                         "border-image: none;"
                         "border: none;"
                         "padding: 0px;"
                         "}");

    connect(this, &QPushButton::pressed, this, &TSListChooser::mainButtonPressed);
    connect(list, &TSListChooserList::itemChosen, this, &TSListChooser::itemChosenFromList);
    connect(list, &TSListChooserList::hoverItemChanged, this, &TSListChooser::itemHoveredFromList);
    hoveredIndex = -1;
    positionList();
}

TSListChooser::~TSListChooser()
{
    // A direct delete would emit destroyed at once, and the handler connected in the constructor
    // would remove entries from the array this loop is walking.
    for (QObject* object : ownedObjects)
        object->deleteLater();
}

void TSListChooser::updateButtonText()
{
    // An index outside the items shows as empty text. The names are shortened to the width less
    // 49, so a button 130 wide leaves 81 pixels for text.
    const GrowString name = currentIndex >= 0 && currentIndex < items.count ? items[currentIndex] : GrowString("");
    setText(fontMetrics().elidedText(QString::fromUtf8(name.c_str()), Qt::ElideRight, width() - 49));
    update();
}

void TSListChooser::positionList()
{
    // Centres the list and lets its bottom edge reach 4 pixels into the button: a list 100 high
    // starts at y = -96. Stacking it under the button hides that overlap.
    const QPoint local(int((width() - list->width()) * 0.5), 4 - list->height());
    if (QWidget* parent = parentWidget()) {
        list->move(mapTo(parent, local));
        list->stackUnder(this);
    } else {
        list->move(mapToGlobal(local));
    }
}

void TSListChooser::mainButtonPressed()
{
    list->hoveredRow = -1;
    list->currentRow = -1;
    list->updateScroller(true);
    list->update();
    // -1 means that no hover has been reported since this press, so the next one sends
    // itemAboutToChange first.
    hoveredIndex = -1;

    list->setVisible(list->isHidden());
    if (!list->isHidden()) {
        positionList();
        // The rows are set before updateScroller, which scrolls the hovered row into view; the
        // list thus opens with the current item visible.
        list->currentRow = currentIndex;
        list->hoveredRow = currentIndex;
        list->updateScroller(true);
        list->update();
        list->setFocus();
    }
    emit listToggled(this);
}

void TSListChooser::itemChosenFromList(int index)
{
    // An index outside the items leaves the choice as it was, but the list still closes and both
    // signals go out. A press outside the rows, which arrives as -1, therefore acts as choosing
    // the current item again.
    if (index >= 0 && index < items.count)
        currentIndex = index;
    list->hide();
    updateButtonText();
    emit itemChanged(this);
    emit listToggled(this);
}

void TSListChooser::itemHoveredFromList(int index)
{
    if (hoveredIndex == -1)
        emit itemAboutToChange(this);
    // A hover outside the rows counts as hovering the current item, so listeners that preview the
    // hovered item return to the current choice.
    if (index < 0 || index >= items.count)
        index = currentIndex;
    hoveredIndex = index;
    if (hoverNotification)
        emit itemHovered(this);
}

// Closes the open list when it loses focus, by choosing the current item again. A cursor over the
// button is left out: the press there toggles the list itself, and closing it here first would
// make that press reopen it.
bool TSListChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Only an open list closes: hiding it after a choice moves the focus as well.
    if (watched == list && event->type() == QEvent::FocusOut && !list->isHidden()
        && !rect().contains(mapFromGlobal(QCursor::pos())))
        itemChosenFromList(currentIndex);
    return TSPushButton::eventFilter(watched, event);
}

void TSListChooser::resizeEvent(QResizeEvent* event)
{
    TSPushButton::resizeEvent(event);
    updateButtonText();
}

TSListChooserList::TSListChooserList(QWidget* parent) : QLabel(parent)
{
    setStyleSheet("QWidget {"
                  "border-image: url(:/img/traylistbg.png) 20 20 20 20;"
                  "border-top: 10px transparent;"
                  "border-bottom: 10px transparent;"
                  "border-right: 10px transparent;"
                  "border-left: 10px transparent;"
                  "background:none;;"
                  "}");
    setMouseTracking(true);
    scroller = new TSScroller(this);
    connect(scroller, &TSScroller::scrolled, this, [this](float position) {
        // The scroller counts downwards from 0 while the offset is added to the row tops, hence
        // the sign: position 30 gives offset -30.
        scrollOffset = int(-position);
        update();
    });
}

int TSListChooserList::closingTop() const
{
    // After layoutItems the last entry is not a row but the bottom edge of the last one.
    return rowTops.count > 0 ? rowTops.last() : topMargin;
}

void TSListChooserList::layoutItems()
{
    rowTops.clear();
    const QFontMetrics metrics(font());
    int a = topMargin + rowHeight;
    // Starting from the present width means that a new layout can widen the list but not narrow
    // it.
    int w = width();
    for (int i = 0; i < names.count; ++i) {
        // The gap moves the row after separatorIndex down, which makes row separatorIndex itself
        // taller. With rows of 20, a gap of 10 and separatorIndex 2, the tops lie 0, 20, 40 and 70
        // below the margin. An index of 0 or less means no separator.
        if (i - 1 == separatorIndex && separatorIndex > 0)
            a += separatorGap;
        const int textWidth = metrics.boundingRect(QString::fromUtf8(names[i].c_str())).width();
        w = std::max(w, int(textWidth * devicePixelRatioF()) + textInset);
        rowTops.append(a - rowHeight);
        a += rowHeight;
    }
    // The closing entry lets each row find its bottom at index i + 1, the last row included.
    rowTops.append(a - rowHeight);
    const int natural = rowTops.last() + bottomMargin;
    // A maxListHeight of 0 or less means no cap. With a cap of 500, a natural height of 620 gives
    // a list 500 high, and the rest is reached by scrolling.
    resize(w, maxListHeight > 0 && maxListHeight < natural ? maxListHeight : natural);
}

void TSListChooserList::updateScroller(bool keepVisible)
{
    if (hoveredRow < 0 || hoveredRow >= rowTops.count)
        return;
    const int h = height();
    if (keepVisible) {
        const int top = rowTops[hoveredRow];
        const int before = scrollOffset;
        // Brings a row below the view up to the bottom margin. With h = 100, rows of 20, a bottom
        // margin of 10 and a row top of 130, the offset becomes 100 - 130 - 20 - 10 = -60, and the
        // row ends at 90.
        if (before + top > h - rowHeight - bottomMargin)
            scrollOffset = h - top - rowHeight - bottomMargin;
        if (before + top < topMargin)
            scrollOffset = topMargin - top;
    }
    const int contentHeight = closingTop() + bottomMargin;
    // The most negative offset, at which the end of the content meets the bottom of the list: h =
    // 100 with 300 of content gives -200.
    const int lowest = h - contentHeight;
    if (scrollOffset > 0)
        scrollOffset = 0;
    if (scrollOffset < lowest)
        scrollOffset = lowest;

    scroller->setFixedSize(7, std::max(0, h - topMargin - bottomMargin));
    scroller->move(width() - textInset - 3, topMargin);
    // The page is the visible share of the range, so that the handle shows whenever
    // rows are out of view and its length is the visible part of the track.
    const float maximum = float(-lowest);
    // For h = 100 and 300 of content the maximum is 200 and the page 200 * 100 / 300, about 66.7,
    // a third of the range.
    const float page = maximum > 0.0f ? maximum * float(h) / float(contentHeight) : float(h);
    scroller->setRange(maximum, page);
    // Reads the maximum back from the scroller, so it must follow setRange.
    scroller->value = std::clamp(float(-scrollOffset), 0.0f, std::max(0.0f, scroller->maximum));
    scroller->updateHandle();
}

void TSListChooserList::mouseMoveEvent(QMouseEvent* event)
{
    const int y = event->pos().y() - 2;
    int row = -1;
    // A row covers the pixels below its top down to and including the next row's top, so no
    // position matches two rows. The closing entry only ends the last row; positions outside the
    // rows leave -1.
    for (int d = 0; d + 1 < rowTops.count; ++d)
        if (scrollOffset + rowTops[d] < y && y <= scrollOffset + rowTops[d + 1]) {
            row = d;
            break;
        }
    if (row != hoveredRow) {
        hoveredRow = row;
        emit hoverItemChanged(hoveredRow);
        update();
    }
    setFocus();
    event->accept();
}

void TSListChooserList::leaveEvent(QEvent*)
{
    // Leaving the list puts the highlight back on the current row and reports that as a hover, so
    // a preview can follow it back.
    if (hoveredRow != currentRow) {
        hoveredRow = currentRow;
        emit hoverItemChanged(currentRow);
        update();
    }
}

void TSListChooserList::mousePressEvent(QMouseEvent* event)
{
    currentRow = hoveredRow;
    emit itemChosen(hoveredRow);
    event->accept();
}

void TSListChooserList::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        scrollOffset += delta;
        updateScroller(false);
        update();
    }
    event->accept();
}

void TSListChooserList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The movement stops at the ends instead of wrapping, and from -1 either key leads to row
        // 0 of a list with names. The hover is signalled even when the row stays the same.
        if (event->key() == Qt::Key_Up)
            hoveredRow = std::max(0, hoveredRow - 1);
        else
            hoveredRow = std::min(names.count - 1, hoveredRow + 1);
        emit hoverItemChanged(hoveredRow);
        updateScroller(true);
        update();
        event->accept();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        currentRow = hoveredRow;
        emit itemChosen(hoveredRow);
        event->accept();
        break;
    case Qt::Key_Escape:
        // currentRow still holds the row set at opening, so Escape closes the list with the
        // earlier choice.
        emit itemChosen(currentRow);
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void TSListChooserList::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    const int w = width();
    // One less than the entries, for the closing one. Before any layout this is -1, and no row is
    // drawn.
    const int rows = rowTops.count - 1;
    const bool hasSeparator = separatorIndex > 0 && separatorIndex < rows;

    if (hoveredRow >= 0 && hoveredRow < rows) {
        int top = scrollOffset + rowTops[hoveredRow];
        // The taller separator row has its gap at the top, so the highlight starts below it and
        // leaves the line clear.
        if (hoveredRow == separatorIndex && hasSeparator)
            top += separatorGap;
        painter.fillRect(4, top, w - 8, scrollOffset + rowTops[hoveredRow + 1] - top, QColor(50, 50, 50, 255));
    }
    if (hasSeparator)
        painter.fillRect(4, scrollOffset + rowTops[separatorIndex] + separatorGap / 2, w - 8, 1, QColor(255, 255, 255));

    // Keeps long names and rows scrolled partly out of view from running over the margins.
    painter.setClipRect(textInset, topMargin, w - 2 * textInset, height() - bottomMargin - topMargin);
    // The baseline sits 6 pixels above the row's bottom, which places the separator row's name
    // below the line.
    for (int i = 0; i < rows && i < names.count; ++i)
        painter.drawText(textInset, scrollOffset + rowTops[i + 1] - 6, QString::fromUtf8(names[i].c_str()));
}

TSListChooser* makeListControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* chooser = new TSListChooser(parent);
    chooser->hide();
    // Set before layoutItems, which applies the cap; positionList comes last because the place
    // depends on the resulting height.
    chooser->list->maxListHeight = 500;
    chooser->hoverNotification = variable.hoverPreview;
    if (const ImageModVariableDataChoice* data = variable.choiceData()) {
        if (data->nameLists.count > 0)
            chooser->items = chooser->list->names = data->nameLists[0];
        chooser->currentIndex = data->selectedIndex;
        chooser->list->currentRow = chooser->list->hoveredRow = data->selectedIndex;
        chooser->list->separatorIndex = data->separatorIndex;
        chooser->list->layoutItems();
    }
    chooser->updateButtonText();
    chooser->positionList();
    return chooser;
}

void writeListControl(const TSListChooser& chooser, ImageModVariable& variable)
{
    ImageModVariableDataChoice* data = variable.ensureChoice();
    data->selectedIndex = chooser.currentIndex;
    data->secondIndex = chooser.currentIndex;
}

void syncListControl(TSListChooser& chooser, const ImageModVariable& variable)
{
    const ImageModVariableDataChoice* data = variable.choiceData();
    if (!data)
        return;
    const int selected = data->selectedIndex;
    // A selection equal to the hovered item is not adopted, because currentIndex is what the
    // chooser falls back to when the hover ends without a choice. The list's own rows are left
    // alone; the next opening sets them.
    if (chooser.currentIndex != selected && chooser.hoveredIndex != selected && selected >= 0
        && selected < chooser.items.count) {
        chooser.currentIndex = selected;
        chooser.updateButtonText();
    }
}
