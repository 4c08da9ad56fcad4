/*
 * These tests cover base64 decoding, the built-in ICC profiles, the colour manager that turns an
 * image profile and the display profile into Little CMS transforms, and the writer of decoded
 * temporary files. The profiles are opened again with Little CMS and compared with reference
 * numbers, and then serve as image and display profiles for the manager. Its forward transforms
 * run from image to display and its reverse ones back, for 8-bit and 16-bit samples. The display
 * profile comes from an environment variable, so a test sets it before the manager is given a
 * profile. The temporary files follow TMPDIR in the same way.
 */
#include "filters/utility/tscolormanager.h"
#include "filters/utility/builtinprofiles.h"
#include "platform/parallel.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::ScopedEnv;
using testsupport::writeFile;

using Bytes = std::vector<uint8_t>;

// Copies the characters without a closing NUL. A literal with a NUL inside would be cut there when
// it becomes a std::string, so such expectations are written as byte lists in the tables.
Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The display is a profile file written by the test, never the real screen.
class DisplayFixture : public ::testing::Test
{
protected:
    // Writes to the same file name each time, so a second call in one test replaces the earlier
    // profile. The bytes are on disk before the variable points at them.
    void useDisplayProfile(const Bytes& icc)
    {
        const fs::path file = scratch_.path / "display.icc";
        writeFile(file, icc);
        // emplace destroys the previous ScopedEnv before it builds the new one, so two overrides
        // of the same variable never overlap.
        display_.emplace("TINDRALUX_DISPLAY_PROFILE", file.string());
    }
    // Takes the raw text of the variable, for settings that are no readable file: a missing path
    // or the word "none".
    void useDisplaySetting(const std::string& setting) { display_.emplace("TINDRALUX_DISPLAY_PROFILE", setting); }
    void SetUp() override { ASSERT_FALSE(scratch_.path.empty()); }

    testsupport::TempFolder scratch_;
    // Declared after scratch_, so it is destroyed first and the override ends while the folder
    // object still exists.
    std::optional<ScopedEnv> display_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// decodeBase64

TEST(DecodeBase64, DecodesGroupsPaddingAndStopsAtInvalidCharacters)
{
    struct Case
    {
        const char* text;
        Bytes expected;
        // False only for a character outside the alphabet. Missing padding and a lone left-over
        // character still count as valid.
        bool valid;
    };
    // Each letter carries six bits. "TWE=" is 19, 22, 4, or 010011 010110 000100, which regroups
    // to 0x4D 0x61 ("Ma") with two bits left over and dropped. A lone last letter has six bits,
    // too few for a byte.
    const Case cases[] = {
        {"TWFu", bytesOf("Man"), true},
        {"TWE=", bytesOf("Ma"), true},
        {"TQ==", bytesOf("M"), true},
        {"TWFuTWE", bytesOf("ManMa"), true},     // a last group of three without padding
        {"TWFuT", bytesOf("Man"), true},         // one left-over character gives nothing
        {"TW=Fu", bytesOf("M"), true},           // "=" ends the decoding
        {"TWFu\nTWFu", bytesOf("Man"), false},   // a line break is invalid and ends it
        {"TWF*TWFu", bytesOf("Ma"), false},      // the partial group before it still counts
        {"TWFu TWFu", bytesOf("Man"), false},
        {"\xC3\xA9TWFu", {}, false},             // bytes above 127 are outside the alphabet
        {"", {}, true},
        {"+/+/", {0xFB, 0xFF, 0xBF}, true},     // last two letters of the alphabet, kept to 8 bits
        {"AP8A", {0x00, 0xFF, 0x00}, true},
    };
    for (const Case& c : cases) {
        // Fresh for each case, because decodeBase64 appends and would otherwise carry over the
        // bytes of the case before.
        Bytes out;
        EXPECT_EQ(decodeBase64(c.text, out), c.valid) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(DecodeBase64, AppendsToWhatTheVectorHolds)
{
    Bytes out = {0x01, 0x02};
    EXPECT_TRUE(decodeBase64("TWFu", out));
    EXPECT_EQ(out, (Bytes {0x01, 0x02, 'M', 'a', 'n'}));
    // The two letters before the line break already make one byte, 'M', which stays in the vector
    // although the call returns false. A caller that must not keep partial output has to look at
    // the result.
    EXPECT_FALSE(decodeBase64("TQ\n", out));
    EXPECT_EQ(out, (Bytes {0x01, 0x02, 'M', 'a', 'n', 'M'}));
}

// ---------------------------------------------------------------------------------------
// The built-in profiles

namespace {

struct Xyz
{
    double X, Y, Z;
};

struct BuiltInCase
{
    int id;
    // The profile's own getter, which has to give the same bytes as the lookup by id.
    Bytes (*get)();
    cmsFloat64Number version;
    Xyz red, green, blue; // the standard primaries with D65 white, Bradford-adapted to D50
    double trcAtHalf;     // the transfer curve (device value to linear) at 0.5 and 0.02
    // At 0.02 the sRGB and Rec. 709 curves are on their straight foot, 0.02 / 12.92 = 0.001547988
    // and 0.02 / 4.5 = 0.004444444, which a plain power curve would miss. Adobe RGB has no such
    // foot and gives 0.02 ^ 2.19921875 = 0.000183482.
    double trcAtLow;
};

// The three primaries of a row add up to the D50 white point, for sRGB in X 0.43604 + 0.38511 +
// 0.14305 = 0.9642. sRGB and Rec. 709 share their primaries, so only the version and the curve
// tell those two rows apart.
const BuiltInCase kBuiltIns[] = {
    {kColorSpaceSrgb, getSrgbIccProfile, 2.0, {0.43604, 0.22248, 0.01392}, {0.38511, 0.71691, 0.09707},
        {0.14305, 0.06061, 0.71391}, 0.214041140, 0.001547988},
    {kColorSpaceAdobeRgb, getAdobeRgbIccProfile, 2.1, {0.60974, 0.31111, 0.01947},
        {0.20527, 0.62568, 0.06087}, {0.14919, 0.06321, 0.74456}, 0.217755528, 0.000183482},
    {kColorSpaceRec709, getRec709IccProfile, 4.0, {0.43604, 0.22248, 0.01392}, {0.38511, 0.71691, 0.09707},
        {0.14305, 0.06061, 0.71391}, 0.259589401, 0.004444444},
};

void expectXyzTag(cmsHPROFILE profile, cmsTagSignature tag, const Xyz& expected, int id)
{
    // The tag data belongs to the profile: it must not be freed here and is gone once the profile
    // is closed.
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
    // A failed ASSERT leaves only this helper, which keeps the null pointer from being read; the
    // calling test goes on with its next tag.
    ASSERT_NE(xyz, nullptr) << id;
    EXPECT_NEAR(xyz->X, expected.X, 5e-4) << id;
    EXPECT_NEAR(xyz->Y, expected.Y, 5e-4) << id;
    EXPECT_NEAR(xyz->Z, expected.Z, 5e-4) << id;
}

} // namespace

TEST(BuiltInProfiles, AreDisplayClassRgbProfilesOfTheStandardPrimariesAndCurves)
{
    for (const BuiltInCase& c : kBuiltIns) {
        const Bytes icc = getColorSpaceIccProfile(c.id);
        // An ICC header takes 128 bytes. The test stops here on anything shorter, so the indexing
        // below stays inside the vector.
        ASSERT_GT(icc.size(), 128u) << c.id;
        EXPECT_EQ(icc, c.get()) << c.id;
        // The header begins with the size of the whole profile, high byte first: 00 00 02 0C would
        // mean 524 bytes.
        const uint32_t declared = uint32_t(icc[0]) << 24 | uint32_t(icc[1]) << 16 | uint32_t(icc[2]) << 8 | icc[3];
        EXPECT_EQ(declared, icc.size()) << c.id;

        cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
        ASSERT_NE(profile, nullptr) << c.id;
        EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass) << c.id;
        EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData) << c.id;
        EXPECT_EQ(cmsGetPCS(profile), cmsSigXYZData) << c.id;
        EXPECT_NEAR(cmsGetProfileVersion(profile), c.version, 1e-9) << c.id;
        expectXyzTag(profile, cmsSigRedColorantTag, c.red, c.id);
        expectXyzTag(profile, cmsSigGreenColorantTag, c.green, c.id);
        expectXyzTag(profile, cmsSigBlueColorantTag, c.blue, c.id);
        expectXyzTag(profile, cmsSigMediaWhitePointTag, {0.9642, 1.0, 0.8249}, c.id);
        for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
            const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
            ASSERT_NE(curve, nullptr) << c.id;
            EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 0.5f), c.trcAtHalf, 2e-4) << c.id;
            // The tolerance is tighter than at 0.5 because the values are so small: 2e-4 would
            // exceed the whole Adobe RGB value of 0.000183 and accept a curve that is flat at
            // zero.
            EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 0.02f), c.trcAtLow, 3e-5) << c.id;
        }

        // A version 4 profile carries the MD5 ID of its own bytes.
        if (c.version >= 4.0) {
            cmsUInt8Number stored[16], computed[16];
            // The stored ID has to be read first, since cmsMD5computeID puts the computed one in
            // its place in the opened profile.
            cmsGetHeaderProfileID(profile, stored);
            ASSERT_TRUE(cmsMD5computeID(profile));
            cmsGetHeaderProfileID(profile, computed);
            EXPECT_EQ(Bytes(stored, stored + 16), Bytes(computed, computed + 16));
            // The format uses an all-zero ID for one that was not calculated.
            EXPECT_NE(Bytes(stored, stored + 16), Bytes(16, 0));
        }
        cmsCloseProfile(profile);
    }
}

TEST(BuiltInProfiles, IdsWithoutABuiltInProfileGiveNoBytes)
{
    // The custom space has no fixed bytes of its own; they come with setProfile or the
    // constructor.
    for (int id : {-1, kColorSpaceNone, kColorSpaceCustom, 6, 100})
        EXPECT_TRUE(getColorSpaceIccProfile(id).empty()) << id;
}

// ---------------------------------------------------------------------------------------
// The display profile as the manager sees it

using DisplayIccProfile = DisplayFixture;

// The setting changes twice within the test and each call follows it, so a result cached from the
// first call would fail here.
TEST_F(DisplayIccProfile, IsTheMonitorProfileElseTheBuiltInSrgbElseNothing)
{
    const Bytes adobe = getAdobeRgbIccProfile();
    useDisplayProfile(adobe);
    EXPECT_EQ(getDisplayIccProfile(), adobe);
    EXPECT_EQ(getColorSpaceIccProfile(kColorSpaceDisplay), adobe);

    // A path that cannot be read falls back to sRGB, so colours are still converted for a
    // plausible screen.
    useDisplaySetting((scratch_.path / "missing.icc").string());
    EXPECT_EQ(getDisplayIccProfile(), getSrgbIccProfile());

    // "none" is different from an unreadable path: it gives no bytes at all, and the manager then
    // builds no transforms.
    useDisplaySetting("none");
    EXPECT_TRUE(getDisplayIccProfile().empty());
}

// ---------------------------------------------------------------------------------------
// TSColorManager

using ColorManager = DisplayFixture;

namespace {

// Checks that the flag, the four handles and convertsPixels agree. The stored profile bytes are
// left to the caller, because they may be filled even when no transform exists.
void expectNoTransforms(const TSColorManager& m, const char* what)
{
    EXPECT_FALSE(m.ready) << what;
    EXPECT_EQ(m.forward8, nullptr) << what;
    EXPECT_EQ(m.forward16, nullptr) << what;
    EXPECT_EQ(m.reverse8, nullptr) << what;
    EXPECT_EQ(m.reverse16, nullptr) << what;
    EXPECT_FALSE(m.convertsPixels()) << what;
}

Bytes grayProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    // Creating the profile stored a copy of the curve, so the curve can be freed before the
    // profile is saved.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // Called with a null buffer it only reports the size needed; the second call fills a vector of
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

TEST_F(ColorManager, StartsEmptyAndNotReady)
{
    useDisplayProfile(getSrgbIccProfile());
    // A display profile is available at this point, yet the default constructor leaves it unread.
    // It is taken up only when a profile is set.
    const TSColorManager m;
    expectNoTransforms(m, "default");
    EXPECT_EQ(m.profileKind, kColorSpaceNone);
    EXPECT_TRUE(m.imageProfile.empty());
    EXPECT_TRUE(m.displayProfile.empty());
}

TEST_F(ColorManager, SetProfileTypeBuildsTransformsOnlyForBuiltInSpaces)
{
    const Bytes display = getAdobeRgbIccProfile();
    // The display differs from sRGB, so a manager that fell back to the built-in sRGB profile
    // would fail the comparison of displayProfile.
    useDisplayProfile(display);
    for (int id : {kColorSpaceSrgb, kColorSpaceAdobeRgb, kColorSpaceRec709}) {
        TSColorManager m;
        m.setProfileType(id);
        EXPECT_EQ(m.profileKind, id);
        EXPECT_EQ(m.imageProfile, getColorSpaceIccProfile(id)) << id;
        EXPECT_EQ(m.displayProfile, display) << id;
        EXPECT_TRUE(m.ready) << id;
        EXPECT_TRUE(m.convertsPixels()) << id;
        EXPECT_NE(m.forward8, nullptr);
        EXPECT_NE(m.forward16, nullptr);
        EXPECT_NE(m.reverse8, nullptr);
        EXPECT_NE(m.reverse16, nullptr);
    }
    for (int id : {kColorSpaceNone, kColorSpaceCustom, 6, -1}) {
        TSColorManager m;
        m.setProfileType(id);
        // The requested id is recorded even when it has no profile, so profileKind alone does not
        // tell whether pixels are converted; ready and convertsPixels do.
        EXPECT_EQ(m.profileKind, id);
        EXPECT_TRUE(m.imageProfile.empty()) << id;
        expectNoTransforms(m, "no profile for the id");
    }
}

// Image and display share one profile here by definition, so there is nothing to convert. An sRGB
// image on an sRGB display is treated differently: it does get transforms.
TEST_F(ColorManager, DisplaySpaceStoresTheDisplayProfileWithoutTransforms)
{
    const Bytes display = getRec709IccProfile();
    useDisplayProfile(display);
    TSColorManager m;
    m.setProfileType(kColorSpaceDisplay);
    EXPECT_EQ(m.profileKind, kColorSpaceDisplay);
    EXPECT_EQ(m.imageProfile, display);
    EXPECT_EQ(m.displayProfile, display);
    expectNoTransforms(m, "display space");
}

TEST_F(ColorManager, MakesNoTransformsWithoutADisplayProfile)
{
    useDisplaySetting("none");
    TSColorManager m;
    m.setProfileType(kColorSpaceSrgb);
    // The image profile is kept although it cannot be used without a display profile.
    EXPECT_EQ(m.imageProfile, getSrgbIccProfile());
    EXPECT_TRUE(m.displayProfile.empty());
    expectNoTransforms(m, "no display profile");
}

TEST_F(ColorManager, CustomProfilesFromBytes)
{
    useDisplayProfile(getSrgbIccProfile());
    const Bytes adobe = getAdobeRgbIccProfile();
    const TSColorManager valid(adobe.data(), adobe.size());
    EXPECT_EQ(valid.profileKind, kColorSpaceCustom);
    EXPECT_EQ(valid.imageProfile, adobe);
    EXPECT_TRUE(valid.ready);

    struct Case
    {
        const char* what;
        Bytes icc;
    };
    // The cut leaves the 128-byte header whole, but the size declared in it is now larger than the
    // data. The source profile must hold at least 300 bytes for this range to be valid.
    Bytes truncated(adobe.begin(), adobe.begin() + 300);
    // The inputs fail for different reasons: no valid header, a header that promises more than
    // follows, a well-formed profile whose single grey channel does not fit RGB pixels, and no
    // input at all.
    const Case unusable[] = {
        {"not a profile", Bytes(600, 0x5A)},
        {"truncated profile", truncated},
        {"grey profile for RGB pixels", grayProfile()},
        {"no bytes", {}},
    };
    for (const Case& c : unusable) {
        // For the empty case data() may be a null pointer with a size of 0, which the constructor
        // has to accept.
        const TSColorManager m(c.icc.data(), c.icc.size());
        EXPECT_EQ(m.profileKind, kColorSpaceCustom) << c.what;
        // Unusable bytes are stored unchanged, so the image's profile is not lost when it cannot
        // be applied.
        EXPECT_EQ(m.imageProfile, c.icc) << c.what;
        expectNoTransforms(m, c.what);
    }
}

TEST_F(ColorManager, SettingAnUnusableProfileDropsTheOldTransforms)
{
    useDisplayProfile(getSrgbIccProfile());
    TSColorManager m;
    m.setProfileType(kColorSpaceAdobeRgb);
    ASSERT_TRUE(m.ready);
    // The handles left from the Adobe RGB profile would convert pixels by the wrong profile if
    // they outlived this call.
    m.setProfile(kColorSpaceCustom, Bytes(600, 0x5A));
    expectNoTransforms(m, "invalid profile after a valid one");

    // A rejected profile does not spoil the manager; the next valid one makes it ready again.
    m.setProfileType(kColorSpaceAdobeRgb);
    ASSERT_TRUE(m.ready);
    m.setProfileType(kColorSpaceNone);
    expectNoTransforms(m, "None after a valid profile");
    EXPECT_TRUE(m.imageProfile.empty());
}

TEST_F(ColorManager, SrgbAgainstAnSrgbDisplayLeavesPixelsAlone)
{
    useDisplayProfile(getSrgbIccProfile());
    TSColorManager m;
    m.setProfileType(kColorSpaceSrgb);
    ASSERT_TRUE(m.ready);

    // Both ends of the range with their neighbours and a few middle levels. Ten levels for each of
    // three channels make 1000 colours, or 3000 samples.
    const int levels[] = {0, 1, 2, 17, 64, 127, 128, 200, 254, 255};
    std::vector<uint8_t> in8;
    std::vector<uint16_t> in16;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                for (int v : {r, g, b}) {
                    in8.push_back(static_cast<uint8_t>(v));
                    // 257 spreads 8 bits over 16 exactly: 255 * 257 = 65535. One 8-bit level is
                    // therefore 257 in the 16-bit buffer, which is the tolerance used further
                    // down.
                    in16.push_back(static_cast<uint16_t>(v * 257));
                }
    // cmsDoTransform counts pixels, not samples: 3000 / 3 = 1000.
    const cmsUInt32Number pixels = static_cast<cmsUInt32Number>(in8.size() / 3);
    for (cmsHTRANSFORM t : {m.forward8, m.reverse8}) {
        std::vector<uint8_t> out(in8.size());
        cmsDoTransform(t, in8.data(), out.data(), pixels);
        for (size_t i = 0; i < in8.size(); ++i)
            ASSERT_LE(std::abs(int(out[i]) - int(in8[i])), 1) << "sample " << i;
    }
    for (cmsHTRANSFORM t : {m.forward16, m.reverse16}) {
        std::vector<uint16_t> out(in16.size());
        cmsDoTransform(t, in16.data(), out.data(), pixels);
        for (size_t i = 0; i < in16.size(); ++i)
            ASSERT_LE(std::abs(int(out[i]) - int(in16[i])), 257) << "sample " << i;
    }
}

TEST_F(ColorManager, ConvertsAdobeRgbToAnSrgbDisplayAndBack)
{
    useDisplayProfile(getSrgbIccProfile());
    TSColorManager m;
    m.setProfileType(kColorSpaceAdobeRgb);
    ASSERT_TRUE(m.ready);

    // Expected values from the two colour spaces' matrices and curves; (64, 128, 192)
    // has a red below the sRGB gamut, which is clipped to 0.
    struct Case
    {
        uint8_t adobe[3];
        double srgb[3];
    };
    // The grey row by hand: (128 / 255) ^ 2.19921875 = 0.2196 linear, and the sRGB curve turns
    // that into 0.5060, or 129.03 of 255. Grey stays grey because both spaces have the same white.
    const Case cases[] = {
        {{200, 100, 50}, {227.07, 100.07, 42.35}},
        {{64, 128, 192}, {0.0, 129.03, 195.57}},
        {{128, 128, 128}, {129.03, 129.03, 129.03}},
    };
    for (const Case& c : cases) {
        uint8_t px8[3] = {c.adobe[0], c.adobe[1], c.adobe[2]};
        cmsDoTransform(m.forward8, px8, px8, 1); // in place, as the image buffers run it
        uint16_t px16[3] = {uint16_t(c.adobe[0] * 257), uint16_t(c.adobe[1] * 257), uint16_t(c.adobe[2] * 257)};
        cmsDoTransform(m.forward16, px16, px16, 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::abs(px8[k] - c.srgb[k]), 1.0) << int(c.adobe[0]) << " channel " << k;
            // 40 is about 0.16 of an 8-bit level, so the 16-bit path must not round to 8 bits on
            // the way: 42.35 cut to 42 would be off by 0.35 * 257 = 90.
            EXPECT_LE(std::abs(px16[k] - c.srgb[k] * 257.0), 40.0) << int(c.adobe[0]) << " channel " << k;
        }
    }

    // An in-gamut colour comes back through the reverse transform.
    uint8_t px[3] = {200, 100, 50};
    // The colour must be one that loses nothing on the way. The clipped red of (64, 128, 192)
    // could not be recovered by the reverse transform.
    cmsDoTransform(m.forward8, px, px, 1);
    cmsDoTransform(m.reverse8, px, px, 1);
    EXPECT_LE(std::abs(px[0] - 200), 1);
    EXPECT_LE(std::abs(px[1] - 100), 1);
    EXPECT_LE(std::abs(px[2] - 50), 1);
}

TEST_F(ColorManager, OneTransformServesManyThreadsAtOnce)
{
    useDisplayProfile(getSrgbIccProfile());
    TSColorManager m;
    m.setProfileType(kColorSpaceAdobeRgb);
    ASSERT_TRUE(m.ready);

    // Rows of runs of equal pixels, the case a one-pixel cache would serve.
    constexpr int kRows = 256, kWidth = 512;
    std::vector<uint8_t> source(size_t(kRows) * kWidth * 3);
    // Runs of seven equal pixels, wrapped to 8 bits: pixels 0 to 6 are (0, 91, 182), pixels 7 to
    // 13 are (37, 128, 219). 512 is no multiple of 7, so runs also cross row ends.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>((i / 3 / 7) * 37 + (i % 3) * 91);
    std::vector<uint8_t> expected = source;
    // A single call on one thread gives the reference for the parallel run.
    cmsDoTransform(m.forward8, expected.data(), expected.data(), kRows * kWidth);

    std::vector<uint8_t> parallel = source;
    parallelFor(0, kRows, [&](int row) {
        // The rows do not overlap, so the transform handle is the only thing the threads have in
        // common, and any difference comes from state inside it.
        uint8_t* p = parallel.data() + size_t(row) * kWidth * 3;
        cmsDoTransform(m.forward8, p, p, kWidth);
    });
    EXPECT_EQ(parallel, expected);
}

// ---------------------------------------------------------------------------------------
// writeBase64ToTempFile

using TempFile = DisplayFixture;

TEST_F(TempFile, WritesTheDecodedBytesIntoANewPrivateFile)
{
    ScopedEnv tmp("TMPDIR", scratch_.path.string());
    struct Case
    {
        const char* extension;
        const char* suffix; // how the file name ends
    };
    // The dot is added only where it is missing, and an empty extension adds none.
    const Case cases[] = {{"png", ".png"}, {".png", ".png"}, {"", ""}};
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const std::string path = writeBase64ToTempFile("TWFuTWE=", c.extension);
        ASSERT_FALSE(path.empty()) << c.extension;
        paths.push_back(path);
        const fs::path p(path);
        EXPECT_EQ(p.parent_path(), scratch_.path);
        const std::string name = p.filename().string();
        EXPECT_EQ(name.rfind("tempFile", 0), 0u) << name;
        // Six varying characters stand between prefix and suffix, so a ".png" name has 8 + 6 + 4 =
        // 18 characters.
        EXPECT_EQ(name.size(), std::string("tempFile").size() + 6 + std::string(c.suffix).size()) << name;
        // With an empty suffix the start equals the length, which substr allows and answers with
        // an empty string.
        EXPECT_EQ(name.substr(name.size() - std::string(c.suffix).size()), c.suffix) << name;
        if (!*c.suffix) {
            EXPECT_EQ(name.find('.'), std::string::npos) << name;
        }
        EXPECT_EQ(readFileBytes(p), bytesOf("ManMa"));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask removes the file type bits. Only the owner may read and write, although the
        // temporary folder may be shared with other users.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    // A second file of the same extension never reuses the name.
    EXPECT_NE(writeBase64ToTempFile("TWFu", "png"), paths[0]);

    // A built-in text, as the texture pictures of the filters are written.
    const std::string profile = writeBase64ToTempFile(kSrgbIccBase64, "icc");
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(readFileBytes(profile), getSrgbIccProfile());
}

TEST_F(TempFile, GivesNoPathWhenTheTemporaryFolderIsUnusable)
{
    const fs::path plainFile = scratch_.path / "file";
    writeFile(plainFile, bytesOf("x"));
    const fs::path missing = scratch_.path / "missing";
    // An unusable TMPDIR gives an empty path and no quiet fallback to another folder, so callers
    // have to test for the empty string.
    for (const fs::path& folder : {plainFile, missing}) {
        ScopedEnv tmp("TMPDIR", folder.string());
        EXPECT_EQ(writeBase64ToTempFile("TWFu", "png"), "") << folder;
    }
    if (geteuid() != 0) { // the superuser writes into read-only folders
        const fs::path readOnly = scratch_.path / "readonly";
        fs::create_directory(readOnly);
        // Reading and entering stay allowed, so creating the file is the one step that can fail.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        ScopedEnv tmp("TMPDIR", readOnly.string());
        EXPECT_EQ(writeBase64ToTempFile("TWFu", "png"), "");
        // Gives write access back before the scratch folder is cleaned up.
        fs::permissions(readOnly, fs::perms::owner_all);
    }
}
