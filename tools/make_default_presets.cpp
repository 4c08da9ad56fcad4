// Writes every default preset into the folder of the default presets, through the
// program's own filter-document writer:
//
//     build/tools/make_default_presets resources/prefs/default_favorite_filters_cinema
//
// Each preset is one recipe below: the filters in order, with the settings that differ
// from the filter's defaults. The folder's documents are removed first, so the folder
// holds exactly the recipes. The written documents are committed; run this again after
// changing a recipe.

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodvariabledata.h"
#include "filters/utility/filterfiles.h"
#include "utilities/curve.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A colour as the recipes write it, with parts from 0 to 255. It is a type of its own so that a
// Setting built from it picks the colour constructor.
struct Rgb
{
    // These stay in the 0 to 255 scale all the way: the Setting copies them and apply passes them
    // on unscaled, so rgb(8, 62, 72) arrives as 8, 62, 72.
    float red, green, blue;
};

// Wraps the text of a list entry, so that it is a different type from the other values and the
// compiler picks the Setting constructor for choices.
struct Choice
{
    // Not owned: the recipes pass string literals, which live as long as the program.
    const char* entry; // the shown name
};

// Wraps a flat list of coordinates for a curve or for positions in the picture; which of the two
// it is gets decided by the kind given to the Setting.
struct Points
{
    std::vector<float> xy; // x y pairs
};

// One named value for a filter. The constructor chosen by the value's type fixes the kind, and the
// kind tells apply which member to read and which sort of variable to expect. The constructors are
// not explicit, so a recipe can write {"Amount", 0.6f} in braces.
struct Setting
{
    // A new kind needs a constructor, or an explicit argument as for kPixel, and a case in apply;
    // without the case apply returns false and the preset is not written.
    enum Kind
    {
        kNumber,
        kColour,
        // The only kind that uses entry instead of numbers.
        kChoice,
        kCurve,
        // Stored just like a curve, as x y pairs, but apply looks for the variable's pixel data
        // instead of its curve.
        kPixel,
    };

    // The braces in numbers{value} matter: they make a list of one element holding the value. With
    // parentheses, 4 would be taken as a size and give four zeros.
    Setting(const char* name, float value) : name(name), kind(kNumber), numbers{value} { }
    // Keeps the order red, green, blue, which apply relies on when it reads elements 0, 1 and 2.
    Setting(const char* name, Rgb colour)
        : name(name), kind(kColour), numbers{colour.red, colour.green, colour.blue} { }
    // Leaves numbers empty, so nothing may read numbers[0] for this kind.
    Setting(const char* name, Choice choice) : name(name), kind(kChoice), entry(choice.entry) { }
    // Points alone mean a curve; a position has to ask for kPixel, as flare does. In kind(kind)
    // the outer name is the member and the inner one the parameter.
    Setting(const char* name, Points points, Kind kind = kCurve) : name(name), kind(kind), numbers(points.xy) { }

    // Must equal the name of one of the filter's variables, since makeStep looks the variable up
    // by it. The pointer is not owned and is a string literal in the recipes.
    const char* name;
    Kind kind;
    // One element for a number, three for a colour, x y pairs for a curve or a pixel position,
    // none for a choice.
    std::vector<float> numbers;
    // Set for kChoice and null for the other kinds.
    const char* entry = nullptr;
};

// One filter of a preset. The settings list may be empty: the filter then keeps the settings of
// its prototype, as the steps made by border do.
struct Step
{
    const char* filter; // the name documents store
    // Applied in this order, so if a name stood here twice, the later value would replace the
    // earlier one.
    std::vector<Setting> settings;
};

// One document to write: where it goes and which filters it holds.
struct Preset
{
    // The part before the slash becomes a subfolder. "Custom Example" has no slash, so it lands
    // directly in the given folder. Two presets with the same text here would aim at the same
    // path.
    const char* file; // section folder and preset name, without ".tlf"
    // The order is kept in the written stack, so grain before grey and grey before grain are
    // different presets.
    std::vector<Step> steps;
};

// This and the helpers below keep the table short: each turns a few arguments into a value or a
// Step whose filter and setting names are spelled in one place. A misspelt name still compiles and
// shows up only when the tool runs.
Rgb rgb(float red, float green, float blue) { return {red, green, blue}; }
Choice choice(const char* entry) { return {entry}; }
// Takes the list by value and moves it, so a list written in the call is not copied again here.
// The numbers are x y pairs: {0, 0, 0.5f, 0.62f, 1, 1} is the three points (0, 0), (0.5, 0.62) and
// (1, 1).
Points curve(std::vector<float> xy) { return {std::move(xy)}; }

// For filters that a recipe sets by their Amount alone; the name picks the filter, so
// look("Matte", 0.5f) is a different filter from the one matte() makes.
Step look(const char* name, float amount) { return {name, {{"Amount", amount}}}; }
// Sets nothing, so the border appears exactly as its prototype has it.
Step border(const char* id) { return {id, {}}; }
// The recipes give values on either side of 1 here: Darken passes 0.8 and Brighten 1.3. The same
// holds for contrast and saturation below.
Step exposure(float amount) { return {"Exposure", {{"Amount", amount}}}; }
Step brightness(float amount) { return {"Brightness", {{"Amount", amount}}}; }
Step contrast(float amount) { return {"Contrast", {{"Amount", amount}}}; }
Step saturation(float amount) { return {"Saturation", {{"Amount", amount}}}; }
// Signed, unlike exposure: the recipes use values around 0, with -0.3 for Cool Down and 0.3 for
// Warm Up.
Step temperature(float amount) { return {"Colorize Temperature", {{"Amount", amount}}}; }
// Values above 1 in the recipes, up to 2 for Lift Shadows.
Step shadows(float amount) { return {"Shadows", {{"Amount", amount}}}; }
// Used on both sides of 1: Recover Highlights passes 0.2 and Big Sky 1.4.
Step highlights(float amount) { return {"Highlights", {{"Amount", amount}}}; }
Step dynamics(float amount) { return {"Dynamics", {{"Amount", amount}}}; }
// On the same sort of scale as dynamics, with 30 to 85 in the recipes.
Step sharpen(float amount) { return {"Sharpen", {{"Amount", amount}}}; }
// Both numbers are on the larger scale, so Soft Skin passes 18 and 35, not 0.18 and 0.35.
Step blur(float amount, float mix) { return {"Blur", {{"Amount", amount}, {"Mix", mix}}}; }
Step matte(float amount, float shadowBias = 0)
{
    // Shadow Bias is written even when the recipe leaves it out, so the 0 in the signature
    // replaces the filter's own default. Shadow Matte passes 0.5 and Dark Matte -0.5.
    return {"Matte Adjustment", {{"Amount", amount}, {"Shadow Bias", shadowBias}}};
}
// The defaults here are this tool's and not the filter's: changing 50 or 1 changes each preset
// that leaves that argument out.
Step vignette(float amount, float sharpness = 50, float radius = 1)
{
    // vignette(0.45f, 20) gives Amount 0.45, Sharpness 20 and Radius 1. Amount may be negative, as
    // in White Vignette with -0.5.
    return {"Vignette", {{"Amount", amount}, {"Sharpness", sharpness}, {"Radius", radius}}};
}
Step grain(float amount, float scale, float uniformity = 50)
{
    // Uniformity is always written, as 50 if the recipe does not give it. The two extremes in the
    // table are Uneven Grain with 5 and Even Grain with 95.
    return {"Grain", {{"Amount", amount}, {"Scale", scale}, {"Uniformity", uniformity}}};
}
// Amount and scale come in the same order as for grain, but there is no uniformity to set.
Step noise(float amount, float scale) { return {"Noise", {{"Amount", amount}, {"Scale", scale}}}; }
Step balance(float red, float green, float blue)
{
    // Signed parts around 0, where 0 stands for a channel left alone: Remove Green Cast passes 3,
    // -6, 3 and its counterpart for magenta the same numbers with opposite signs.
    return {"Color Balance", {{"Red", red}, {"Green", green}, {"Blue", blue}}};
}
Step splitTone(float amount, Rgb dark, Rgb light)
{
    // Sets both colours. A recipe that wants the filter's own colours must write the step out with
    // Amount alone, as Print Film 2383 does.
    return {"Split Tone", {{"Amount", amount}, {"Dark Color", dark}, {"Light Color", light}}};
}
// Takes the colour first and the amount second, while splitTone and look have the amount first or
// last by their own order; the types differ, so a mix-up does not compile.
Step colorize(Rgb colour, float amount) { return {"Colorize Basic", {{"Color", colour}, {"Amount", amount}}}; }
Step colorFilter(Rgb colour, float amount) { return {"Color Filter", {{"Amount", amount}, {"Color", colour}}}; }
Step dye(Rgb colour, float amount) { return {"Dye", {{"Amount", amount}, {"Color", colour}}}; }
// Each argument is the whole colour given to that channel's setting. Channel Swap passes blue for
// Red, green for Green and red for Blue.
Step swap(Rgb red, Rgb green, Rgb blue) { return {"RGB Swap", {{"Red", red}, {"Green", green}, {"Blue", blue}}}; }
// Greyscale from the channels in these parts (percent).
Step grey(float red = 30, float green = 59, float blue = 11)
{
    // The defaults add up to 100, and so do the parts in each recipe, even with negative ones: the
    // Infrared Filter has -30 + 160 - 30 = 100. Nothing here checks the sum.
    return {"Greyscale Channel Mixer", {{"Red", red}, {"Green", green}, {"Blue", blue}}};
}
// Black and white through a coloured filter of this hue (degrees) and strength.
Step filtered(float hue, float amount = 100) { return {"Filtered B+W", {{"Amount", amount}, {"Hue", hue}}}; }
// Needs at least two points, or apply refuses it. The points (0, 1) and (1, 0) of Negative turn
// the line upside down.
Step toneCurve(Points points) { return {"Tone Curve", {{"Curve", points}}}; }
// The ratio is matched as text against the filter's shown names, so "2.39:1" and "Square" must be
// written exactly as the program shows them.
Step aspect(const char* ratio) { return {"Aspect Ratio", {{"Aspect", choice(ratio)}}}; }
// Variation is a plain number, not a choice; the recipes use whole numbers from 0 to 11.
Step lightLeak(float amount, float variation) { return {"Lightleak", {{"Amount", amount}, {"Variation", variation}}}; }
// A flare whose light sits at (x, y), fractions of the picture.
Step flare(float amount, float variation, float x, float y)
{
    // kPixel has to be named: without it the Points would become a curve setting, and apply would
    // look for a curve in Handle instead of a position.
    return {"Lens Flare", {{"Amount", amount}, {"Variation", variation}, {"Handle", Points{{x, y}}, Setting::kPixel}}};
}
Step bokeh(float amount, float density, float variation = 0)
{
    // Variation is written as 0 when left out, so Bokeh Evening fixes it as well.
    return {"Bokeh Lights", {{"Amount", amount}, {"Density", density}, {"Variation", variation}}};
}
// The shape is the filter's name, so this fits only filters with exactly these two settings to
// change. Rounded Frame also sets Rounding and is therefore written out in the table.
Step frame(const char* shape, float thickness, Rgb colour)
{
    return {shape, {{"Thickness", thickness}, {"Color", colour}}};
}

// The table of recipes that main walks. Filter, setting and entry names are plain text here and
// are checked against the registry only in makeStep, so run the tool after each edit to see
// whether they fit.
const std::vector<Preset>& presets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Steps without a helper are written out as {"Filter", {settings}}, with an empty inner
    // pair of braces for no settings.
    static const std::vector<Preset> list = {
        {"Custom Example", {exposure(1.15f), aspect("2.39:1")}},

        // Everyday colour and tone.
        {"Color Essentials/Bright and Clean", {exposure(1.15f), contrast(1.05f), saturation(1.08f)}},
        {"Color Essentials/Cool Down", {temperature(-0.3f)}},
        {"Color Essentials/Deep Contrast",
            {contrast(1.35f), toneCurve(curve({0, 0, 0.25f, 0.2f, 0.75f, 0.82f, 1, 1}))}},
        {"Color Essentials/Muted", {saturation(0.65f), matte(0.25f)}},
        {"Color Essentials/Vivid", {contrast(1.12f), saturation(1.35f)}},
        {"Color Essentials/Warm Up", {temperature(0.3f)}},
        {"Color Essentials/Soft Contrast", {contrast(0.78f), exposure(1.04f)}},
        {"Color Essentials/Punchy", {contrast(1.2f), saturation(1.2f), dynamics(35)}},
        {"Color Essentials/Airy", {exposure(1.25f), contrast(0.85f), saturation(0.9f)}},
        {"Color Essentials/Crisp", {sharpen(70), contrast(1.1f), dynamics(20)}},
        {"Color Essentials/Rich Color", {saturation(1.3f), exposure(0.92f), contrast(1.06f)}},
        {"Color Essentials/Golden", {temperature(0.5f), exposure(1.05f), saturation(1.05f)}},
        {"Color Essentials/Icy", {temperature(-0.55f), saturation(0.85f), exposure(1.06f)}},
        {"Color Essentials/Faded", {matte(0.45f), saturation(0.8f), contrast(0.9f)}},
        {"Color Essentials/Moody", {exposure(0.82f), saturation(0.8f), contrast(1.15f), vignette(0.3f)}},
        {"Color Essentials/Rosy", {balance(10, -5, 4), exposure(1.03f)}},

        // Skin first.
        {"Portrait/Golden Hour Portrait", {splitTone(0.3f, rgb(70, 40, 20), rgb(255, 200, 120)), temperature(0.12f)}},
        {"Portrait/Matte Portrait", {matte(0.4f), saturation(0.9f), exposure(1.04f)}},
        {"Portrait/Porcelain", {exposure(1.12f), saturation(0.78f), contrast(0.94f)}},
        {"Portrait/Soft Skin", {blur(18, 35), exposure(1.05f), saturation(0.95f)}},
        {"Portrait/Studio Pop", {contrast(1.2f), sharpen(40), vignette(0.25f)}},
        {"Portrait/Warm Glow", {temperature(0.18f), brightness(1.06f), vignette(0.3f)}},
        {"Portrait/Natural Skin", {temperature(0.08f), saturation(0.9f), shadows(1.25f)}},
        {"Portrait/Bright Portrait", {exposure(1.22f), contrast(0.95f), highlights(0.9f)}},
        {"Portrait/Rosy Cheeks", {balance(8, -4, 2), saturation(1.08f)}},
        {"Portrait/Bronze", {temperature(0.32f), contrast(1.12f), saturation(1.12f)}},
        {"Portrait/Low Key Portrait", {exposure(0.8f), contrast(1.2f), vignette(0.55f)}},
        {"Portrait/Dreamy", {blur(30, 40), exposure(1.1f), matte(0.2f)}},
        {"Portrait/Editorial", {look("Magazine", 0.6f), contrast(1.1f)}},
        {"Portrait/Cool Portrait", {temperature(-0.22f), saturation(0.88f), exposure(1.05f)}},
        {"Portrait/Soft Focus", {blur(45, 45), vignette(0.2f)}},
        {"Portrait/Wedding Day", {look("Wedding", 0.8f), exposure(1.05f)}},

        // Tone of film prints.
        {"Film Tone/Bleach Bypass", {saturation(0.45f), contrast(1.35f), exposure(0.96f)}},
        {"Film Tone/Cool Night", {temperature(-0.4f), exposure(0.85f), saturation(0.8f)}},
        {"Film Tone/Cross Process",
            {{"RGB Curves",
                 {{"Red", curve({0, 0, 0.3f, 0.22f, 0.7f, 0.8f, 1, 1})},
                     {"Green", curve({0, 0.03f, 0.5f, 0.55f, 1, 1})},
                     {"Blue", curve({0, 0.12f, 0.5f, 0.45f, 1, 0.85f})}}},
                saturation(1.1f)}},
        {"Film Tone/Faded Print",
            {toneCurve(curve({0, 0.12f, 0.5f, 0.52f, 1, 0.94f})), matte(0.3f), saturation(0.85f)}},
        {"Film Tone/Teal and Orange", {splitTone(0.35f, rgb(8, 62, 72), rgb(255, 176, 96)), contrast(1.1f)}},
        {"Film Tone/Warm Negative",
            {temperature(0.25f), toneCurve(curve({0, 0.04f, 0.25f, 0.23f, 0.75f, 0.78f, 1, 0.97f})), matte(0.2f)}},
        {"Film Tone/Amber Tone", {splitTone(0.4f, rgb(90, 50, 10), rgb(255, 210, 140)), contrast(1.05f)}},
        {"Film Tone/Cold Film", {temperature(-0.3f), contrast(1.15f), matte(0.15f)}},
        {"Film Tone/Teal Shadows", {splitTone(0.45f, rgb(0, 70, 80), rgb(235, 235, 225))}},
        {"Film Tone/Sunset Print", {splitTone(0.4f, rgb(70, 20, 90), rgb(255, 170, 80)), saturation(1.1f)}},
        {"Film Tone/Silver Retention",
            {saturation(0.65f), contrast(1.2f), toneCurve(curve({0, 0, 0.3f, 0.24f, 1, 1}))}},
        {"Film Tone/Low Contrast Film", {contrast(0.72f), matte(0.2f), saturation(0.9f)}},
        {"Film Tone/Slide Film", {look("Lolo", 0.8f), saturation(1.2f)}},
        {"Film Tone/Seventies Print",
            {temperature(0.3f), matte(0.25f), saturation(0.8f), toneCurve(curve({0, 0.05f, 0.5f, 0.55f, 1, 0.95f}))}},
        {"Film Tone/Italian Summer",
            {temperature(0.25f), saturation(1.15f), contrast(1.1f),
                splitTone(0.2f, rgb(40, 60, 70), rgb(255, 210, 150))}},
        {"Film Tone/Green Shadows",
            {{"RGB Curves",
                 {{"Green", curve({0, 0.1f, 0.5f, 0.52f, 1, 1})}, {"Red", curve({0, 0, 0.5f, 0.48f, 1, 1})}}},
                contrast(1.05f)}},

        // Skies, leaves, water and light.
        {"Landscape/Autumn", {temperature(0.35f), saturation(1.2f), contrast(1.05f)}},
        {"Landscape/Big Sky", {highlights(1.4f), contrast(1.08f), saturation(1.1f), temperature(-0.08f)}},
        {"Landscape/Clear Air", {dynamics(40), contrast(1.1f)}},
        {"Landscape/Desert Heat", {temperature(0.5f), contrast(1.15f), exposure(1.05f)}},
        {"Landscape/Lush", {saturation(1.25f), balance(-3, 5, -2)}},
        {"Landscape/Misty Morning", {matte(0.45f), exposure(1.1f), saturation(0.7f)}},
        {"Landscape/Golden Hour", {temperature(0.4f), splitTone(0.25f, rgb(60, 30, 10), rgb(255, 190, 110))}},
        {"Landscape/Twilight", {temperature(-0.45f), exposure(0.85f), saturation(1.15f), vignette(0.25f)}},
        {"Landscape/Forest", {balance(-6, 8, -4), exposure(0.92f), contrast(1.1f)}},
        {"Landscape/Snow", {exposure(1.25f), temperature(-0.15f), contrast(1.05f)}},
        {"Landscape/Mountain Clarity", {dynamics(60), sharpen(50), saturation(1.05f)}},
        {"Landscape/Sunset Glow", {temperature(0.65f), saturation(1.2f), vignette(0.3f)}},
        {"Landscape/Dramatic Sky", {contrast(1.3f), highlights(0.75f), saturation(0.9f), vignette(0.35f)}},
        {"Landscape/Spring", {saturation(1.15f), balance(-2, 4, -1), exposure(1.08f)}},
        {"Landscape/Overcast Fix", {contrast(1.2f), temperature(0.15f), dynamics(30)}},
        {"Landscape/Winter", {temperature(-0.35f), saturation(0.7f), exposure(1.1f)}},

        // One fault each, fixed.
        {"Color Correction/Auto Balance", {{"Auto Exposure", {}}}},
        {"Color Correction/Lift Shadows", {shadows(2)}},
        {"Color Correction/Neutralise Cool Cast", {temperature(0.4f)}},
        {"Color Correction/Neutralise Warm Cast", {temperature(-0.4f)}},
        {"Color Correction/Remove Green Cast", {balance(3, -6, 3)}},
        {"Color Correction/Remove Magenta Cast", {balance(-3, 6, -3)}},
        {"Color Correction/Recover Highlights", {highlights(0.2f)}},
        {"Color Correction/Open Midtones", {toneCurve(curve({0, 0, 0.5f, 0.62f, 1, 1}))}},
        {"Color Correction/Darken", {exposure(0.8f)}},
        {"Color Correction/Brighten", {exposure(1.3f)}},
        {"Color Correction/Add Contrast", {contrast(1.25f)}},
        {"Color Correction/Reduce Contrast", {contrast(0.75f)}},
        {"Color Correction/Boost Color", {saturation(1.35f)}},
        {"Color Correction/Reduce Color", {saturation(0.6f)}},
        {"Color Correction/Tungsten Fix", {temperature(-0.75f)}},
        {"Color Correction/Fluorescent Fix", {balance(6, -10, 4)}},

        // The printed picture of the darkroom and the slide.
        {"Classic Photography/Contact Sheet", {contrast(1.1f), border("35mm Bleed")}},
        {"Classic Photography/Darkroom Vignette", {vignette(0.45f, 30, 0.9f), contrast(1.1f)}},
        {"Classic Photography/Fine Print", {contrast(1.1f), saturation(0.9f), border("Print-B")}},
        {"Classic Photography/High Key", {exposure(1.3f), contrast(0.9f), saturation(0.92f)}},
        {"Classic Photography/Low Key", {exposure(0.75f), contrast(1.3f), vignette(0.4f)}},
        {"Classic Photography/Old Print", {matte(0.45f), saturation(0.7f), temperature(0.2f)}},
        {"Classic Photography/Portra Soft", {saturation(0.9f), temperature(0.1f), matte(0.2f)}},
        {"Classic Photography/Velvia Slide", {saturation(1.45f), contrast(1.2f), temperature(-0.05f)}},
        {"Classic Photography/Chrome", {look("Magazine", 0.7f), contrast(1.15f)}},
        {"Classic Photography/Medium Format", {contrast(1.08f), sharpen(40), border("47mm Square")}},
        {"Classic Photography/Slide Mount", {saturation(1.2f), contrast(1.15f), border("White Slide")}},
        {"Classic Photography/Silver Gelatin", {look("Silver", 1.0f)}},
        {"Classic Photography/Hand Print", {matte(0.25f), temperature(0.12f), border("Print-W")}},
        {"Classic Photography/Sunny Day", {contrast(1.15f), saturation(1.15f), temperature(0.12f)}},
        {"Classic Photography/Film Strip", {contrast(1.05f), border("75mm Strip")}},
        {"Classic Photography/Platinum Tone", {saturation(0.2f), temperature(0.15f), contrast(0.9f)}},

        // Black and white through coloured filters.
        {"Filtered B+W/Blue Filter", {filtered(240)}},
        {"Filtered B+W/Cyan Filter", {filtered(180)}},
        {"Filtered B+W/Green Filter", {filtered(120)}},
        {"Filtered B+W/Orange Filter", {filtered(30)}},
        {"Filtered B+W/Red Filter", {filtered(0)}},
        {"Filtered B+W/Yellow Filter", {filtered(60)}},
        {"Filtered B+W/Magenta Filter", {filtered(300)}},
        {"Filtered B+W/Violet Filter", {filtered(270)}},
        {"Filtered B+W/Yellow-Green Filter", {filtered(90)}},
        {"Filtered B+W/Deep Red Filter", {filtered(350), contrast(1.2f)}},
        {"Filtered B+W/Light Yellow Filter", {filtered(60, 50)}},
        {"Filtered B+W/Light Red Filter", {filtered(0, 50)}},
        {"Filtered B+W/Panchromatic", {grey()}},
        {"Filtered B+W/Infrared Filter", {grey(-30, 160, -30)}},
        {"Filtered B+W/Orange-Red Filter", {filtered(15)}},
        {"Filtered B+W/Pale Blue Filter", {filtered(240, 50)}},

        // Single-purpose starting points.
        {"Toolkits/Black Frame", {frame("Custom Straight", 3, rgb(0, 0, 0))}},
        {"Toolkits/Cinema Scope", {aspect("2.39:1"), vignette(0.2f)}},
        {"Toolkits/Lift and Punch", {shadows(1.3f), contrast(1.15f), saturation(1.1f)}},
        {"Toolkits/Quick Fix", {{"Auto Exposure", {{"Amount", 0.6f}}}, sharpen(30)}},
        {"Toolkits/Rounded Frame",
            {{"Custom Rounded", {{"Thickness", 4}, {"Rounding", 30}, {"Color", rgb(255, 255, 255)}}}}},
        {"Toolkits/Sharpen Detail", {sharpen(75)}},
        {"Toolkits/Square Crop", {aspect("Square")}},
        {"Toolkits/Square Fill", {{"Fill Out", {{"Aspect Ratio", 1}, {"Color", rgb(255, 255, 255)}}}}},
        {"Toolkits/White Frame", {frame("Custom Straight", 5, rgb(255, 255, 255))}},
        {"Toolkits/Widescreen", {aspect("16:9")}},
        {"Toolkits/Soft Vignette", {vignette(0.45f, 20)}},
        {"Toolkits/White Vignette", {vignette(-0.5f, 30)}},
        {"Toolkits/Print Crop", {aspect("5:4")}},
        {"Toolkits/Classic Crop", {aspect("3:2")}},
        {"Toolkits/Black Fill", {{"Fill Out", {{"Aspect Ratio", 1}, {"Color", rgb(0, 0, 0)}}}}},
        {"Toolkits/Clarity", {dynamics(50)}},

        // One hue from black to white.
        {"Monocolor/Cyanotype", {grey(), colorize(rgb(20, 70, 140), 0.7f)}},
        {"Monocolor/Emerald", {grey(), colorize(rgb(20, 110, 60), 0.5f)}},
        {"Monocolor/Gold Tone", {grey(), colorize(rgb(170, 130, 40), 0.55f)}},
        {"Monocolor/Red Duotone", {grey(), splitTone(1, rgb(90, 10, 20), rgb(255, 230, 220))}},
        {"Monocolor/Selenium", {grey(), colorize(rgb(90, 50, 80), 0.45f)}},
        {"Monocolor/Sepia", {grey(), colorize(rgb(112, 66, 20), 0.6f)}},
        {"Monocolor/Copper", {grey(), colorize(rgb(160, 80, 40), 0.65f)}},
        {"Monocolor/Ruby", {grey(), colorize(rgb(170, 20, 40), 0.6f)}},
        {"Monocolor/Sapphire", {grey(), colorize(rgb(30, 50, 170), 0.6f)}},
        {"Monocolor/Amethyst", {grey(), colorize(rgb(110, 50, 150), 0.6f)}},
        {"Monocolor/Teal", {grey(), colorize(rgb(20, 120, 120), 0.6f)}},
        {"Monocolor/Amber", {grey(), colorize(rgb(200, 130, 20), 0.6f)}},
        {"Monocolor/Rose", {grey(), colorize(rgb(210, 100, 130), 0.5f)}},
        {"Monocolor/Olive", {grey(), colorize(rgb(110, 110, 40), 0.6f)}},
        {"Monocolor/Indigo", {grey(), colorize(rgb(50, 30, 110), 0.7f)}},
        {"Monocolor/Blue Duotone", {grey(), splitTone(1, rgb(10, 20, 70), rgb(210, 230, 255))}},

        // Plain black and white.
        {"B+W Essentials/Bright B+W", {grey(), exposure(1.22f)}},
        {"B+W Essentials/Dark B+W", {grey(), exposure(0.8f), vignette(0.35f)}},
        {"B+W Essentials/Grainy B+W", {grain(40, 30), grey()}},
        {"B+W Essentials/High Contrast B+W", {grey(), contrast(1.45f)}},
        {"B+W Essentials/Neutral B+W", {grey()}},
        {"B+W Essentials/Soft B+W", {grey(), contrast(0.8f), exposure(1.05f)}},
        {"B+W Essentials/Matte B+W", {grey(), matte(0.4f)}},
        {"B+W Essentials/Vignette B+W", {grey(), vignette(0.65f, 30)}},
        {"B+W Essentials/Punchy B+W", {grey(), contrast(1.25f), sharpen(60)}},
        {"B+W Essentials/Airy B+W", {grey(), exposure(1.3f), contrast(0.8f)}},
        {"B+W Essentials/Dramatic B+W", {filtered(0), contrast(1.3f), vignette(0.4f)}},
        {"B+W Essentials/Faded B+W", {grey(), matte(0.5f), contrast(0.85f)}},
        {"B+W Essentials/Crisp B+W", {grey(), sharpen(85), contrast(1.08f)}},
        {"B+W Essentials/Noir", {grey(), exposure(0.85f), contrast(1.3f), vignette(0.45f)}},
        {"B+W Essentials/Low Key B+W", {grey(), exposure(0.7f), contrast(1.1f)}},
        {"B+W Essentials/Gentle Curve B+W",
            {grey(), toneCurve(curve({0, 0.06f, 0.25f, 0.2f, 0.75f, 0.84f, 1, 0.96f}))}},

        // What is done to film and lens.
        {"Film Techniques/Cross Processed", {look("Colorcross", 1.0f)}},
        {"Film Techniques/Day for Night", {exposure(0.6f), temperature(-0.6f), saturation(0.6f)}},
        {"Film Techniques/Halation Glow", {blur(30, 25), exposure(1.05f), temperature(0.1f)}},
        {"Film Techniques/Lens Flare", {flare(0.8f, 10, 0.3f, 0.25f)}},
        {"Film Techniques/Light Leak", {lightLeak(0.5f, 5)}},
        {"Film Techniques/Pulled Film", {contrast(0.8f), exposure(0.95f), matte(0.35f)}},
        {"Film Techniques/Push Processed", {contrast(1.4f), exposure(1.1f), grain(30, 25)}},
        {"Film Techniques/Toy Camera", {look("Helga", 1.0f), vignette(0.3f)}},
        {"Film Techniques/Redscale", {splitTone(0.8f, rgb(80, 10, 0), rgb(255, 200, 60)), contrast(1.1f)}},
        {"Film Techniques/Expired Film", {matte(0.35f), temperature(0.2f), balance(6, -3, -8), saturation(0.8f)}},
        {"Film Techniques/Underexposed Negative", {exposure(0.75f), matte(0.25f), grain(30, 30)}},
        {"Film Techniques/Overexposed Slide", {exposure(1.35f), contrast(0.85f), saturation(0.85f)}},
        {"Film Techniques/Zoom Blur", {{"Radial Blur", {{"Amount", 1}, {"Falloff", 30}, {"Radius", 0.5f}}}}},
        {"Film Techniques/Lens Vignette", {vignette(0.6f, 30, 0.9f)}},
        {"Film Techniques/Infrared Color", {swap(rgb(0, 255, 0), rgb(255, 0, 0), rgb(0, 0, 255)), saturation(1.1f)}},
        {"Film Techniques/Skip Bleach", {saturation(0.55f), contrast(1.25f), sharpen(40)}},

        // Motion picture stocks: lighter looks under the stock's balance and grain.
        {"Film Stock Motion/Daylight 250", {look("Italiano", 0.4f), temperature(0.1f), grain(12, 25)}},
        {"Film Stock Motion/Fine Grain 50", {look("Wedding", 0.5f), contrast(1.15f), grain(6, 10)}},
        {"Film Stock Motion/Night Stock 800", {look("Skater", 0.6f), temperature(-0.15f), exposure(1.1f)}},
        {"Film Stock Motion/Print Film 2383",
            {look("Magazine", 0.5f), {"Split Tone", {{"Amount", 0.3f}}}, contrast(1.2f)}},
        {"Film Stock Motion/Reversal 100D", {look("Lolo", 0.5f), contrast(1.25f)}},
        {"Film Stock Motion/Tungsten 500", {look("Poolside", 0.4f), temperature(-0.25f), grain(20, 25)}},
        {"Film Stock Motion/Tungsten 200", {look("Magazine", 0.5f), temperature(-0.35f)}},
        {"Film Stock Motion/Daylight 500", {look("Poolside", 0.4f), temperature(0.15f), grain(18, 25)}},
        {"Film Stock Motion/Daylight 50", {look("Magazine", 0.4f), contrast(1.2f), sharpen(30)}},
        {"Film Stock Motion/Print Film 2393",
            {look("Magazine", 0.4f), splitTone(0.25f, rgb(8, 62, 72), rgb(255, 176, 96)), contrast(1.15f)}},
        {"Film Stock Motion/Bleach Print", {look("Magazine", 0.5f), saturation(0.55f), contrast(1.3f)}},
        {"Film Stock Motion/Low Contrast Stock", {look("Wedding", 0.6f), contrast(0.85f), matte(0.15f)}},
        {"Film Stock Motion/Desert Print", {look("Saloon", 0.6f), temperature(0.35f), contrast(1.1f)}},
        {"Film Stock Motion/Documentary 16mm", {look("Matte", 0.5f), grain(30, 35), saturation(0.85f)}},
        {"Film Stock Motion/Super 8", {look("Poolside", 0.6f), grain(40, 30), vignette(0.4f), temperature(0.2f)}},
        {"Film Stock Motion/Three Strip", {look("Magazine", 0.6f), saturation(1.3f), contrast(1.15f)}},

        // Black-and-white stocks.
        {"B+W Films/Delta 3200", {grain(60, 40), grey(), exposure(1.05f)}},
        {"B+W Films/Double X", {grain(20, 30), look("Mono", 1.0f)}},
        {"B+W Films/Infrared", {filtered(100), exposure(1.2f)}},
        {"B+W Films/Ortho", {grey(0, 55, 45), contrast(1.1f)}},
        {"B+W Films/Pan 50", {grey(40, 50, 10), contrast(1.25f)}},
        {"B+W Films/Tri 400", {grain(30, 25), look("1962", 1.0f)}},
        {"B+W Films/Fine 100", {grain(8, 12), grey(), contrast(1.15f), sharpen(30)}},
        {"B+W Films/Pan 400", {grain(25, 25), grey(35, 55, 10), contrast(1.05f)}},
        {"B+W Films/Push 1600", {grain(45, 35), grey(), contrast(1.35f)}},
        {"B+W Films/Tabular 100", {look("Mono", 1), contrast(1.15f)}},
        {"B+W Films/Cine 250", {grain(20, 20), grey(35, 50, 15), contrast(1.2f)}},
        {"B+W Films/Red Sensitive 400", {grain(25, 25), grey(65, 30, 5)}},
        {"B+W Films/Blue Sensitive", {grey(0, 20, 80), contrast(1.1f)}},
        {"B+W Films/Expired B+W", {grain(35, 30), grey(), matte(0.3f), contrast(0.85f)}},
        {"B+W Films/Chromogenic 400", {grain(12, 15), grey(), contrast(0.9f), exposure(1.08f)}},
        {"B+W Films/Paper Negative", {grain(20, 40), grey(10, 30, 60), contrast(1.3f)}},

        // Old pictures, several in the frame of their time.
        {"Vintage/Faded Instant", {look("Instant", 0.8f), matte(0.3f), border("Insta")}},
        {"Vintage/Old Movie", {look("1958", 0.6f), grain(40, 25), vignette(0.5f)}},
        {"Vintage/Seventies", {look("1974", 1.0f), temperature(0.2f)}},
        {"Vintage/Sixties Slide", {look("Autochrome", 0.7f), border("White Slide")}},
        {"Vintage/Sun Bleached", {look("Poolside", 0.8f), exposure(1.1f)}},
        {"Vintage/Yellowed Print", {look("Helga", 0.6f), temperature(0.3f), matte(0.35f), border("Print-W")}},
        {"Vintage/Eighties", {look("1983", 0.8f), saturation(1.1f)}},
        {"Vintage/Fifties", {look("1958", 0.8f), matte(0.2f)}},
        {"Vintage/Mid Century Print", {look("1958", 0.5f), temperature(0.25f), border("Print-W")}},
        {"Vintage/Hipster", {look("Hipster", 0.8f)}},
        {"Vintage/Plastic Camera", {look("Plastic", 0.8f), vignette(0.4f)}},
        {"Vintage/Saloon", {look("Saloon", 0.8f)}},
        {"Vintage/Square Instant", {look("Instant", 0.6f), border("47mm Square")}},
        {"Vintage/Old Postcard", {look("Saloon", 0.5f), matte(0.25f), border("Paper")}},
        {"Vintage/Faded Color", {look("Lolo", 0.4f), matte(0.4f), saturation(0.7f)}},
        {"Vintage/Worn Edges", {look("Magazine", 0.5f), border("Eroded")}},

        // Lifted blacks.
        {"Mattes/Cool Matte", {matte(0.5f), temperature(-0.2f)}},
        {"Mattes/Heavy Matte", {look("Matte", 1.0f), matte(0.4f)}},
        {"Mattes/Matte Pastel", {matte(0.5f), saturation(0.75f), exposure(1.1f)}},
        {"Mattes/Shadow Matte", {matte(0.6f, 0.5f)}},
        {"Mattes/Soft Matte", {look("Matte", 0.5f)}},
        {"Mattes/Warm Matte", {matte(0.5f), temperature(0.2f)}},
        {"Mattes/Light Matte", {matte(0.25f)}},
        {"Mattes/Cinema Matte", {matte(0.35f), splitTone(0.3f, rgb(8, 62, 72), rgb(255, 176, 96))}},
        {"Mattes/Green Matte", {matte(0.45f), balance(-4, 6, -2)}},
        {"Mattes/Blue Matte", {matte(0.45f), splitTone(0.35f, rgb(20, 40, 110), rgb(240, 240, 240))}},
        {"Mattes/Rose Matte", {matte(0.45f), balance(8, -4, 4)}},
        {"Mattes/Film Matte", {look("Matte", 0.8f), temperature(0.1f)}},
        {"Mattes/Faded Matte", {matte(0.55f), saturation(0.6f), contrast(0.9f)}},
        {"Mattes/Bright Matte", {matte(0.4f), exposure(1.2f)}},
        {"Mattes/Dark Matte", {matte(0.35f, -0.5f), exposure(0.85f)}},
        {"Mattes/Vintage Matte", {matte(0.4f), temperature(0.25f), saturation(0.8f), vignette(0.3f)}},

        // Light leaks and flares.
        {"Summer Flares/Afternoon Flare", {flare(0.7f, 0, 0.75f, 0.2f)}},
        {"Summer Flares/Beach Light", {exposure(1.15f), flare(0.4f, 1, 0, 0), saturation(1.1f)}},
        {"Summer Flares/Bokeh Evening", {bokeh(0.5f, 0.5f)}},
        {"Summer Flares/Golden Haze", {lightLeak(0.4f, 2), temperature(0.3f)}},
        {"Summer Flares/Sun Leak", {lightLeak(0.7f, 0)}},
        {"Summer Flares/Warm Leak", {lightLeak(0.6f, 3), matte(0.3f)}},
        {"Summer Flares/Corner Flare", {flare(0.8f, 9, 0.1f, 0.1f), temperature(0.1f)}},
        {"Summer Flares/Top Flare", {flare(0.8f, 12, 0.5f, 0.05f), temperature(0.15f)}},
        {"Summer Flares/Morning Flare", {flare(0.6f, 8, 0.2f, 0.3f), temperature(-0.1f), exposure(1.05f)}},
        {"Summer Flares/Sunset Flare", {flare(0.7f, 3, 0.8f, 0.35f), temperature(0.45f)}},
        {"Summer Flares/Red Leak", {lightLeak(0.8f, 7)}},
        {"Summer Flares/Edge Leak", {lightLeak(0.9f, 11)}},
        {"Summer Flares/Double Leak", {lightLeak(0.6f, 1), lightLeak(0.5f, 4)}},
        {"Summer Flares/Glitter Bokeh", {bokeh(0.7f, 0.9f, 3)}},
        {"Summer Flares/Soft Bokeh", {bokeh(0.6f, 0.35f, 5), blur(20, 30)}},
        {"Summer Flares/Summer Glow", {blur(35, 30), temperature(0.3f), lightLeak(0.4f, 9)}},

        // Loud colour.
        {"Pop Art/Acid Green", {colorFilter(rgb(120, 255, 60), 0.6f), contrast(1.3f)}},
        {"Pop Art/Candy", {saturation(1.8f), contrast(1.3f)}},
        {"Pop Art/Channel Swap", {swap(rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 0, 0))}},
        {"Pop Art/Comic Punch", {contrast(1.6f), saturation(1.5f), sharpen(80)}},
        {"Pop Art/Hot Dye", {dye(rgb(255, 40, 120), 0.6f)}},
        {"Pop Art/Pink Duotone", {grey(), splitTone(1, rgb(40, 20, 120), rgb(255, 120, 200))}},
        {"Pop Art/Electric Blue", {dye(rgb(30, 90, 255), 0.6f), contrast(1.2f)}},
        {"Pop Art/Neon Duotone", {grey(), splitTone(1, rgb(120, 0, 140), rgb(80, 255, 230))}},
        {"Pop Art/Yellow Pop", {colorFilter(rgb(255, 230, 40), 0.6f), saturation(1.4f)}},
        {"Pop Art/Orange Burst", {dye(rgb(255, 120, 0), 0.6f), contrast(1.2f)}},
        {"Pop Art/Negative", {toneCurve(curve({0, 1, 1, 0}))}},
        {"Pop Art/Green Swap", {swap(rgb(0, 255, 0), rgb(255, 0, 0), rgb(0, 0, 255)), saturation(1.4f)}},
        {"Pop Art/Blue Swap", {swap(rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0)), saturation(1.4f)}},
        {"Pop Art/Red Poster", {grey(), splitTone(1, rgb(150, 0, 20), rgb(255, 230, 60)), contrast(1.3f)}},
        {"Pop Art/Violet Dye", {dye(rgb(150, 40, 255), 0.6f)}},
        {"Pop Art/Cyan Dye", {dye(rgb(0, 220, 230), 0.6f), saturation(1.3f)}},

        // Buildings: lines, stone, glass and city light.
        {"Architecture/Blue Hour", {temperature(-0.35f), exposure(0.9f), saturation(1.1f)}},
        {"Architecture/Concrete", {saturation(0.5f), contrast(1.2f)}},
        {"Architecture/Crisp Lines", {sharpen(70), contrast(1.15f)}},
        {"Architecture/Glass and Steel", {temperature(-0.2f), contrast(1.2f), sharpen(50)}},
        {"Architecture/Night City", {contrast(1.3f), saturation(1.2f), vignette(0.3f)}},
        {"Architecture/Warm Stone", {temperature(0.25f), dynamics(30)}},
        {"Architecture/Brutalist", {saturation(0.3f), contrast(1.3f), sharpen(60)}},
        {"Architecture/Clean White", {exposure(1.22f), saturation(0.8f), temperature(-0.05f)}},
        {"Architecture/Warm Interior", {temperature(0.3f), shadows(1.4f), exposure(1.05f)}},
        {"Architecture/Sandstone", {temperature(0.4f), balance(6, 2, -6), contrast(1.1f)}},
        {"Architecture/Steel Blue", {splitTone(0.4f, rgb(20, 40, 70), rgb(200, 220, 240)), contrast(1.1f)}},
        {"Architecture/Structure", {dynamics(65), sharpen(55)}},
        {"Architecture/Muted Modern", {saturation(0.4f), contrast(1.12f), exposure(1.08f)}},
        {"Architecture/Golden Facade", {temperature(0.5f), saturation(1.15f), highlights(0.85f)}},
        {"Architecture/Dusk", {exposure(0.82f), temperature(-0.3f), saturation(1.25f), vignette(0.35f)}},
        {"Architecture/Old Town", {temperature(0.25f), matte(0.2f), saturation(0.85f), contrast(1.05f)}},

        // Still film stocks: each its camera look, tuned.
        {"Film Stock Still/Cine 800T", {look("Skater", 0.5f), temperature(-0.3f), highlights(1.2f)}},
        {"Film Stock Still/Ektar 100", {look("Magazine", 0.8f), saturation(1.15f)}},
        {"Film Stock Still/Gold 200", {look("1974", 0.6f), temperature(0.25f)}},
        {"Film Stock Still/Portrait 160", {look("Wedding", 1.0f), saturation(0.9f)}},
        {"Film Stock Still/Slide 100", {look("Lolo", 0.7f), contrast(1.15f)}},
        {"Film Stock Still/Superia 400", {look("Poolside", 0.5f), balance(-2, 4, 0), grain(15, 25)}},
        {"Film Stock Still/Portrait 400", {look("Wedding", 0.7f), temperature(0.1f)}},
        {"Film Stock Still/Portrait 800", {look("Wedding", 0.6f), exposure(1.05f), grain(20, 20), saturation(0.9f)}},
        {"Film Stock Still/Consumer 200", {look("Poolside", 0.5f), saturation(0.9f), matte(0.15f)}},
        {"Film Stock Still/Slide 50", {look("Lolo", 1.0f), saturation(1.3f), contrast(1.2f)}},
        {"Film Stock Still/Chrome 64", {look("Saloon", 0.7f), contrast(1.1f)}},
        {"Film Stock Still/Ultra 400", {look("Magazine", 0.7f), saturation(1.3f)}},
        {"Film Stock Still/Pastel 400H", {look("Poolside", 0.6f), temperature(-0.1f), matte(0.15f)}},
        {"Film Stock Still/Night 1600", {look("Skater", 0.4f), grain(25, 25), exposure(1.05f)}},
        {"Film Stock Still/Instant Color", {look("Instant", 0.9f)}},
        {"Film Stock Still/Expired 200", {look("Matte", 0.7f), temperature(0.2f), saturation(0.85f)}},

        // Grain of every size and strength.
        {"Film Grain/Fine Grain", {grain(26, 8, 90)}},
        {"Film Grain/Heavy Grain", {grain(50, 45)}},
        {"Film Grain/Medium Grain", {grain(25, 25)}},
        {"Film Grain/Noise Grain", {noise(40, 20)}},
        {"Film Grain/Old Stock Grain", {noise(30, 45), grain(25, 35)}},
        {"Film Grain/Soft Grain", {grain(35, 60, 80)}},
        {"Film Grain/Light Grain", {grain(16, 20)}},
        {"Film Grain/Strong Grain", {grain(45, 35)}},
        {"Film Grain/Coarse Grain", {grain(52, 75)}},
        {"Film Grain/Uneven Grain", {grain(50, 40, 5)}},
        {"Film Grain/Even Grain", {grain(32, 30, 95)}},
        {"Film Grain/Push Grain", {grain(40, 30), contrast(1.15f)}},
        {"Film Grain/Matte Grain", {grain(25, 25), matte(0.25f)}},
        {"Film Grain/Dust Noise", {noise(35, 5)}},
        {"Film Grain/Pebble Grain", {grain(56, 95)}},
    };
    return list;
}

// Finds the registry's own example of a filter by its name, or null. The result is shared by all
// steps that use the filter, so callers must clone it and neither change nor delete it.
ImageMod* prototypeNamed(const FilterRegistry& registry, const char* name)
{
    // A plain search from the start; the first filter with the name wins.
    for (ImageMod* filter : registry.prototypes())
        if (filter->name == GrowString(name))
            return filter;
    return nullptr;
}

// Turns the flat x y list into curve points, for curves and pixel positions alike.
GrowArray<CurvePoint> pointsOf(const std::vector<float>& xy)
{
    GrowArray<CurvePoint> points;
    // Testing i + 1 keeps xy[i + 1] in range: eight numbers give four points at i = 0, 2, 4 and 6,
    // and a lone last number is dropped. With size() - 1 instead, an empty list would wrap round
    // to a huge unsigned limit.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        points.append(CurvePoint{xy[i], xy[i + 1]});
    return points;
}

// Applies one setting; false when the filter has no such setting of that kind.
bool apply(ImageModVariable& variable, const Setting& setting)
{
    // Each case first asks the variable for data of the matching sort and gives up on null, before
    // anything is changed. So a setting of the wrong kind leaves the variable as it was.
    switch (setting.kind) {
    case Setting::kNumber:
        if (!variable.floatData())
            return false;
        // Element 0 exists because the number constructor stores exactly one. The value goes in as
        // written, with no range check.
        variable.floatData()->value = setting.numbers[0];
        return true;
    case Setting::kColour:
        if (!variable.colorData())
            return false;
        // The recipes carry only red, green and blue; the fourth value is fixed at 255 for each
        // colour.
        variable.setColor(setting.numbers[0], setting.numbers[1], setting.numbers[2], 255);
        return true;
    case Setting::kChoice: {
        ImageModVariableDataChoice* choices = variable.choiceData();
        if (!choices)
            return false;
        // Searches by shown text and not by index, so a recipe still finds its entry if the
        // filter's list gets a new order.
        for (int i = 0; i < choices->entryCount(); ++i)
            if (choices->shownName(i) == GrowString(setting.entry)) {
                // The setting keeps only the index; the text has done its work once the entry is
                // found.
                choices->selectedIndex = i;
                return true;
            }
        // An unknown entry is a failure, not a silent fallback to the default: makeStep reports it
        // and the preset is left out.
        return false;
    }
    case Setting::kCurve: {
        // Serves twice: null shows that the variable holds no curve, and the curve it holds
        // supplies the cyclic flag below.
        const Curve* current = variable.curve();
        // Four numbers are two points, the least accepted for a curve.
        if (!current || setting.numbers.size() < 4)
            return false;
        // Starts from an empty curve, so none of the filter's default points remain beside those
        // of the recipe.
        Curve curve;
        curve.points = pointsOf(setting.numbers);
        // Recipes give points only; whether the curve closes on itself belongs to the filter, so
        // the flag is taken from its present curve.
        curve.cyclic = current->cyclic;
        // Comes after the points and the flag are in place, and before setCurve hands the curve
        // over, so the variable receives the smoothed curve.
        curve.smooth();
        variable.setCurve(curve);
        return true;
    }
    case Setting::kPixel:
        // One x y pair is enough here, unlike for a curve.
        if (!variable.pixelData() || setting.numbers.size() < 2)
            return false;
        // Replaces the whole list of points: a flare's single pair (0.3, 0.25) becomes the only
        // point of the variable.
        variable.pixelData()->points = pointsOf(setting.numbers);
        return true;
    }
    // Reached only if kind holds none of the values listed in Setting::Kind, since each case above
    // returns.
    return false;
}

// The step's filter with its settings, new; null (after a message) for a name the
// program does not know.
ImageMod* makeStep(const FilterRegistry& registry, const Step& step)
{
    // Const, because the prototype serves later steps too: a recipe's value written into it would
    // turn into the default for the presets that follow.
    const ImageMod* prototype = prototypeNamed(registry, step.filter);
    if (!prototype) {
        std::fprintf(stderr, "no filter named \"%s\"\n", step.filter);
        return nullptr;
    }
    // From here the new filter belongs to this function until it is returned, so each early way
    // out has to delete it.
    ImageMod* filter = prototype->clone();
    // Gives the copy the prototype's settings before the recipe's own are applied. After the loop
    // this line would overwrite the recipe.
    filter->copySettingsFrom(*prototype);
    for (const Setting& setting : step.settings) {
        // May be null for a name the filter does not have; the test below checks that first,
        // before apply gets a reference.
        ImageModVariable* variable = filter->variableNamed(GrowString(setting.name));
        if (!variable || !apply(*variable, setting)) {
            // One message for several causes: no such name, a variable of another kind, a choice
            // without that entry, or too few points.
            std::fprintf(stderr, "\"%s\" has no setting \"%s\" of that kind or value\n", step.filter, setting.name);
            // A filter with only some of its settings is never handed out; the caller gets null
            // and has nothing to free.
            delete filter;
            return nullptr;
        }
    }
    // The caller now owns the filter; main deletes it after writing the preset.
    return filter;
}

// Removes the documents the folder holds, so that it holds exactly the recipes.
void removeDocuments(const std::filesystem::path& folder)
{
    // Given to the iterator so that a folder which does not exist yet gives an empty walk instead
    // of an exception; the tool can then start from nothing.
    std::error_code error;
    // The paths are collected first and removed afterwards, because it is unspecified whether a
    // running directory walk notices files that vanish under it.
    std::vector<std::filesystem::path> documents;
    // Recursive, since most presets lie in section subfolders. Only regular files ending in ".tlf"
    // are taken; other files stay, and so do sections left empty.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".tlf")
            documents.push_back(entry.path());
    // One document that cannot be removed does not stop the removal of the rest.
    for (const std::filesystem::path& document : documents)
        std::filesystem::remove(document, error);
}

} // namespace

// Takes the target folder as its one argument. Returns 0 when all presets were written, 1 when at
// least one failed and 2 for a wrong call.
int main(int argc, char** argv)
{
    // Tested before anything else, because argv[1] names the folder whose documents are about to
    // be removed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <default presets folder>\n", argv[0]);
        return 2;
    }
    // Holds the prototypes that makeStep looks up and clones, so it has to be filled before the
    // first preset and to live through the whole loop.
    FilterRegistry registry;
    fillFilterRegistry(registry);
    // Must come before the loop, or it would delete what was just written. Pointing the tool at
    // another folder removes the ".tlf" files there, subfolders included.
    removeDocuments(argv[1]);
    // Counts presets, not steps. The loop goes on after a failure, so one run names each recipe
    // that needs mending.
    int failures = 0;
    for (const Preset& preset : presets()) {
        // Plain pointers: this array frees nothing itself, and the loop at the end of each round
        // deletes the filters.
        GrowArray<ImageMod*> filters;
        bool made = true;
        // Does not stop at a bad step, so that later faults in the same preset are reported in the
        // same run.
        for (const Step& step : preset.steps) {
            ImageMod* filter = makeStep(registry, step);
            // Once false it stays false: if the second of three steps fails, a good third one does
            // not make the preset whole again. Null filters are kept out of the array.
            made = made && filter;
            if (filter)
                filters.append(filter);
        }
        // The ending is appended to the text, so a dot inside a preset name would survive, where
        // replace_extension would cut the name there. "Portrait/Bronze" becomes
        // Portrait/Bronze.tlf under the given folder.
        const std::filesystem::path path = std::filesystem::path(argv[1]) / (std::string(preset.file) + ".tlf");
        std::error_code error;
        // Makes the section's folder before the document is written into it; a folder that already
        // exists is no error.
        std::filesystem::create_directories(path.parent_path(), error);
        // The test of made comes first, so a preset with a missing filter is never written in
        // part.
        if (!made || !writeFilterStack(filters, GrowString(path.string().c_str()), false)) {
            std::fprintf(stderr, "%s not written\n", path.string().c_str());
            ++failures;
        }
        // Runs whether or not the preset was written, and only after the writer is done with the
        // filters.
        for (ImageMod* filter : filters)
            delete filter;
    }
    // Returns 1 and not the count itself: where the system keeps only the low eight bits of the
    // status, 256 failures would come out as 0, which means success.
    return failures == 0 ? 0 : 1;
}
