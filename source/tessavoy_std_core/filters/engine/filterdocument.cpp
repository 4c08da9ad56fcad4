/*
 * Saves a list of filters as an XML tree and rebuilds it from a file, from text in memory or from
 * elements of a larger tree. On writing, a compound becomes a `submod` with its contents, followed
 * by a `mod` of the same name; a plain filter is a `mod` alone. On reading, a `submod` becomes a
 * prototype that belongs to the document, and a `mod` clones the prototype of its name and then
 * takes the stored values. A `submod` must therefore come before the `mod` that uses it. One
 * DocumentReader carries the status and the remaining allowances through the recursion, and what
 * cannot be read is left out while the rest goes on.
 */
#include "filters/engine/filterdocument.h"

#include "filters/engine/imagemodcompound.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/numbertext.h"
#include "utilities/tokenscanner.h"
#include "utilities/tsstring.h"
#include "utilities/xmlelement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <new>
#include <string>

namespace {

// Ties a variable's kind to its word in the document; writer and reader share the table, so the
// two directions cannot drift apart.
struct KindWord
{
    int kind;
    const char* word;
};

// These words are part of the file format. If one were renamed, documents with the old word would
// still load, but kindOfTypeWord would give 0 for it and the variable would keep its default
// value.
constexpr KindWord kKindWords[] = {
    { kVariableFloat, "float" },
    { kVariableFile, "file" },
    { kVariablePixel, "pixelxy" },
    { kVariableColor, "color" },
    { kVariableCurve, "curve" },
    { kVariableChoice, "choice" },
    { kVariableMultiChoice, "multichoice" },
    { kVariableButton, "button" },
    { kVariableBoundary, "boundary" },
};

// The curve control style whose hue offset the document keeps.
constexpr int kHueCurveStyle = 11;

// A kind without a word is written as "unknown", which kindOfTypeWord turns back into 0, so such a
// variable survives a round trip with the prototype's value.
const char* typeWordOf(int kind)
{
    for (const KindWord& k : kKindWords)
        if (k.kind == kind)
            return k.word;
    return "unknown";
}

// 0 for a word that names no kind.
int kindOfTypeWord(const GrowString& word)
{
    for (const KindWord& k : kKindWords)
        if (word == GrowString(k.word))
            return k.kind;
    return 0;
}

double numberOf(const GrowString& text)
{
    return parseDoubleC(text.c_str());
}

// Truncated toward zero, saturating; NaN gives 0.
int truncatedInt(double v)
{
    // Only NaN differs from itself. It has to be caught first: both range tests are false for it,
    // and converting it to int is undefined.
    if (!(v == v))
        return 0;
    // Compared as doubles before the cast, because casting a value outside int's range is
    // undefined. 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Numbers of the text taken in pairs; a last unpaired number is dropped.
GrowArray<CurvePoint> pairsOf(const GrowString& text)
{
    GrowArray<CurvePoint> pairs;
    TokenScanner tokens(text);
    double x = 0.0;
    double y = 0.0;
    // The pair is appended only after both reads succeed: "0 .5 1" gives (0, 0.5), then 1 goes
    // into x, the read of y fails and the loop ends.
    while (tokens.next(x) && tokens.next(y))
        pairs.append({ static_cast<float>(x), static_cast<float>(y) });
    return pairs;
}

// Single spaces between the numbers and none at the ends, the form TokenScanner splits again on
// reading. A count of 0 gives empty text.
GrowString joinNumbers(const float* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += GrowString(values[i]).c_str();
    }
    return GrowString(text.c_str());
}

// The position of the first equal name in the shown names, then in each list of
// alternative names; -1 when none. An alternative list may be longer than the shown
// one, and a position past the shown entries selects nothing.
int entryNamed(const ImageModVariableDataChoice& choice, const GrowString& name)
{
    for (const GrowArray<GrowString>& names : choice.nameLists)
        for (int i = 0; i < names.count && i < choice.entryCount(); ++i)
            if (names[i] == name)
                return i;
    return -1;
}

// The tags and attribute names the reader looks for, made once: it compares them for
// every element it reads.
struct DocumentWords
{
    const GrowString filter{ "filter" };
    const GrowString mod{ "mod" };
    const GrowString submod{ "submod" };
    const GrowString var{ "var" };
    const GrowString attr{ "attr" };
    const GrowString selection{ "selection" };
    const GrowString id{ "id" };
    const GrowString storedText{ "storedtext" };
    const GrowString name{ "name" };
    const GrowString type{ "type" };
    const GrowString enabled{ "enabled" };
    const GrowString version{ "version" };
    const GrowString hueOffset{ "hueOffset" };
};

// Built at the first call, so the strings exist even if a document is read while other globals are
// still being initialised.
const DocumentWords& words()
{
    static const DocumentWords kWords;
    return kWords;
}

// Looks at direct children only and gives the first match. The pointer lies inside element, so it
// must not outlive it.
const XmlElement* childTagged(const XmlElement& element, const GrowString& tag)
{
    for (const XmlElement& child : element.children)
        if (child.tag == tag)
            return &child;
    return nullptr;
}

// The kind is tested first, so the costlier dynamic_cast runs for compounds alone; for other
// filters the result is null.
const ImageModCompound* asCompound(const ImageMod& filter)
{
    return filter.kind() == kKindCompound ? dynamic_cast<const ImageModCompound*>(&filter) : nullptr;
}

// The filter and everything nested in it.
int filterCount(const ImageMod& filter)
{
    // The filter counts itself as 1. A compound of two plain filters and an inner compound with
    // one filter gives 1 + 1 + 1 + 2 = 5. This is the number a clone of it is charged in the
    // reader.
    int n = 1;
    if (const ImageModCompound* compound = asCompound(filter))
        for (const ImageMod* sub : compound->subFilters)
            if (sub)
                n += filterCount(*sub);
    return n;
}

// Searches from the end, so the latest of several equal names wins. That matters when a compound
// contains another of the same name: the inner one is appended first, and the `mod` after the
// outer `submod` must find the outer one.
const ImageMod* lastNamed(const GrowArray<ImageMod*>& list, const GrowString& name)
{
    for (int i = list.count - 1; i >= 0; --i)
        if (list[i] && list[i]->name == name)
            return list[i];
    return nullptr;
}

// Copies the pointers into an array whose capacity equals its count; the filters themselves are
// not copied, so both lists name the same objects. An empty list gets no allocation.
GrowArray<ImageMod*> withExactSlots(const GrowArray<ImageMod*>& list)
{
    GrowArray<ImageMod*> exact;
    if (list.count > 0) {
        exact.items = new ImageMod*[list.count];
        exact.count = exact.capacity = list.count;
        for (int i = 0; i < list.count; ++i)
            exact.items[i] = list[i];
    }
    return exact;
}

// Each case must write what the same case in readVariable takes apart.
void writeValue(const ImageModVariable& variable, XmlElement& var)
{
    switch (variable.typeId()) {
    case kVariableFloat:
        var.setText(GrowString(variable.floatValue()));
        break;
    case kVariableFile:
        var.setText(variable.filePath());
        break;
    case kVariablePixel: {
        const GrowArray<CurvePoint>& points = variable.pixelData()->points;
        GrowArray<float> numbers;
        // Flattened as x y x y, the order pairsOf expects. No points give empty text, which on
        // reading leaves the prototype's points in place.
        for (const CurvePoint& p : points) {
            numbers.append(p.x);
            numbers.append(p.y);
        }
        var.setText(joinNumbers(numbers.items, numbers.count));
        break;
    }
    case kVariableColor: {
        const ImageModVariableDataColor* c = variable.colorData();
        const float rgba[4] = { c->red, c->green, c->blue, c->alpha };
        var.setText(joinNumbers(rgba, 4));
        break;
    }
    case kVariableCurve:
        var.setText(variable.curve()->toPointText());
        break;
    case kVariableChoice:
        var.setText(variable.choiceText());
        break;
    case kVariableMultiChoice: {
        const ImageModVariableDataMultiChoice* m = variable.multiChoiceData();
        // Names are stored instead of positions, so a selection survives a change in the order of
        // the names. An index that has no name is skipped.
        for (int index : m->selectedIndices)
            if (index >= 0 && index < m->names.count)
                var.addChild("selection", m->names[index]);
        break;
    }
    case kVariableButton: {
        const ImageModVariableDataButton* b = variable.buttonData();
        var.addChild("id", GrowString(b->id));
        // An empty stored text gets no element. Line ends are reduced to a single newline here and
        // again on reading.
        if (b->storedText.length() > 0)
            var.addChild("storedtext", b->storedText.replaceAll("\r\n", "\n"));
        break;
    }
    case kVariableBoundary:
        var.setText(joinNumbers(variable.boundaryData()->rect, 4));
        break;
    default:
        break; // written as "unknown", empty
    }
}

// Applies one `var` element to the filter's variable of that name. False when a curve
// has more points than curvePointsLeft, which its points are taken from; it is not read.
bool readVariable(ImageMod& filter, const XmlElement& var, int& curvePointsLeft)
{
    ImageModVariable* variable = filter.variableNamed(var.attribute(words().name));
    // A setting the filter does not have is passed over without making the document incomplete.
    if (!variable)
        return true;
    // Kind 0, an unknown word, passes the test below and reaches the default case: the value
    // stays, but variableChanged is still called.
    const int kind = kindOfTypeWord(var.attribute(words().type));
    // A value stored as another kind than the filter's own would leave the kernel a
    // setting it does not read; the element is left out.
    if (kind != 0 && kind != variable->typeId())
        return true;
    const GrowString& text = var.text;

    switch (kind) {
    case kVariableFloat:
        variable->floatData()->value = static_cast<float>(numberOf(text)); // the range is not applied
        break;
    case kVariableChoice: {
        ImageModVariableDataChoice* choice = variable->choiceData();
        // Text that matches no entry leaves the prototype's selection.
        const int position = entryNamed(*choice, text);
        if (position >= 0)
            choice->selectedIndex = position;
        break;
    }
    case kVariableMultiChoice: {
        ImageModVariableDataMultiChoice* multi = variable->multiChoiceData();
        // Cleared first, so the document's selection replaces the default one. The writer gives no
        // child for an empty selection, and this is what brings it back as empty.
        multi->selectedIndices.clear();
        for (const XmlElement& child : var.children) {
            if (!(child.tag == words().selection))
                continue;
            const int index = multi->names.indexOf(child.text);
            // Names the filter lacks and names given twice are dropped, so each index appears
            // once.
            if (index >= 0 && multi->selectedIndices.indexOf(index) < 0)
                multi->selectedIndices.append(index);
        }
        break;
    }
    case kVariableFile:
        variable->setFile(text);
        break;
    case kVariableColor: {
        TokenScanner tokens(text);
        // Alpha starts at 255, so "255 127 0" is an opaque colour. With fewer than three numbers
        // the filter's own colour stays.
        double rgba[4] = { 0.0, 0.0, 0.0, 255.0 };
        int n = 0;
        while (n < 4 && tokens.next(rgba[n]))
            ++n;
        if (n >= 3)
            variable->setColor(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]),
                static_cast<float>(rgba[2]), static_cast<float>(rgba[3]));
        break;
    }
    case kVariablePixel: {
        GrowArray<CurvePoint> pairs = pairsOf(text);
        // The points are replaced as a whole, and only if the text gives at least one full pair.
        if (pairs.count >= 1)
            variable->pixelData()->points = pairs;
        break;
    }
    case kVariableCurve: {
        GrowArray<CurvePoint> points = pairsOf(text);
        // Fewer than two points do not make a curve here, so the variable keeps the one it has.
        if (points.count < 2)
            break;
        // Tested before anything is changed, so a refused curve stays as it was and costs nothing.
        // With 10 points left, a curve of 12 is refused, and a later one of 6 still fits and
        // leaves 4.
        if (points.count > curvePointsLeft)
            return false;
        curvePointsLeft -= points.count;
        // Rebuilt in place, once, with the variable's own rule for the ends; the offset is
        // a new curve's unless the document gives one.
        static const float kNewCurveHueOffset = Curve().hueOffset;
        Curve& curve = *variable->curve();
        curve.points = points;
        const GrowString hueOffset = var.attribute(words().hueOffset);
        // An empty attribute counts as a missing one.
        curve.hueOffset = hueOffset.length() > 0 ? static_cast<float>(hueOffset.toDouble()) : kNewCurveHueOffset;
        // Comes after the new points and the offset are in place, since the curve is rebuilt from
        // them.
        curve.smooth();
        break;
    }
    case kVariableButton: {
        const XmlElement* id = childTagged(var, words().id);
        // Without an `id` child the button gets 0; an id too large for int saturates.
        variable->setButton(id ? truncatedInt(id->text.toDouble()) : 0);
        if (const XmlElement* stored = childTagged(var, words().storedText))
            variable->buttonData()->storedText = stored->text.replaceAll("\r\n", "\n");
        return true; // a button press is not a change of settings
    }
    case kVariableBoundary: {
        TokenScanner tokens(text);
        // Numbers the text does not give stay 0: "10 20" sets (10, 20, 0, 0).
        double rect[4] = { 0.0, 0.0, 0.0, 0.0 };
        for (double& v : rect)
            if (!tokens.next(v))
                break;
        variable->setBoundary(static_cast<float>(rect[0]), static_cast<float>(rect[1]),
            static_cast<float>(rect[2]), static_cast<float>(rect[3]));
        break;
    }
    default:
        break; // a kind the reader does not know: the value stays
    }
    // Called once the value is in place, so that the filter can react to it; it also runs where a
    // case above kept the old value.
    filter.variableChanged(filter.variables.indexOf(variable));
    return true;
}

// Names and values are parallel lists, so both grow together. A name already there has its value
// replaced, so the last of several equal names in a document counts.
void readAttribute(ImageMod& filter, const XmlElement& attr)
{
    const GrowString name = attr.attribute(words().name);
    const int i = filter.attributeNames.indexOf(name);
    if (i >= 0) {
        filter.attributeValues[i] = attr.text;
    } else {
        filter.attributeNames.append(name);
        filter.attributeValues.append(attr.text);
    }
}

// One read of a document or of a part of one: the lists it searches, its status and
// how many more filters it may make.
class DocumentReader
{
public:
    DocumentReader(GrowArray<ImageMod*>& documentPrototypes, const GrowArray<ImageMod*>& prototypes, int* status,
                   int maxFilters, int maxCurvePoints = INT_MAX)
        : documentPrototypes(documentPrototypes)
        , prototypes(prototypes)
        , status(status ? status : &ignoredStatus)
        , filtersLeft(maxFilters)
        , curvePointsLeft(maxCurvePoints)
    { }

    // A failed allocation frees the filters made here before it goes on up.
    GrowArray<ImageMod*> readElements(const XmlElement& element, int depth)
    {
        // Holds the filters of `mod` children only. Compounds from `submod` children go to
        // documentPrototypes, and other tags are skipped.
        GrowArray<ImageMod*> filters;
        try {
            for (const XmlElement& child : element.children) {
                if (child.tag == words().mod) {
                    // The unique_ptr keeps the filter until append has succeeded; if append
                    // throws, the filter is freed by it and not by the loop below, which knows
                    // just the filters already in the list.
                    std::unique_ptr<ImageMod> filter(readElement(child));
                    if (filter) {
                        filters.append(filter.get());
                        filter.release();
                    }
                } else if (child.tag == words().submod) {
                    readCompound(child, depth);
                }
            }
        } catch (const std::bad_alloc&) {
            for (ImageMod* filter : filters)
                delete filter;
            throw;
        }
        return filters;
    }

    // Gives a new filter that the caller owns, or null with the status set to incomplete.
    ImageMod* readElement(const XmlElement& mod)
    {
        const DocumentWords& w = words();
        const GrowString name = mod.attribute(w.name);
        // A missing `enabled` means on, and a missing `version` means 1.
        const bool enabled = !mod.hasAttribute(w.enabled) || numberOf(mod.attribute(w.enabled)) != 0.0;
        const int version = mod.hasAttribute(w.version) ? truncatedInt(numberOf(mod.attribute(w.version))) : 1;

        const ImageMod* prototype = nullptr;
        // The document's own compounds come before the program's filters, so a compound that
        // shares a built-in name wins. Without any program prototypes, neither list is searched
        // and the element fails.
        if (prototypes.count > 0) {
            prototype = lastNamed(documentPrototypes, name);
            if (!prototype)
                prototype = lastNamed(prototypes, name);
        }
        // The whole clone is charged before it is made. A compound of two filters counts 3, one
        // holding two of those 7, the next 15: a short document can describe a huge tree, and
        // charging afterwards would be too late to stop it.
        if (!prototype || !spend(filterCount(*prototype)))
            return fail();
        std::unique_ptr<ImageMod> filter(prototype->clone());
        if (!filter)
            return fail();
        filter->enabled = enabled;
        // Set before the children are applied, so the stored values land on a filter that already
        // has the document's version.
        filter->setVersion(version);
        for (const XmlElement& child : mod.children) {
            if (child.tag == w.attr)
                readAttribute(*filter, child);
            else if (child.tag == w.var && !readVariable(*filter, child, curvePointsLeft))
                fail();
        }
        return filter.release();
    }

private:
    // A `submod` at depth d makes a compound nested d + 1 levels deep.
    void readCompound(const XmlElement& submod, int depth)
    {
        // Stops the recursion between readElements and this function. The contents of a `submod`
        // that is too deep are not read at all.
        if (depth >= kMaxCompoundDepth) {
            fail();
            return;
        }
        // Inner compounds are appended to the same flat list, ahead of this one, so later elements
        // find them by name even outside this `submod`.
        GrowArray<ImageMod*> subs = readElements(submod, depth + 1);
        // The contents were charged as they were cloned, so the compound adds 1 for itself. A
        // compound of two filters used once costs 3 here and 3 for the clone its `mod` makes, 6 in
        // all.
        if (!spend(1)) {
            for (ImageMod* sub : subs)
                delete sub;
            fail();
            return;
        }
        std::unique_ptr<ImageModCompound> compound;
        // Until the array is copied into the compound, the subs belong to this function. On a
        // failure before that point they are deleted here, each once, whether or not the compound
        // exists yet.
        try {
            compound = std::make_unique<ImageModCompound>(submod.attribute(words().name).c_str());
            compound->subFilters = subs;
        } catch (const std::bad_alloc&) {
            if (compound)
                compound->subFilters.clear(); // not yet its own
            for (ImageMod* sub : subs)
                delete sub;
            throw;
        }
        // If append throws, the unique_ptr still owns the compound and frees it together with its
        // contents.
        documentPrototypes.append(compound.get());
        compound.release();
    }

    // All or nothing: with 2 left, a request for 3 is refused and takes nothing, so a later single
    // filter still fits.
    bool spend(int filters)
    {
        if (filters > filtersLeft)
            return false;
        filtersLeft -= filters;
        return true;
    }

    // Records the failure without stopping the read. It replaces a kDocumentNewerVersion set
    // earlier, so incomplete is the status that remains. The null result lets a caller write
    // `return fail()`.
    ImageMod* fail()
    {
        *status = kDocumentIncomplete;
        return nullptr;
    }

    GrowArray<ImageMod*>& documentPrototypes;
    const GrowArray<ImageMod*>& prototypes;
    int ignoredStatus = 0;
    // Not null: it points at ignoredStatus when the caller passes none, so a reader must not be
    // copied or moved.
    int* status;
    int filtersLeft;
    int curvePointsLeft;
};

// Changes the status only on trouble, so the callers set kDocumentRead beforehand.
GrowArray<ImageMod*> readDocument(const XmlElement& holder, const GrowArray<ImageMod*>& prototypes, int* status,
                                  int maxFilters = kMaxDocumentFilters, int maxCurvePoints = INT_MAX)
{
    int ignored = 0;
    int& result = status ? *status : ignored;
    // A holder left empty because nothing could be loaded also ends here.
    if (holder.children.count == 0 || !(holder.children[0].tag == words().filter)) {
        result = kDocumentIncomplete;
        return GrowArray<ImageMod*>();
    }
    const XmlElement& root = holder.children[0];
    // A newer document is still read as far as its filters are known; the status only tells the
    // caller about it.
    if (truncatedInt(numberOf(root.attribute(words().version))) > kFilterDocumentVersion)
        result = kDocumentNewerVersion;
    GrowArray<ImageMod*> documentPrototypes;
    DocumentReader reader(documentPrototypes, prototypes, &result, maxFilters, maxCurvePoints);
    GrowArray<ImageMod*> filters;
    try {
        filters = reader.readElements(root, 0);
    } catch (const std::bad_alloc&) {
        // The filters read so far were freed by readElements on the way out.
        setFailureReasonFromErrno(ENOMEM);
        result = kDocumentIncomplete;
    }
    // Runs after success and failure alike. The filters returned are clones, so they do not need
    // the document's compounds any more, and the caller's own prototypes are not touched.
    for (ImageMod* prototype : documentPrototypes)
        delete prototype;
    return withExactSlots(filters);
}

} // namespace

bool writeFilterDocument(const GrowArray<ImageMod*>& filters, const GrowString& path)
{
    XmlElement holder;
    XmlElement* root = holder.addChild("filter", "");
    root->setAttribute("version", GrowString(kFilterDocumentVersion));
    // Null entries are skipped, so they leave no gap in the document.
    for (const ImageMod* filter : filters)
        if (filter)
            writeFilterElement(*filter, *root);
    return holder.saveChildren(path);
}

GrowArray<ImageMod*> readFilterDocument(const GrowString& path, const GrowArray<ImageMod*>& prototypes, int* status)
{
    if (status)
        *status = kDocumentRead;
    // Cleared before the read, so that a reason found afterwards belongs to this document.
    clearFailureReason();
    XmlElement holder;
    // Opening a FIFO or a device would wait for a writer that may never come.
    if (pathIsRegularFile(path.c_str()))
        holder.loadChildren(path);
    return readDocument(holder, prototypes, status);
}

GrowArray<ImageMod*> readFilterDocumentText(
    const char* bytes, std::size_t size, const GrowArray<ImageMod*>& prototypes, int* status, int maxFilters,
    int maxCurvePoints)
{
    if (status)
        *status = kDocumentRead;
    clearFailureReason();
    XmlElement holder;
    // Null bytes leave the holder empty, which readDocument reports as incomplete.
    if (bytes)
        holder.parseChildren(bytes, size);
    // The caller can lower the filter limit but not raise it above kMaxDocumentFilters. Negative
    // limits become 0: -5 filters allows none.
    return readDocument(holder, prototypes, status, std::clamp(maxFilters, 0, kMaxDocumentFilters),
                        std::max(maxCurvePoints, 0));
}

void writeFilterElement(const ImageMod& filter, XmlElement& parent)
{
    // Writes the contents first and the `mod` after them, the order the reader needs. Both carry
    // the same name, which is the sole link between them.
    if (const ImageModCompound* compound = asCompound(filter)) {
        XmlElement* submod = parent.addChild("submod", "");
        submod->setAttribute("name", filter.name);
        for (const ImageMod* sub : compound->subFilters)
            if (sub)
                writeFilterElement(*sub, *submod);
    }
    // Added once `submod` is complete: the pointer from addChild lies among the parent's children,
    // and adding a sibling may move them.
    XmlElement* mod = parent.addChild("mod", "");
    mod->setAttribute("name", filter.name);
    mod->setAttribute("version", GrowString(filter.version));
    mod->setAttribute("enabled", filter.enabled ? "1" : "0");
    for (const ImageModVariable* variable : filter.variables) {
        XmlElement* var = mod->addChild("var", "");
        var->setAttribute("name", variable->name);
        var->setAttribute("type", typeWordOf(variable->typeId()));
        // The offset is written only for curves shown in that style; others get a new curve's
        // offset when read.
        if (variable->controlStyle == kHueCurveStyle && variable->curve())
            var->setAttribute("hueOffset", GrowString(variable->curve()->hueOffset));
        writeValue(*variable, *var);
    }
    // Stops at the shorter list, so a name without a value is not written.
    for (int i = 0; i < filter.attributeNames.count && i < filter.attributeValues.count; ++i) {
        XmlElement* attr = mod->addChild("attr", filter.attributeValues[i]);
        attr->setAttribute("name", filter.attributeNames[i]);
    }
}

// Compounds found here stay in documentPrototypes after the call, and the caller deletes them. The
// status is written only on failure, so it must be set beforehand, and each call starts with the
// full filter allowance.
GrowArray<ImageMod*> readFilterElements(const XmlElement& element, GrowArray<ImageMod*>& documentPrototypes,
    const GrowArray<ImageMod*>& prototypes, int* status)
{
    DocumentReader reader(documentPrototypes, prototypes, status, kMaxDocumentFilters);
    return reader.readElements(element, 0);
}

// The copy below duplicates pointers, not filters; it exists because the reader takes a list it
// may append to. The caller owns the result, which is null on failure.
ImageMod* readFilterElement(const XmlElement& mod, const GrowArray<ImageMod*>& documentPrototypes,
    const GrowArray<ImageMod*>& prototypes, int* status)
{
    // The reader appends only compounds of `submod` elements, which a `mod` has none of.
    GrowArray<ImageMod*> unchanged = documentPrototypes;
    DocumentReader reader(unchanged, prototypes, status, kMaxDocumentFilters);
    return reader.readElement(mod);
}

// Makes a compound whose contents come from a file. It is named after the file even when nothing
// could be read, so a failed load is an empty compound under the expected name.
ImageModCompound::ImageModCompound(const GrowString& path, GrowArray<ImageMod*> prototypes, int* status)
    : ImageModCompound("File Filter")
{
    filePath = path;
    // Decided by the extension in either case, such as "TLF"; a file with another extension is not
    // opened.
    if (TSString(path.fileExtension().c_str()).equalsIgnoreCase("tlf")) {
        subFilters = readFilterDocument(path, prototypes, status);
    } else if (status) {
        *status = kDocumentIncomplete; // not a filter document
    }
    // "my_best_look.tlf" is offered as "my best look".
    const GrowString name = path.fileName().withoutExtension().replaceAll("_", " ");
    setNames(name, GrowString(""));
}
