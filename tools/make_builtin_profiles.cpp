// Writes source/tessavoy_std_core/filters/utility/builtinprofiles.cpp: the built-in
// sRGB, Adobe RGB (1998) and Rec. 709 ICC profiles as Base64 text, made with Little CMS
// from their standard primaries, D65 white and transfer curves.
//
// The output is committed; run this again only to change the profiles:
//   g++ -std=c++20 -O2 -Wall -Wextra -o /tmp/make_builtin_profiles tools/make_builtin_profiles.cpp $(pkg-config --cflags --libs lcms2)
//   /tmp/make_builtin_profiles source/tessavoy_std_core/filters/utility/builtinprofiles.cpp
//
// The profiles are reproducible: the creation date is fixed and the only checksum is
// the MD5 profile ID of the version 4 profile, computed over the fixed bytes.

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProfileRecipe
{
    const char* constantName;
    const char* description;
    double version;
    cmsCIExyYTRIPLE primaries;
    cmsToneCurve* (*makeCurve)();
};

constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};

// sRGB as a 1024-entry table, the form of the common version 2 sRGB profiles: a
// parametric curve would be stored as a 4096-entry table in a version 2 profile.
cmsToneCurve* makeSrgbCurve()
{
    constexpr int kEntries = 1024;
    std::vector<cmsUInt16Number> table(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const double v = i / double(kEntries - 1);
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        table[i] = static_cast<cmsUInt16Number>(std::lround(linear * 65535.0));
    }
    return cmsBuildTabulatedToneCurve16(nullptr, kEntries, table.data());
}

// Adobe RGB (1998): a pure gamma of 563/256, exact in the u8Fixed8 of a gamma curve.
cmsToneCurve* makeAdobeRgbCurve()
{
    return cmsBuildGamma(nullptr, 563.0 / 256.0);
}

// The inverse of the BT.709 camera curve V = 1.099 L^0.45 - 0.099 (4.5 L below 0.018):
// L = ((V + 0.099) / 1.099)^(1 / 0.45) from V = 0.081 on, V / 4.5 below.
cmsToneCurve* makeRec709Curve()
{
    const cmsFloat64Number params[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

const ProfileRecipe kRecipes[] = {
    {"kSrgbIccBase64", "sRGB IEC61966-2.1", 2.0,
        {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, makeSrgbCurve},
    {"kAdobeRgbIccBase64", "Adobe RGB (1998) compatible", 2.1,
        {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, makeAdobeRgbCurve},
    {"kRec709IccBase64", "Rec. ITU-R BT.709-5", 4.0,
        {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, makeRec709Curve},
};

std::vector<uint8_t> saveToMemory(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

void setText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
}

void putBigEndian16(uint8_t* p, unsigned value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

std::vector<uint8_t> makeProfile(const ProfileRecipe& recipe)
{
    cmsToneCurve* curve = recipe.makeCurve();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &recipe.primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return {};
    cmsSetProfileVersion(profile, recipe.version);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
    setText(profile, cmsSigProfileDescriptionTag, recipe.description);
    setText(profile, cmsSigCopyrightTag, "No copyright, use freely");
    std::vector<uint8_t> bytes = saveToMemory(profile);
    cmsCloseProfile(profile);
    if (bytes.size() < 128)
        return {};

    // Little CMS stamps the current time into the header: fix it to 2024-01-01 00:00:00.
    const unsigned kDate[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        putBigEndian16(&bytes[24 + 2 * i], kDate[i]);

    // Read the fixed header back and save again; version 4 profiles carry their MD5 ID.
    profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!profile)
        return {};
    if (recipe.version >= 4.0 && !cmsMD5computeID(profile)) {
        cmsCloseProfile(profile);
        return {};
    }
    bytes = saveToMemory(profile);
    cmsCloseProfile(profile);
    return bytes;
}

std::string encodeBase64(const std::vector<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        const unsigned group = (unsigned(bytes[i]) << 16) | (n > 1 ? unsigned(bytes[i + 1]) << 8 : 0u)
            | (n > 2 ? unsigned(bytes[i + 2]) : 0u);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += n > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.cpp\n", argv[0]);
        return 2;
    }
    std::string source =
        "// Generated by tools/make_builtin_profiles.cpp; do not edit by hand.\n"
        "// The built-in ICC profiles as Base64 text, one constant each.\n\n"
        "#include \"filters/utility/builtinprofiles.h\"\n";
    for (const ProfileRecipe& recipe : kRecipes) {
        const std::vector<uint8_t> bytes = makeProfile(recipe);
        if (bytes.empty()) {
            std::fprintf(stderr, "could not make the profile %s\n", recipe.description);
            return 1;
        }
        const std::string text = encodeBase64(bytes);
        source += "\n// " + std::string(recipe.description) + ", ICC " + std::to_string(bytes.size()) + " bytes\n";
        source += "const char " + std::string(recipe.constantName) + "[] =";
        for (size_t i = 0; i < text.size(); i += 76)
            source += "\n    \"" + text.substr(i, 76) + "\"";
        source += ";\n";
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(source.data(), 1, source.size(), out) != source.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
