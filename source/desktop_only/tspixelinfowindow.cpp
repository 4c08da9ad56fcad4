/*
 * Wraps a TSPixelInfoWidget in a sub-window 222 high, stacked under the close button so that the
 * button stays reachable.
 */
#include "tspixelinfowindow.h"

#include "tspixelinfowidget.h"
#include "tspushbutton.h"

TSPixelInfoWindow::TSPixelInfoWindow(QWidget* parent)
    : TSSubWindow(parent, GrowString("Pixel Inspector"))
    , fInfoWidget(new TSPixelInfoWidget(this))
{
    content = fInfoWidget;
    fInfoWidget->stackUnder(closeButton);
    layoutContents();
    resize(width(), 222);
}
