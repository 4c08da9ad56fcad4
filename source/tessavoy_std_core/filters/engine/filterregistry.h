#pragma once

// FilterRegistry: the prototypes that filter documents name by id. A document stores
// settings, not code; the reader clones the prototype whose id name the document gives
// and applies the stored settings to the clone. The catalogue fills the program's one
// registry at start-up, before any document is read; from then on it is only read, so
// it takes no lock.
//
//     int status = 0;
//     GrowArray<ImageMod*> stack = readFilterDocument(path, filterRegistry().prototypes(), &status);

#include "filters/engine/imagemod.h"

class FilterRegistry
{
public:
    FilterRegistry() = default;
    ~FilterRegistry();
    FilterRegistry(const FilterRegistry&) = delete;
    FilterRegistry& operator=(const FilterRegistry&) = delete;

    // Takes ownership of the prototype; null is ignored.
    void add(ImageMod* prototype);
    // Of several prototypes with that id the one added last, as the document reader
    // chooses; null when there is none.
    const ImageMod* find(const GrowString& id) const;
    // The prototypes in the order they were added. The list is the caller's; the
    // filters stay the registry's.
    GrowArray<ImageMod*> prototypes() const { return entries; }
    int count() const { return entries.count; }
    // Deletes every prototype.
    void clear();

private:
    GrowArray<ImageMod*> entries; // owned
};

// The program's registry.
FilterRegistry& filterRegistry();
