#pragma once

// TSToolWidget: the base of the on-image tools, a transparent widget laid over a media
// display while the tool is open. Its variables are the controls the main window shows
// for the tool; the main window drives it through the virtual operations below, in
// this order over one opening: beginEditing, then for every hand-over of the tray's
// filters to the display beforeRender and afterRender, setImageRect whenever the
// window lays out, variableChanged after a control changed (followed by
// updateControlVisibility), and endEditing when the tool closes. A tool asks to be
// closed with requestToolExit.

#include "filters/engine/imagemodvariable.h"
#include "utilities/growarray.h"

#include <QRectF>
#include <QWidget>

class ImageMod;
class MainWindow;

class TSToolWidget : public QWidget
{
    Q_OBJECT

public:
    TSToolWidget();
    ~TSToolWidget() override; // deletes the owned variables

    // A heap copy of the variable, appended to the variables and owned by the tool.
    ImageModVariable* addVariable(const ImageModVariable& variable);

    virtual void beginEditing(ImageMod* filter);
    virtual void beforeRender(GrowArray<ImageMod*> filters);
    virtual void afterRender(GrowArray<ImageMod*> filters);
    // True when the tool's set of shown controls changed and the panel must be rebuilt.
    virtual bool updateControlVisibility();
    // The display's image rectangle in this widget's coordinates.
    virtual void setImageRect(QRectF rect);
    virtual void variableChanged(ImageModVariable* variable);
    virtual void endEditing();
    virtual void undo(int steps, MainWindow* window);
    virtual void redo(int steps);

    GrowArray<ImageModVariable*> variables;      // the controls, in panel order
    GrowArray<ImageModVariable*> ownedVariables; // those of them the tool made

signals:
    void requestToolExit(TSToolWidget* tool);
};
