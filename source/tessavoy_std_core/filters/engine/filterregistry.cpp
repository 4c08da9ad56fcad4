/*
 * Holds prototypes in one owning list, so pointers from find or a copied list dangle once clear or
 * the destructor has run.
 */
#include "filters/engine/filterregistry.h"

FilterRegistry::~FilterRegistry()
{
    clear();
}

void FilterRegistry::add(ImageMod* prototype)
{
    if (prototype)
        entries.append(prototype);
}

const ImageMod* FilterRegistry::find(const GrowString& id) const
{
    for (int i = entries.count - 1; i >= 0; --i)
        if (entries[i]->name == id)
            return entries[i];
    return nullptr;
}

void FilterRegistry::clear()
{
    for (ImageMod* prototype : entries)
        delete prototype;
    // Emptying the list keeps a later clear from deleting twice.
    entries.clear();
}

FilterRegistry& filterRegistry()
{
    static FilterRegistry registry;
    return registry;
}
