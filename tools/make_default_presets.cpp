// Writes the default presets built on film looks and borders into the folder of the
// default presets, through the program's own filter-document writer:
//
//     build/tools/make_default_presets resources/prefs/default_favorite_filters_cinema
//
// The other default presets are plain files of that folder. The written documents are
// committed; run this again after changing a recipe below.

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/utility/filterfiles.h"

#include <cstdio>
#include <vector>

namespace {

// A float setting, or a colour (0 .. 255) when green is given.
struct Setting
{
    const char* name;
    float value;
    float green = -1;
    float blue = -1;
};

struct Step
{
    const char* filter; // the name documents store
    std::vector<Setting> settings;
};

struct Preset
{
    const char* file; // section folder and preset name, without ".tlf"
    std::vector<Step> steps;
};

Step look(const char* name, float amount)
{
    return {name, {{"Amount", amount}}};
}

Step grain(float amount, float scale)
{
    return {"Grain", {{"Amount", amount}, {"Scale", scale}, {"Uniformity", 50}}};
}

Step temperature(float amount)
{
    return {"Colorize Temperature", {{"Amount", amount}}};
}

Step contrast(float amount)
{
    return {"Contrast", {{"Amount", amount}, {"Center", 90}}};
}

Step saturation(float amount)
{
    return {"Saturation", {{"Amount", amount}}};
}

Step exposure(float amount)
{
    return {"Exposure", {{"Amount", amount}}};
}

Step matte(float amount)
{
    return {"Matte Adjustment", {{"Amount", amount}, {"Shadow Bias", 0}}};
}

Step vignette(float amount)
{
    return {"Vignette", {{"Amount", amount}, {"Sharpness", 50}, {"Radius", 1}}};
}

Step pictureBorder(const char* id)
{
    return {id, {}};
}

const std::vector<Preset>& presets()
{
    static const std::vector<Preset> list = {
        // Still film stocks: each its camera look, tuned.
        {"Film Stock Still/Cine 800T", {look("Skater", 0.5f), temperature(-0.3f), {"Highlights", {{"Amount", 1.2f}}}}},
        {"Film Stock Still/Ektar 100", {look("Magazine", 0.8f), saturation(1.15f)}},
        {"Film Stock Still/Gold 200", {look("1974", 0.6f), temperature(0.25f)}},
        {"Film Stock Still/Portrait 160", {look("Wedding", 1.0f), saturation(0.9f)}},
        {"Film Stock Still/Slide 100", {look("Lolo", 0.7f), contrast(1.15f)}},
        {"Film Stock Still/Superia 400",
            {look("Poolside", 0.5f), {"Color Balance", {{"Amount", 1}, {"Red", -2}, {"Green", 4}, {"Blue", 0}}},
                grain(15, 25)}},
        // Motion picture stocks: lighter looks under the stock's balance and grain.
        {"Film Stock Motion/Daylight 250", {look("Italiano", 0.4f), temperature(0.1f), grain(12, 25)}},
        {"Film Stock Motion/Fine Grain 50", {look("Wedding", 0.5f), contrast(1.15f), grain(6, 10)}},
        {"Film Stock Motion/Night Stock 800", {look("Skater", 0.6f), temperature(-0.15f), exposure(1.1f)}},
        {"Film Stock Motion/Print Film 2383",
            {look("Magazine", 0.5f), {"Split Tone", {{"Amount", 0.3f}}}, contrast(1.2f)}},
        {"Film Stock Motion/Reversal 100D", {look("Lolo", 0.5f), contrast(1.25f)}},
        {"Film Stock Motion/Tungsten 500", {look("Poolside", 0.4f), temperature(-0.25f), grain(20, 25)}},
        // Black-and-white stocks on the black-and-white looks.
        {"B+W Films/Tri 400", {grain(30, 25), look("1962", 1.0f)}},
        {"B+W Films/Double X", {grain(20, 30), look("Mono", 1.0f)}},
        // Old pictures, several in the frame of their time.
        {"Vintage/Faded Instant", {look("Instant", 0.8f), matte(0.3f), pictureBorder("Insta")}},
        {"Vintage/Old Movie", {look("1958", 0.6f), grain(40, 25), vignette(0.5f)}},
        {"Vintage/Seventies", {look("1974", 1.0f), temperature(0.2f)}},
        {"Vintage/Sixties Slide", {look("Autochrome", 0.7f), pictureBorder("White Slide")}},
        {"Vintage/Sun Bleached", {look("Poolside", 0.8f), exposure(1.1f)}},
        {"Vintage/Yellowed Print", {look("Helga", 0.6f), temperature(0.3f), matte(0.35f), pictureBorder("Print-W")}},
        {"Mattes/Soft Matte", {look("Matte", 0.5f)}},
        {"Mattes/Heavy Matte", {look("Matte", 1.0f), matte(0.4f)}},
        {"Film Techniques/Cross Processed", {look("Colorcross", 1.0f)}},
        {"Film Techniques/Toy Camera", {look("Helga", 1.0f), vignette(0.3f)}},
        // Frames to finish a picture with.
        {"Toolkits/White Frame", {{"Custom Straight", {{"Thickness", 5}, {"Color", 255, 255, 255}}}}},
        {"Toolkits/Black Frame", {{"Custom Straight", {{"Thickness", 3}, {"Color", 0, 0, 0}}}}},
        {"Toolkits/Rounded Frame", {{"Custom Rounded", {{"Thickness", 4}, {"Rounding", 30}, {"Color", 255, 255, 255}}}}},
        {"Toolkits/Square Fill", {{"Fill Out", {{"Aspect Ratio", 1}, {"Color", 255, 255, 255}}}}},
        {"Classic Photography/Contact Sheet", {contrast(1.1f), pictureBorder("35mm Bleed")}},
        {"Classic Photography/Fine Print", {contrast(1.1f), saturation(0.9f), pictureBorder("Print-B")}},
    };
    return list;
}

ImageMod* prototypeNamed(const FilterRegistry& registry, const char* name)
{
    for (ImageMod* filter : registry.prototypes())
        if (filter->name == GrowString(name))
            return filter;
    return nullptr;
}

// The step's filter with its settings, new; null (after a message) for a name the
// program does not know.
ImageMod* makeStep(const FilterRegistry& registry, const Step& step)
{
    const ImageMod* prototype = prototypeNamed(registry, step.filter);
    if (!prototype) {
        std::fprintf(stderr, "no filter named \"%s\"\n", step.filter);
        return nullptr;
    }
    ImageMod* filter = prototype->clone();
    for (const Setting& setting : step.settings) {
        ImageModVariable* variable = filter->variableNamed(GrowString(setting.name));
        const bool colour = setting.green >= 0;
        if (!variable || (colour ? !variable->colorData() : !variable->floatData())) {
            std::fprintf(stderr, "\"%s\" has no %s setting \"%s\"\n", step.filter, colour ? "colour" : "number",
                setting.name);
            delete filter;
            return nullptr;
        }
        if (colour)
            variable->setColor(setting.value, setting.green, setting.blue, 255);
        else
            variable->floatData()->value = setting.value;
    }
    return filter;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <default presets folder>\n", argv[0]);
        return 2;
    }
    FilterRegistry registry;
    fillFilterRegistry(registry);
    int failures = 0;
    for (const Preset& preset : presets()) {
        GrowArray<ImageMod*> filters;
        bool made = true;
        for (const Step& step : preset.steps) {
            ImageMod* filter = makeStep(registry, step);
            made = made && filter;
            if (filter)
                filters.append(filter);
        }
        const GrowString path = GrowString(argv[1]) + "/" + preset.file + ".tlf";
        if (!made || !writeFilterStack(filters, path, false)) {
            std::fprintf(stderr, "%s not written\n", path.c_str());
            ++failures;
        }
        for (ImageMod* filter : filters)
            delete filter;
    }
    return failures == 0 ? 0 : 1;
}
