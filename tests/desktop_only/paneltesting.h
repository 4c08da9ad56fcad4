#pragma once

// A titled filter for the panel tests that reports its deletion.

#include "filters/engine/imagemod.h"

class TitledFilter : public ImageMod
{
public:
    explicit TitledFilter(const char* title, bool* deleted = nullptr) : ImageMod("Titled", title), deleted(deleted) {}
    ~TitledFilter() override
    {
        if (deleted)
            *deleted = true;
    }
    ImageMod* clone() const override { return new TitledFilter(""); }

    bool* deleted;
};
