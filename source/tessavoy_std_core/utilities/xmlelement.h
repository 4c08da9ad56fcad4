#pragma once

// XmlElement: the program's small XML tree, used for filter documents and the
// preferences file. Children are held by value; copying an element copies its subtree.
// A document is the list of children of a holder element whose own tag, text and
// attributes are never written.
//
// Pointers returned by findChild, childOrNew and addChild point into the parent's
// children block and stay valid only until a child is added to that parent or to any
// element above it.
//
// Texts and attribute values are escaped when written (&amp; &lt; &gt; &quot;, and
// character references for blanks at either end of a text) and unescaped when read;
// files without escapes read as they always did.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What XmlElement::loadChildren found at the path.
enum XmlLoadStatus : int
{
    kXmlLoaded = 0,     // the file was read, whatever it held
    kXmlNoFile = 1,     // nothing there, or an empty path
    kXmlUnreadable = 2, // the file is there but could not be read whole, or is too large
};

// Filter documents and preferences are small; a larger file is not read at all.
constexpr std::uint64_t kMaxXmlFileBytes = std::uint64_t(256) << 20;

class XmlElement
{
public:
    GrowArray<XmlElement> children;
    GrowString text;
    GrowString tag;
    GrowArray<GrowString> attributeNames;  // parallel to attributeValues
    GrowArray<GrowString> attributeValues;

    // Tag and text empty and unallocated: every slot of a children block is one of
    // these, so a block costs one allocation, not two more per slot.
    XmlElement();
    XmlElement(const GrowString& newTag, const GrowString& newText);

    XmlElement* findChild(const GrowString& childTag); // first child with that tag, or null
    XmlElement* childOrNew(const GrowString& childTag);
    XmlElement* addChild(GrowString childTag, GrowString childText);

    bool hasAttribute(const GrowString& name) const;
    GrowString attribute(const GrowString& name) const; // empty when missing
    // Removes an attribute of that name, then appends the pair at the end.
    void setAttribute(GrowString name, GrowString value);
    void setText(GrowString newText);

    // Writes this element and its subtree, indented two spaces per depth level.
    void write(std::FILE* file, int depth) const;

    // Writes every child at depth 0 to the file at the UTF-8 path. The file is written
    // beside the target and put in place only when complete; false when that failed,
    // and an existing file is then left as it was.
    bool saveChildren(const GrowString& path) const;

    // Appends the top-level elements of the file at the UTF-8 path to the children and
    // tells what it found (XmlLoadStatus). An empty path, a missing file, a file that
    // cannot be read and one larger than kMaxXmlFileBytes change nothing; the failure
    // reason (platform/failurereason.h) then says why.
    int loadChildren(const GrowString& path);

    // The same for XML text held in memory. When the memory runs out, the elements read
    // until then stay and the failure reason says so.
    void parseChildren(const char* bytes, std::size_t size);
};
