#pragma once

// TSPixelInfoWindow: the floating "Pixel Inspector" window around a TSPixelInfoWidget.
// The main window makes it hidden and feeds it only while it is shown.

#include "tssubwindow.h"

class TSPixelInfoWidget;

class TSPixelInfoWindow : public TSSubWindow
{
    Q_OBJECT

public:
    explicit TSPixelInfoWindow(QWidget* parent);

    TSPixelInfoWidget* fInfoWidget; // the content
};
