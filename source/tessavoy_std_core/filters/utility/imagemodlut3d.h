#pragma once

// ImageModLUT3D ("Cube LUT"): recolours the image through a table read from a .cube
// file (filters/utility/cubelut.h), mixed with the input by "Amount" (percent) and the
// mask. A 3D table is looked up trilinearly from red, green and blue (images of fewer
// channels are left alone), a 1D table maps each colour channel by its own curve;
// alpha never changes.
//
// The filter always holds a table, possibly empty, shared with its render clones until
// either loads another; loading replaces the table, it never changes one.

#include "filters/engine/imagemod.h"
#include "filters/utility/cubelut.h"

#include <memory>
#include <mutex>

class ImageModLUT3D : public ImageMod
{
public:
    // Reads the file when the path is not empty; a file that cannot be read leaves the
    // table empty.
    explicit ImageModLUT3D(const GrowString& path);

    // The held table, never null.
    std::shared_ptr<const CubeLutTable> table() const;
    // Holds a new table made of the images.
    void setLutImages(CubeLutImages images);

    // Reads the file again when the table is empty (after reloadResources).
    void loadResources() override;
    // Lets go of the table, so that an undo snapshot does not keep it alive; the next
    // loadResources reads the file again.
    void reloadResources() override;
    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;

private:
    // The file of a shown "File" setting, or "" when there is none to read.
    GrowString shownPath() const;
    void hold(std::shared_ptr<const CubeLutTable> table);

    // Guards the pointer, which the GUI thread replaces while render threads copy it.
    mutable std::mutex tableLock;
    std::shared_ptr<const CubeLutTable> heldTable;
};
