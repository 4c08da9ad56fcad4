#pragma once

// ImageModVariable: one named setting of a filter. It owns one typed value (or none)
// and the hints the control panel needs. Kernels find their settings by position,
// everything else by name; every getter of the wrong kind answers 0, null or "" and
// never fails, so a document that stored another kind cannot crash a kernel.
//
// A filter constructor declares a setting in one statement:
//     addVariable(ImageModVariable("Amount").setFloat(1, 0, 2, true, true).setDisplayRange(0, 100));

#include "filters/engine/imagemodvariabledata.h"

class ImageModVariable
{
public:
    bool shownInPanel = true;
    GrowString name;
    ImageModVariableData* value = nullptr; // owned; null until a setter or ensure makes one
    int controlStyle = 16; // which control the panel builds (16 and 0: the standard one)
    GrowString* label = nullptr; // owned; shown in place of name when present
    bool hoverPreview = true;
    GrowString helpText;
    GrowArray<GrowString> displayHints;

    ImageModVariable();
    explicit ImageModVariable(GrowString name, bool shown = true);
    ImageModVariable(const ImageModVariable& other);
    ImageModVariable& operator=(const ImageModVariable& other);
    ~ImageModVariable();

    // Replacing setters: the current value goes, whatever its kind. They return the
    // variable so that a declaration can go on with further adjustments.
    ImageModVariable& setFloat(float value, float minimum, float maximum, bool clampMinimum, bool clampMaximum);
    ImageModVariable& setColorValue(float r, float g, float b, float a);
    ImageModVariable& setButton(int id);
    ImageModVariable& setChoice(const GrowArray<GrowString>& names, int selected, int separator = -1);
    ImageModVariable& setBoundary(float a, float b, float c, float d);
    ImageModVariable& setTag(const GrowString& text);
    // One point (x, y) of an on-image picker, with the picker's two flags.
    ImageModVariable& setPixel(float x, float y, bool draggable, bool allowOutside);

    // Keeping setters: a value of the right kind stays, only the given parts change.
    ImageModVariable& setCurve(const Curve& curve);
    ImageModVariable& setColor(float r, float g, float b, float a);
    ImageModVariable& setChoiceNames(GrowArray<GrowString> names);
    ImageModVariable& setFile(const GrowString& path);
    ImageModVariable& setLabel(const GrowString& text);
    // Makes the value a Float if needed and shows it as displayMinimum..displayMaximum.
    ImageModVariable& setDisplayRange(float displayMinimum, float displayMaximum);

    // Ensure operations: a value of the kind stays, anything else becomes the kind's
    // placeholder. They return the value, never null.
    ImageModVariableDataFloat* ensureFloat();
    ImageModVariableDataCurve* ensureCurve();
    ImageModVariableDataChoice* ensureChoice();
    ImageModVariableDataMultiChoice* ensureMultiChoice();

    // The value as kind T, or null when it is of another kind (or missing).
    template <typename T> T* valueAs() const
    {
        return value && value->typeId() == T::kTypeId ? static_cast<T*>(value) : nullptr;
    }
    ImageModVariableDataFloat* floatData() const { return valueAs<ImageModVariableDataFloat>(); }
    ImageModVariableDataCurve* curveData() const { return valueAs<ImageModVariableDataCurve>(); }
    ImageModVariableDataColor* colorData() const { return valueAs<ImageModVariableDataColor>(); }
    ImageModVariableDataButton* buttonData() const { return valueAs<ImageModVariableDataButton>(); }
    ImageModVariableDataChoice* choiceData() const { return valueAs<ImageModVariableDataChoice>(); }
    ImageModVariableDataMultiChoice* multiChoiceData() const { return valueAs<ImageModVariableDataMultiChoice>(); }
    ImageModVariableDataFile* fileData() const { return valueAs<ImageModVariableDataFile>(); }
    ImageModVariableDataPixel* pixelData() const { return valueAs<ImageModVariableDataPixel>(); }
    ImageModVariableDataTag* tagData() const { return valueAs<ImageModVariableDataTag>(); }
    ImageModVariableDataBoundary* boundaryData() const { return valueAs<ImageModVariableDataBoundary>(); }

    int typeId() const { return value ? value->typeId() : 0; } // 0: no value

    float floatValue() const; // 0 when no Float
    Curve* curve() const; // null when no Curve
    ColorRGBA colorValue() const; // opaque black when no Color
    int choiceIndex() const; // 0 when no Choice
    GrowString choiceText() const; // shown name of the selected entry, "" when none
    GrowString secondaryChoiceText() const;
    GrowString filePath() const; // "" when no File
    GrowArray<int> multiChoiceSelection() const;
    const GrowString& shownLabel() const { return label ? *label : name; }

    // Same name, help, shown label, hover flag, hints and value; shownInPanel and
    // controlStyle are not compared. A variable without value equals any other.
    bool equals(const ImageModVariable& other) const;

private:
    void replaceValue(ImageModVariableData* newValue);
};
