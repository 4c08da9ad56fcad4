#pragma once

// Helpers of the preview tests: a filter that adds a level to every colour sample and
// counts its living instances, crops by fractions, and waiting for preview jobs.

#include "screendevicepixelratio.h"
#include "tsimagewithprocessing.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/utility/imagemodcrop.h"
#include "utilities/floatimage.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <atomic>

// Adds its Level to red, green and blue. Every instance, clones included, is counted
// while it lives, so a test sees clones that were never freed.
class AddLevelFilter : public ImageMod
{
public:
    explicit AddLevelFilter(float level, const char* name = "Add Level") : ImageMod(GrowString(name), GrowString(""))
    {
        addVariable(ImageModVariable("Level").setFloat(level, -255, 255, false, false));
        ++living();
    }
    ~AddLevelFilter() override { --living(); }
    ImageMod* clone() const override { return new AddLevelFilter(0, name.c_str()); }
    void processFloat(FloatImage& image, const FilterRenderContext*) override
    {
        const float level = floatAt(0);
        for (int y = 0; y < image.height; ++y) {
            float* row = image.row(y);
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * image.channels + c] += level;
        }
    }
    static std::atomic<int>& living()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

// A crop cutting the given fractions away at the left, right, top and bottom.
inline ImageModCrop* cropBy(float left, float right, float top, float bottom)
{
    auto* crop = new ImageModCrop();
    const float m[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i)
        crop->variableAt(1 + i)->ensureFloat()->value = m[i];
    return crop;
}

// A preset as the side panel holds one: a compound of copies of the filters (deleted).
inline ImageModCompound* presetOf(const char* name, std::initializer_list<ImageMod*> filters)
{
    auto* preset = new ImageModCompound(name);
    for (ImageMod* filter : filters) {
        preset->addCopyOf(*filter);
        delete filter;
    }
    return preset;
}

// Waits for the preview's jobs, then lets their repaint requests arrive.
inline void settlePreview(TSImageWithProcessing& preview)
{
    preview.waitForJobs();
    QCoreApplication::processEvents();
}

// The screen's device pixel ratio as the widgets read it, for as long as it lives.
struct ScopedPixelRatio
{
    explicit ScopedPixelRatio(float ratio) : previous(screenDevicePixelRatio) { screenDevicePixelRatio = ratio; }
    ~ScopedPixelRatio() { screenDevicePixelRatio = previous; }
    float previous;
};
