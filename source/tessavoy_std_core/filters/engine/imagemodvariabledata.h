#pragma once

// The typed values a filter setting holds. Each kind has a fixed id that kernels, the
// control panel and the filter document test before they read a value, so a value is
// never read as a kind it is not.

#include "utilities/colormath.h"
#include "utilities/curve.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

enum ImageModVariableType : int
{
    kVariableFloat = 1,
    kVariableCurve = 2,
    kVariableColor = 3,
    kVariableButton = 4,
    kVariableChoice = 5,
    kVariableMultiChoice = 6,
    kVariableFile = 7,
    kVariablePixel = 8,
    kVariableTag = 9,
    kVariableBoundary = 10,
};

class ImageModVariableData
{
public:
    virtual ~ImageModVariableData() = default;
    virtual int typeId() const = 0;
    // A new value of the same kind; the caller owns it.
    virtual ImageModVariableData* clone() const = 0;
    // False for a value of another kind; otherwise the kind's own comparison, which
    // looks only at what the user set (not at ranges or display details).
    virtual bool equals(const ImageModVariableData& other) const = 0;

protected:
    ImageModVariableData() = default;
    ImageModVariableData(const ImageModVariableData&) = default;
    ImageModVariableData& operator=(const ImageModVariableData&) = default;
};

// Each kind carries its id as kTypeId so that ImageModVariable::valueAs<T>() can test it.
#define TL_VARIABLE_KIND(id)                                                                                           \
    static constexpr int kTypeId = id;                                                                                 \
    int typeId() const override                                                                                        \
    {                                                                                                                  \
        return kTypeId;                                                                                                \
    }                                                                                                                  \
    ImageModVariableData* clone() const override;                                                                      \
    bool equals(const ImageModVariableData& other) const override;

class ImageModVariableDataFloat : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableFloat)

    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool clampMinimum = true;
    bool clampMaximum = true;
    float sliderMinimum = 0.0f; // the range the slider spans
    float sliderMaximum = 1.0f;
    float displayMinimum = 0.0f; // the numbers shown at the slider's ends when useDisplayRange
    float displayMaximum = 1.0f;
    bool useDisplayRange = false;
    int tickDivisions = 10;

    // Slider and display ranges follow minimum..maximum; the defaults are the placeholder
    // value 0 in 0..1 with both clamps.
    ImageModVariableDataFloat(float value = 0.0f, float minimum = 0.0f, float maximum = 1.0f, bool clampMinimum = true,
        bool clampMaximum = true);
};

class ImageModVariableDataCurve : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableCurve)

    Curve curve;
    bool hasReferenceLine = false;
    GrowArray<CurvePoint> referenceLine; // drawn behind the curve; never compared or stored

    ImageModVariableDataCurve() = default; // the identity curve
    explicit ImageModVariableDataCurve(const Curve& curve)
        : curve(curve)
    { }
};

class ImageModVariableDataColor : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableColor)

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 255.0f;

    ImageModVariableDataColor() = default;
    ImageModVariableDataColor(float r, float g, float b, float a)
        : red(r)
        , green(g)
        , blue(b)
        , alpha(a)
    { }
    ColorRGBA color() const { return ColorRGBA(red, green, blue, alpha); }
};

class ImageModVariableDataButton : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableButton)

    int id = 0;
    GrowString storedText;

    explicit ImageModVariableDataButton(int id = 0)
        : id(id)
    { }
};

class ImageModVariableDataChoice : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableChoice)

    // The first list holds the shown names; further lists alternative names of the same
    // entries (accepted when a document is read).
    GrowArray<GrowArray<GrowString>> nameLists;
    int selectedIndex = 0;
    int secondIndex = -1; // -1: none
    int separatorIndex = -1; // -1: none

    ImageModVariableDataChoice() = default; // no names at all
    ImageModVariableDataChoice(const GrowArray<GrowString>& names, int selected, int separator = -1);

    int entryCount() const { return nameLists.count > 0 ? nameLists[0].count : 0; }
    // The shown name of entry i, or "" when there is no such entry.
    GrowString shownName(int i) const;
    // Sets selectedIndex to index held inside the first list (0 when the list is empty).
    void selectClamped(int index);
};

class ImageModVariableDataMultiChoice : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableMultiChoice)

    GrowArray<GrowString> names;
    GrowArray<int> selectedIndices;
};

class ImageModVariableDataFile : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableFile)

    GrowString path;
    GrowArray<GrowString> fileTypes; // offered when the user picks the file
};

class ImageModVariableDataPixel : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariablePixel)

    bool draggable = false; // placed points can be grabbed and moved on the image
    bool allowOutside = false; // a point may be dropped outside the image
    GrowArray<CurvePoint> points;
};

class ImageModVariableDataTag : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableTag)

    GrowString text;

    ImageModVariableDataTag() = default;
    explicit ImageModVariableDataTag(const GrowString& text)
        : text(text)
    { }
};

class ImageModVariableDataBoundary : public ImageModVariableData
{
public:
    TL_VARIABLE_KIND(kVariableBoundary)

    float rect[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // meaning belongs to the filter that holds it

    ImageModVariableDataBoundary() = default;
    ImageModVariableDataBoundary(float a, float b, float c, float d)
        : rect { a, b, c, d }
    { }
};

#undef TL_VARIABLE_KIND
