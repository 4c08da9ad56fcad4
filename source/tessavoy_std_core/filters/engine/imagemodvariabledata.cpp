/*
 * Copies and compares filter setting values that callers hold through the base class, and keeps a
 * choice's selection inside its list. Comparison first goes through one helper that tests the kind
 * id, so fields are read only once the kinds match. Copies go through the copy constructor, which
 * carries over fields the comparison ignores, so two values that compare equal can still differ in
 * ranges, names or display flags.
 */
#include "filters/engine/imagemodvariabledata.h"

namespace {

// The other value as this kind, or null when it is of another kind.
template <typename T> const T* sameKind(const ImageModVariableData& other)
{
    // The id test is what makes the static_cast valid, so a kind's kTypeId must stay unique to it.
    // Callers must test the result for null before reading a field.
    return other.typeId() == T::kTypeId ? static_cast<const T*>(&other) : nullptr;
}

bool samePoints(const GrowArray<CurvePoint>& a, const GrowArray<CurvePoint>& b)
{
    // Must come before the loop, which indexes b by a's count.
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

} // namespace

// The slider and display ranges are filled from the parameters, so a later change to minimum or
// maximum doesn't move them. The value is stored as given, even outside the range: 5 in 0..1 stays
// 5.
ImageModVariableDataFloat::ImageModVariableDataFloat(
    float value, float minimum, float maximum, bool clampMinimum, bool clampMaximum)
    : value(value)
    , minimum(minimum)
    , maximum(maximum)
    , clampMinimum(clampMinimum)
    , clampMaximum(clampMaximum)
    , sliderMinimum(minimum)
    , sliderMaximum(maximum)
    , displayMinimum(minimum)
    , displayMaximum(maximum)
{ }

ImageModVariableData* ImageModVariableDataFloat::clone() const
{
    return new ImageModVariableDataFloat(*this);
}

bool ImageModVariableDataFloat::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataFloat>(other);
    // Exact float comparison without tolerance; a NaN value is unequal even to its own clone.
    return o && o->value == value;
}

ImageModVariableData* ImageModVariableDataCurve::clone() const
{
    return new ImageModVariableDataCurve(*this);
}

bool ImageModVariableDataCurve::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataCurve>(other);
    return o && o->curve == curve;
}

ImageModVariableData* ImageModVariableDataColor::clone() const
{
    return new ImageModVariableDataColor(*this);
}

bool ImageModVariableDataColor::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataColor>(other);
    return o && o->red == red && o->green == green && o->blue == blue && o->alpha == alpha;
}

ImageModVariableData* ImageModVariableDataButton::clone() const
{
    return new ImageModVariableDataButton(*this);
}

bool ImageModVariableDataButton::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataButton>(other);
    // storedText is left out, so two buttons with the same id but different text compare equal.
    return o && o->id == id;
}

// The selection is stored unchecked; selectClamped is the way to hold it inside the list.
ImageModVariableDataChoice::ImageModVariableDataChoice(const GrowArray<GrowString>& names, int selected, int separator)
    : selectedIndex(selected)
    , separatorIndex(separator)
{
    // Becomes nameLists[0], the list that entryCount and shownName read.
    nameLists.append(names);
}

ImageModVariableData* ImageModVariableDataChoice::clone() const
{
    auto* copy = new ImageModVariableDataChoice(*this);
    copy->secondIndex = -1; // only the text overlay sets it, and never on a copy
    return copy;
}

bool ImageModVariableDataChoice::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataChoice>(other);
    return o && o->selectedIndex == selectedIndex;
}

GrowString ImageModVariableDataChoice::shownName(int i) const
{
    // Also covers a value with no lists: entryCount is then 0, so nameLists[0] is never touched.
    if (i < 0 || i >= entryCount())
        return GrowString();
    return nameLists[0][i];
}

void ImageModVariableDataChoice::selectClamped(int index)
{
    const int last = entryCount() - 1;
    selectedIndex = index > last ? last : index;
    // Runs after the upper bound because an empty list gives last = -1: index 5 becomes -1, then
    // 0. With three entries, 7 gives 2 and -4 gives 0.
    if (selectedIndex < 0)
        selectedIndex = 0;
}

ImageModVariableData* ImageModVariableDataMultiChoice::clone() const
{
    return new ImageModVariableDataMultiChoice(*this);
}

bool ImageModVariableDataMultiChoice::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataMultiChoice>(other);
    if (!o || o->selectedIndices.count != selectedIndices.count)
        return false;
    // Position by position, so the same picks in another order, {1, 2} and {2, 1}, are unequal.
    for (int i = 0; i < selectedIndices.count; ++i)
        if (o->selectedIndices[i] != selectedIndices[i])
            return false;
    return true;
}

ImageModVariableData* ImageModVariableDataFile::clone() const
{
    return new ImageModVariableDataFile(*this);
}

bool ImageModVariableDataFile::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataFile>(other);
    return o && o->path == path;
}

ImageModVariableData* ImageModVariableDataPixel::clone() const
{
    return new ImageModVariableDataPixel(*this);
}

bool ImageModVariableDataPixel::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataPixel>(other);
    // Point order counts; the draggable and allowOutside flags don't.
    return o && samePoints(o->points, points);
}

ImageModVariableData* ImageModVariableDataTag::clone() const
{
    return new ImageModVariableDataTag(*this);
}

bool ImageModVariableDataTag::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataTag>(other);
    return o && o->text == text;
}

ImageModVariableData* ImageModVariableDataBoundary::clone() const
{
    return new ImageModVariableDataBoundary(*this);
}

bool ImageModVariableDataBoundary::equals(const ImageModVariableData& other) const
{
    const auto* o = sameKind<ImageModVariableDataBoundary>(other);
    if (!o)
        return false;
    for (int i = 0; i < 4; ++i)
        if (o->rect[i] != rect[i])
            return false;
    return true;
}
