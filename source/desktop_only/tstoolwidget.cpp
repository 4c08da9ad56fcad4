/*
 * Gives on-image tools empty default operations, so that a tool overrides just those it needs, and
 * frees the variables made through addVariable.
 */
#include "tstoolwidget.h"

TSToolWidget::TSToolWidget() : QWidget(nullptr)
{
}

TSToolWidget::~TSToolWidget()
{
    // A tool may also list variables that belong to another object, so deletion goes by this list
    // and not by variables.
    for (ImageModVariable* v : ownedVariables)
        delete v;
}

ImageModVariable* TSToolWidget::addVariable(const ImageModVariable& variable)
{
    ImageModVariable* copy = new ImageModVariable(variable);
    variables.append(copy);
    ownedVariables.append(copy);
    return copy;
}

void TSToolWidget::beginEditing(ImageMod*)
{
}

void TSToolWidget::beforeRender(GrowArray<ImageMod*>)
{
}

void TSToolWidget::afterRender(GrowArray<ImageMod*>)
{
}

bool TSToolWidget::updateControlVisibility()
{
    return false;
}

void TSToolWidget::setImageRect(QRectF)
{
}

void TSToolWidget::variableChanged(ImageModVariable*)
{
}

void TSToolWidget::endEditing()
{
}

void TSToolWidget::undo(int, MainWindow*)
{
}

void TSToolWidget::redo(int)
{
}
