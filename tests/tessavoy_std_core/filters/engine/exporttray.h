#pragma once

// The tray of a typical export, shared by the identity test and the benchmarks: crop
// with 3 degrees of straightening, Exposure 1.3 and a maximum size.

#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodcrop.h"
#include "utilities/growarray.h"

struct ExportTray
{
    ImageModCrop crop;
    ImageModExposure exposure{1.3f};
    ImageModConstrainSize size{2};
    GrowArray<ImageMod*> list;

    explicit ExportTray(float maximumSize)
    {
        const float settings[5] = {3.0f, 0.05f, 0.05f, 0.1f, 0.0f}; // straighten, left, right, top, bottom
        for (int i = 0; i < 5; ++i)
            crop.variableAt(i)->ensureFloat()->value = settings[i];
        size.variableAt(2)->ensureFloat()->value = maximumSize;
        size.variableChanged(2);
        list.append(&crop);
        list.append(&exposure);
        list.append(&size);
    }
    ExportTray(const ExportTray&) = delete;
    ExportTray& operator=(const ExportTray&) = delete;
};
