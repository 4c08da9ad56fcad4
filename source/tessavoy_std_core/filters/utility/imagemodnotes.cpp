/*
 * Keeps the note as the stored text of a button setting and mirrors it into that button's help
 * text. Construction, copying settings and changing a setting each call showTextAsHelp, which
 * keeps the two in step.
 */
#include "filters/utility/imagemodnotes.h"

ImageModNotes::ImageModNotes() : ImageMod(GrowString("Notes"), GrowString("Notes"))
{
    editVariable = addVariable(ImageModVariable(GrowString("Edit")).setButton(0));
    editVariable->buttonData()->storedText = GrowString("Notes");
    editVariable->controlStyle = 13;
    showTextAsHelp();
    setDescription(GrowString("Add notes to save with a preset."));
}

void ImageModNotes::showTextAsHelp()
{
    if (const ImageModVariableDataButton* button = editVariable->buttonData())
        editVariable->helpText = button->storedText;
}

void ImageModNotes::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // Must follow the base copy, so that the help is taken from the settings just copied.
    showTextAsHelp();
}

ImageMod* ImageModNotes::clone() const
{
    return new ImageModNotes();
}

void ImageModNotes::variableChanged(int)
{
    showTextAsHelp();
}
