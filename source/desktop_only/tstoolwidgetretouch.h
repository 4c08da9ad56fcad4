#pragma once

// TSToolWidgetRetouch: the spot heal tool. While it is open it lies over the display,
// which then shows the source without the tray's filters and without geometry, so a
// click lands on the source pixel under the pointer; each click heals the spot there in
// the source itself. The heals go on the tool's own undo stack and, when the tool
// closes, over to the tray's stack, where the ordinary undo can still take them back.

#include "tstoolwidget.h"
#include "undostack.h"

class FloatImage;
class TrayWidget;
class TSMediaWidget;

class TSToolWidgetRetouch : public TSToolWidget
{
    Q_OBJECT

public:
    explicit TSToolWidgetRetouch(TrayWidget* tray);

    // The tray that receives the heals at closing (the current document's).
    void setTray(TrayWidget* tray) { fTray = tray; }

    void beginEditing(ImageMod* filter) override;
    void variableChanged(ImageModVariable* variable) override; // "Done": asks to be closed
    void endEditing() override;
    void undo(int steps, MainWindow* window) override;
    void redo(int steps) override;

    double fRadius = 14.0; // in widget pixels, never below 3
    bool fPainting = false;
    UndoStack fOwnUndoStack;
    TrayWidget* fTray;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TSMediaWidget* display() const;
    // Heals around source pixel (x, y) of the locked source; false when nothing was
    // written.
    bool heal(FloatImage& source, int x, int y, int radius);
};
