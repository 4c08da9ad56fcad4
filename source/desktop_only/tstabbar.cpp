/*
 * Shows a row of tab buttons and turns clicks on them into signals that carry a tab's id. Tabs and
 * close buttons sit in two parallel arrays, so one index serves both and each change must touch
 * both. Adding, removing and resizing end in layoutTabs. A click selects its tab before
 * tabActivated goes out, while a close click only asks: the owner calls removeTab and then
 * selectTab, since removal leaves currentIndex alone.
 */
#include "tstabbar.h"

#include "tspushbutton.h"
#include "tstabbutton.h"

#include <QPixmap>

TSTabBar::TSTabBar(QWidget* parent) : QWidget(parent)
{
    background = new QWidget(this);
    background->setStyleSheet("background:transparent;"
                              "background-image:none;");
}

int TSTabBar::indexOf(int id) const
{
    for (int i = 0; i < tabs.count; ++i)
        if (tabs[i]->id == id)
            return i;
    return -1;
}

void TSTabBar::addTab(int id)
{
    TSTabButton* tab = new TSTabButton(id, this, "Empty Tab", 0);
    tab->setActive(false);
    connect(tab, &QPushButton::clicked, this, &TSTabBar::tabButtonClicked);
    TSPushButton* close = new TSPushButton(tab);
    close->setPixmaps(new QPixmap(":/img/minib_icon_del.png"), nullptr, true, false);
    close->setFixedSize(closeButtonSize, closeButtonSize);
    connect(close, &QPushButton::released, this, &TSTabBar::closeButtonPressed);
    tabs.append(tab);
    closeButtons.append(close);
    tab->show();
    close->hide();
    layoutTabs();
    // currentIndex starts at -1, so the first tab is selected as it is added; no tabActivated is
    // sent for it.
    if (currentIndex < 0 || currentIndex >= tabs.count)
        selectTab(id);
}

void TSTabBar::selectTab(int id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    currentIndex = index;
    for (int i = 0; i < tabs.count; ++i) {
        tabs[i]->setActive(i == index);
        closeButtons[i]->setVisible(i == index);
    }
}

void TSTabBar::removeTab(int id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // The close button is a child of the tab and must go first, as deleting the tab would delete
    // it too.
    delete closeButtons[index];
    delete tabs[index];
    closeButtons.removeAt(index);
    tabs.removeAt(index);
    layoutTabs();
}

void TSTabBar::layoutTabs()
{
    int natural = 0;
    for (TSTabButton* tab : tabs) {
        // An earlier forced length is dropped first, so that the sum is made of natural widths.
        tab->forcedLength = -1;
        tab->updateSize();
        natural += tab->width();
    }
    const int available = width() - 2 * sideMargin;
    if (tabs.count > 0 && available < natural) {
        for (TSTabButton* tab : tabs) {
            // A bar 340 wide leaves 300 between its margins; four tabs of 100 do not fit and get
            // at most 75 each.
            tab->forcedLength = available / tabs.count;
            tab->updateSize();
        }
    }
    if (tabs.count < 2) {
        if (tabs.count == 1) {
            tabs[0]->hide();
            closeButtons[0]->hide();
        }
    } else {
        // The first tab may have been hidden while it was alone.
        tabs[0]->show();
        int x = sideMargin;
        for (int i = 0; i < tabs.count; ++i) {
            tabs[i]->move(x, 0);
            x += tabs[i]->width();
            closeButtons[i]->move(3, 8);
        }
    }
    background->resize(size());
    if (tabs.count > 0) {
        const TSTabButton* last = tabs[tabs.count - 1];
        background->resize(last->x() + last->width() + sideMargin, height());
    }
    background->move(0, 0);
    background->lower();
}

void TSTabBar::tabButtonClicked()
{
    const TSTabButton* tab = qobject_cast<const TSTabButton*>(sender());
    if (!tab)
        return;
    const int id = tab->id;
    selectTab(id);
    emit tabActivated(id);
}

void TSTabBar::closeButtonPressed()
{
    const int index = closeButtons.indexOf(static_cast<TSPushButton*>(sender()));
    if (index >= 0)
        emit tabRequestedClose(tabs[index]->id);
}

void TSTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}
