/*
 * Holds one filter setting as an owned, typed value that setters replace or edit and getters read
 * with a fallback. Replacement goes through replaceValue, which deletes the old value, so a
 * pointer taken from a typed getter lasts only until the next replacement. The ensure operations
 * sit between the two: they keep a value of the right kind and otherwise install a placeholder.
 * Most setters return the variable, so the order in a chained declaration matters, as a later
 * replacement discards details set on the earlier value.
 */
#include "filters/engine/imagemodvariable.h"

ImageModVariable::ImageModVariable() = default;

ImageModVariable::ImageModVariable(GrowString name, bool shown)
    : shownInPanel(shown)
    , name(name)
{ }

// Member by member rather than through assignment: every filter clone copies all its
// variables, and assignment would first make empty strings to replace.
ImageModVariable::ImageModVariable(const ImageModVariable& other)
    : shownInPanel(other.shownInPanel)
    , name(other.name)
    , value(other.value ? other.value->clone() : nullptr)
    , controlStyle(other.controlStyle)
    , label(other.label ? new GrowString(*other.label) : nullptr)
    , hoverPreview(other.hoverPreview)
    , helpText(other.helpText)
    , displayHints(other.displayHints)
{ }

ImageModVariable& ImageModVariable::operator=(const ImageModVariable& other)
{
    if (this == &other)
        return *this;
    // The clone is complete before replaceValue deletes the old value. Pointers into this
    // variable's former value are dangling from here on, even when both sides held the same kind.
    replaceValue(other.value ? other.value->clone() : nullptr);
    name = other.name;
    helpText = other.helpText;
    hoverPreview = other.hoverPreview;
    displayHints = other.displayHints;
    if (other.label)
        setLabel(*other.label);
    else {
        // With the pointer back at null, shownLabel answers the name again.
        delete label;
        label = nullptr;
    }
    controlStyle = other.controlStyle;
    shownInPanel = other.shownInPanel;
    return *this;
}

ImageModVariable::~ImageModVariable()
{
    delete value;
    delete label;
}

// Takes ownership of newValue, which may be null to leave the variable without a value. It must
// not be the value already held, because that is deleted first.
void ImageModVariable::replaceValue(ImageModVariableData* newValue)
{
    delete value;
    value = newValue;
}

ImageModVariable& ImageModVariable::setFloat(
    float v, float minimum, float maximum, bool clampMinimum, bool clampMaximum)
{
    replaceValue(new ImageModVariableDataFloat(v, minimum, maximum, clampMinimum, clampMaximum));
    // Only this typed setter resets the control style, so a special style has to be assigned after
    // it. The others leave the style as it was.
    controlStyle = 0;
    return *this;
}

ImageModVariable& ImageModVariable::setColorValue(float r, float g, float b, float a)
{
    replaceValue(new ImageModVariableDataColor(r, g, b, a));
    return *this;
}

ImageModVariable& ImageModVariable::setButton(int id)
{
    replaceValue(new ImageModVariableDataButton(id));
    return *this;
}

ImageModVariable& ImageModVariable::setChoice(const GrowArray<GrowString>& names, int selected, int separator)
{
    replaceValue(new ImageModVariableDataChoice(names, selected, separator));
    return *this;
}

ImageModVariable& ImageModVariable::setBoundary(float a, float b, float c, float d)
{
    replaceValue(new ImageModVariableDataBoundary(a, b, c, d));
    return *this;
}

ImageModVariable& ImageModVariable::setTag(const GrowString& text)
{
    replaceValue(new ImageModVariableDataTag(text));
    return *this;
}

ImageModVariable& ImageModVariable::setPixel(float x, float y, bool draggable, bool allowOutside)
{
    // The picker is filled completely before it replaces the old value, and it starts with exactly
    // one point.
    auto* pixel = new ImageModVariableDataPixel();
    pixel->points.append(CurvePoint { x, y });
    pixel->draggable = draggable;
    pixel->allowOutside = allowOutside;
    replaceValue(pixel);
    return *this;
}

ImageModVariable& ImageModVariable::setCurve(const Curve& source)
{
    // Two paths: without a curve the source is copied whole, while an existing curve object is
    // kept and only its points, table and hue offset are overwritten, so pointers to it stay
    // valid.
    if (!curveData()) {
        // A new curve is the source's copy under a new curve's rule for the ends (not
        // cyclic), rather than an identity whose table is built only to be replaced.
        auto* data = new ImageModVariableDataCurve(source);
        data->curve.cyclic = false;
        replaceValue(data);
        // True only for a cyclic source: its copied table was built with wrapped ends and no
        // longer fits the flag just cleared. For any other source the copied table is used without
        // a rebuild.
        if (source.cyclic != data->curve.cyclic)
            data->curve.smooth();
        return *this;
    }
    Curve& own = ensureCurve()->curve;
    // The source may be this variable's own curve, obtained through curve(); there is nothing to
    // copy then.
    if (&own == &source)
        return *this;
    // The cyclic flag is deliberately absent from the copied parts, since it belongs to this
    // variable.
    own.points = source.points;
    own.table = source.table;
    own.hueOffset = source.hueOffset;
    // The variable decides whether its curve wraps around; a table built with the other
    // rule has to be rebuilt with ours.
    if (source.cyclic != own.cyclic)
        own.smooth();
    return *this;
}

ImageModVariable& ImageModVariable::setColor(float r, float g, float b, float a)
{
    // An existing colour is edited in place, so pointers from colorData stay valid; setColorValue
    // always makes a new object instead.
    ImageModVariableDataColor* color = colorData();
    if (!color) {
        color = new ImageModVariableDataColor();
        replaceValue(color);
    }
    color->red = r;
    color->green = g;
    color->blue = b;
    color->alpha = a;
    return *this;
}

ImageModVariable& ImageModVariable::setChoiceNames(GrowArray<GrowString> names)
{
    ImageModVariableDataChoice* choice = ensureChoice();
    // Clearing first leaves exactly one name list. The selected index is not touched, so it keeps
    // its number even if the new list is shorter.
    choice->nameLists.clear();
    choice->nameLists.append(names);
    return *this;
}

ImageModVariable& ImageModVariable::setFile(const GrowString& path)
{
    // Only the path changes on an existing file value; another kind is replaced by a new one.
    ImageModVariableDataFile* file = fileData();
    if (!file) {
        file = new ImageModVariableDataFile();
        replaceValue(file);
    }
    file->path = path;
    return *this;
}

ImageModVariable& ImageModVariable::setLabel(const GrowString& text)
{
    if (label)
        *label = text;
    else
        label = new GrowString(text);
    return *this;
}

ImageModVariable& ImageModVariable::setDisplayRange(float displayMinimum, float displayMaximum)
{
    // Only the display fields change: an amount stored as 0..1 can be shown as 0..100 while
    // floatValue still answers 0.5 for the middle. Call it after setFloat, which makes a new value
    // and would drop the range.
    ImageModVariableDataFloat* f = ensureFloat();
    f->displayMinimum = displayMinimum;
    f->displayMaximum = displayMaximum;
    f->useDisplayRange = true;
    return *this;
}

// The result still belongs to this variable and must not be deleted by the caller. A value of
// another kind is lost in the change, not converted.
ImageModVariableDataFloat* ImageModVariable::ensureFloat()
{
    ImageModVariableDataFloat* f = floatData();
    if (!f) {
        f = new ImageModVariableDataFloat();
        replaceValue(f);
    }
    return f;
}

ImageModVariableDataCurve* ImageModVariable::ensureCurve()
{
    ImageModVariableDataCurve* c = curveData();
    if (!c) {
        c = new ImageModVariableDataCurve();
        replaceValue(c);
    }
    return c;
}

ImageModVariableDataChoice* ImageModVariable::ensureChoice()
{
    ImageModVariableDataChoice* c = choiceData();
    if (!c) {
        // One entry with index 0 selected, so the selection points at an existing name from the
        // start.
        c = new ImageModVariableDataChoice(GrowArray<GrowString> { GrowString("Default") }, 0);
        replaceValue(c);
    }
    return c;
}

ImageModVariableDataMultiChoice* ImageModVariable::ensureMultiChoice()
{
    ImageModVariableDataMultiChoice* m = multiChoiceData();
    if (!m) {
        m = new ImageModVariableDataMultiChoice();
        // The name and the selected index are added together, so index 0 refers to a real entry.
        m->names.append(GrowString("Default"));
        m->selectedIndices.append(0);
        replaceValue(m);
    }
    return m;
}

float ImageModVariable::floatValue() const
{
    const ImageModVariableDataFloat* f = floatData();
    return f ? f->value : 0.0f;
}

Curve* ImageModVariable::curve() const
{
    ImageModVariableDataCurve* c = curveData();
    // This points into the owned value, so edits through it change the setting itself, even though
    // the method is const.
    return c ? &c->curve : nullptr;
}

ColorRGBA ImageModVariable::colorValue() const
{
    const ImageModVariableDataColor* c = colorData();
    return c ? c->color() : ColorRGBA();
}

int ImageModVariable::choiceIndex() const
{
    const ImageModVariableDataChoice* c = choiceData();
    // An answer of 0 means either the first entry or no Choice at all; typeId or choiceData tells
    // them apart.
    return c ? c->selectedIndex : 0;
}

GrowString ImageModVariable::choiceText() const
{
    const ImageModVariableDataChoice* c = choiceData();
    return c ? c->shownName(c->selectedIndex) : GrowString();
}

GrowString ImageModVariable::secondaryChoiceText() const
{
    const ImageModVariableDataChoice* c = choiceData();
    // Reads the second index of the same Choice, independently of the selected entry.
    return c ? c->shownName(c->secondIndex) : GrowString();
}

GrowString ImageModVariable::filePath() const
{
    const ImageModVariableDataFile* f = fileData();
    return f ? f->path : GrowString();
}

GrowArray<int> ImageModVariable::multiChoiceSelection() const
{
    const ImageModVariableDataMultiChoice* m = multiChoiceData();
    return m ? m->selectedIndices : GrowArray<int>();
}

bool ImageModVariable::equals(const ImageModVariable& other) const
{
    // Labels are compared as shown, so a label spelled like the name equals having no label.
    if (!(name == other.name) || !(helpText == other.helpText) || !(shownLabel() == other.shownLabel()))
        return false;
    // Equal hint counts are settled here, which keeps the loop below inside both lists. Hints must
    // also match in order.
    if (hoverPreview != other.hoverPreview || displayHints.count != other.displayHints.count)
        return false;
    for (int i = 0; i < displayHints.count; ++i)
        if (!(displayHints[i] == other.displayHints[i]))
            return false;
    if (!value)
        return true;
    if (!other.value)
        return false;
    return value->equals(*other.value);
}
