#pragma once

// TSTabBar: the strip of document tabs, one per open document, each identified by an id
// and carrying a small close button. It reports the tab the user activated or asked to
// close by id; the caller removes tabs and selects a neighbour itself. A single
// document shows no tab.

#include "utilities/growarray.h"

#include <QWidget>

class TSPushButton;
class TSTabButton;

class TSTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit TSTabBar(QWidget* parent);

    void addTab(int id);
    void selectTab(int id);
    void removeTab(int id);
    void layoutTabs();

    int closeButtonSize = 18;
    int sideMargin = 20;
    int currentIndex = -1;
    GrowArray<TSTabButton*> tabs;          // in display order
    GrowArray<TSPushButton*> closeButtons; // one per tab, each a child of its tab
    QWidget* background;                   // transparent, behind the tabs

signals:
    void tabActivated(int tabID);
    void tabRequestedClose(int tabID);

public slots:
    void closeButtonPressed();
    void tabButtonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int indexOf(int id) const;
};
