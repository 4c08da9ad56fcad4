#pragma once

// Filter documents (.tlf): a stack of filters with every setting as XML text. Presets,
// saved stacks and the members of the installed filter archives are such files.
//
//     <filter version="4">
//       <mod name="Exposure Curve" version="2" enabled="1">
//         <var name="Amount" type="float">1.000000</var>
//         <var name="Curve" type="curve">0.000000 0.717105 0.367692 0.523026 1.000000 0.500000 </var>
//       </mod>
//     </filter>
//
// A compound is a `submod` holding its sub-filters, followed under the same parent by
// its own `mod` of the same name. The reader keeps the compound of a `submod` as a
// document prototype, searched before the caller's prototypes, so that the `mod` after
// it (and any later `mod` of that name) is read as that compound.
//
// The reader trusts nothing in the file: a setting stored as another kind than the
// filter's own is left alone, compounds nest at most kMaxCompoundDepth levels and one
// document makes at most kMaxDocumentFilters filters, so a small file cannot make the
// reader build an enormous stack out of nested copies.

#include "filters/engine/imagemod.h"

#include <climits>
#include <cstddef>

class XmlElement;

// Status of a read.
enum FilterDocumentStatus : int
{
    kDocumentRead = 0, // everything was read
    kDocumentNewerVersion = 1, // the document is of a later version; read all the same
    kDocumentIncomplete = 2, // not a filter document, or some filter could not be made
};

constexpr int kFilterDocumentVersion = 4;
constexpr int kMaxCompoundDepth = 64;
constexpr int kMaxDocumentFilters = 4096; // every filter made, sub-filters included

// Writes the filters to the path, beside the target and renamed when complete. False
// when the file could not be written; an existing file is then left as it was.
bool writeFilterDocument(const GrowArray<ImageMod*>& filters, const GrowString& path);

// New filters, owned by the caller, cloned from the prototypes the document names; the
// filters of the prototype list stay the caller's. status (when not null) receives a
// FilterDocumentStatus. The list has exactly as many slots as filters. A file that
// cannot be read, one larger than kMaxXmlFileBytes (not read at all) or a document too
// large for the memory gives kDocumentIncomplete with the failure reason set
// (platform/failurereason.h).
GrowArray<ImageMod*> readFilterDocument(const GrowString& path, const GrowArray<ImageMod*>& prototypes, int* status);
// The same for a document held in memory, for a reader that must stay fast on any bytes
// (the fuzz target): maxFilters lowers the bound on the filters made, and maxCurvePoints
// bounds the points of all the curves read, each costing a rebuild of its table. A curve
// past what is left is not read (its setting stays) and the document is incomplete.
GrowArray<ImageMod*> readFilterDocumentText(const char* bytes, std::size_t size,
                                            const GrowArray<ImageMod*>& prototypes, int* status,
                                            int maxFilters = kMaxDocumentFilters,
                                            int maxCurvePoints = INT_MAX);

// Appends the filter's elements to the parent: its `mod`, after a `submod` for a compound.
void writeFilterElement(const ImageMod& filter, XmlElement& parent);

// The filters read from the element's children. Compounds of `submod` children are
// appended to documentPrototypes, which then owns them.
GrowArray<ImageMod*> readFilterElements(const XmlElement& element, GrowArray<ImageMod*>& documentPrototypes,
    const GrowArray<ImageMod*>& prototypes, int* status);

// The new filter of one `mod` element, or null (status 2) when no prototype has its name.
ImageMod* readFilterElement(const XmlElement& mod, const GrowArray<ImageMod*>& documentPrototypes,
    const GrowArray<ImageMod*>& prototypes, int* status);
