/*
 * Builds Little CMS transforms between an image's colour space and the display's, and supplies the
 * ICC profiles they need. Choosing a space by id fetches its profile and goes on to setProfile,
 * which replaces the whole set of four transforms: to the display and back, at 8 and 16 bits.
 * Either all four exist and ready is true, or none do. The built-in profiles are stored as base64
 * text and decoded on each request.
 */
#include "filters/utility/tscolormanager.h"

#include "filters/utility/builtinprofiles.h"
#include "platform/displayprofile.h"
#include "utilities/files.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

cmsHPROFILE openProfile(const std::vector<uint8_t>& icc)
{
    // Little CMS takes a 32-bit length; a larger size would be cut by the cast below.
    if (icc.empty() || icc.size() > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    return cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
}

std::vector<uint8_t> decodeBuiltIn(const char* text)
{
    std::vector<uint8_t> bytes;
    decodeBase64(text, bytes);
    return bytes;
}

// Alphabet index of every byte value; -1 outside the alphabet.
constexpr std::array<int8_t, 256> kBase64Index = [] {
    std::array<int8_t, 256> index {};
    index.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        index[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return index;
}();

// The bytes of a group of n alphabet indices (2, 3 or 4 give 1, 2 or 3 bytes).
void appendGroup(const unsigned (&g)[4], int n, std::vector<uint8_t>& out)
{
    // Each index carries 6 bits, and the cast drops those belonging to the previous byte. Indices
    // 19, 22, 5, 46 (TWFu) give 76 + 1 = 77, 353 cut to 97, and 366 cut to 110: the text Man.
    out.push_back(static_cast<uint8_t>((g[0] << 2) + ((g[1] >> 4) & 3)));
    if (n > 2)
        out.push_back(static_cast<uint8_t>((g[1] << 4) + ((g[2] >> 2) & 0xF)));
    if (n > 3)
        out.push_back(static_cast<uint8_t>((g[2] << 6) + g[3]));
}

} // namespace

TSColorManager::TSColorManager() = default;

TSColorManager::TSColorManager(const uint8_t* icc, size_t size)
{
    // A null pointer or zero size becomes an empty profile, which leaves the manager without
    // transforms.
    setProfile(kColorSpaceCustom, icc && size ? std::vector<uint8_t>(icc, icc + size) : std::vector<uint8_t>());
}

TSColorManager::~TSColorManager()
{
    releaseTransforms();
}

void TSColorManager::releaseTransforms()
{
    // Handles are cleared as they are freed, so setProfile and the destructor may both call this,
    // at any time and on a partly built set.
    for (cmsHTRANSFORM* t : {&forward8, &reverse8, &forward16, &reverse16}) {
        if (*t)
            cmsDeleteTransform(*t);
        *t = nullptr;
    }
    ready = false;
}

void TSColorManager::setProfileType(int id)
{
    setProfile(id, getColorSpaceIccProfile(id));
}

void TSColorManager::setProfile(int type, const std::vector<uint8_t>& icc)
{
    // A manager set a second time must not keep converting with its old profile, even
    // when the new one yields no transforms.
    releaseTransforms();
    profileKind = type;
    imageProfile = icc;
    displayProfile = getDisplayIccProfile();
    // Not ready is the normal outcome here: an image in the display's own space needs no
    // conversion, and without both profiles none can be built. The kind and the profiles are still
    // stored.
    if (displayProfile.empty() || imageProfile.empty() || type == kColorSpaceDisplay)
        return;

    cmsHPROFILE image = openProfile(imageProfile);
    cmsHPROFILE display = openProfile(displayProfile);
    if (image && display) {
        // Many render threads run these transforms at once. Without its one-pixel cache
        // a transform keeps no state between calls, so concurrent cmsDoTransform calls on
        // one handle are safe; the cache only skips repeated pixels, results are the same.
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
        forward8 = cmsCreateTransform(image, TYPE_RGB_8, display, TYPE_RGB_8, INTENT_PERCEPTUAL, flags);
        reverse8 = cmsCreateTransform(display, TYPE_RGB_8, image, TYPE_RGB_8, INTENT_PERCEPTUAL, flags);
        forward16 = cmsCreateTransform(image, TYPE_RGB_16, display, TYPE_RGB_16, INTENT_PERCEPTUAL, flags);
        reverse16 = cmsCreateTransform(display, TYPE_RGB_16, image, TYPE_RGB_16, INTENT_PERCEPTUAL, flags);
    }
    // A transform does not depend on its profile handles once created, so they are closed here
    // whether or not creation succeeded.
    if (image)
        cmsCloseProfile(image);
    if (display)
        cmsCloseProfile(display);

    // A partial set is freed, so ready vouches for every direction and depth at once.
    if (forward8 && reverse8 && forward16 && reverse16)
        ready = true;
    else
        releaseTransforms();
}

std::vector<uint8_t> getColorSpaceIccProfile(int id)
{
    switch (id) {
    case kColorSpaceDisplay:
        return getDisplayIccProfile();
    case kColorSpaceSrgb:
        return getSrgbIccProfile();
    case kColorSpaceAdobeRgb:
        return getAdobeRgbIccProfile();
    case kColorSpaceRec709:
        return getRec709IccProfile();
    // An id without a case of its own gives no bytes, and setProfile then builds no transforms.
    default:
        return {};
    }
}

std::vector<uint8_t> getDisplayIccProfile()
{
    std::vector<uint8_t> bytes;
    // A display without a profile of its own is treated as sRGB. Without a colour system the
    // result is empty, which makes setProfile skip conversion altogether.
    switch (readDisplayIccProfile(bytes)) {
    case DisplayProfileLookup::Found:
        return bytes;
    case DisplayProfileLookup::NotFound:
        return getSrgbIccProfile();
    case DisplayProfileLookup::NoColorSystem:
        break;
    }
    return {};
}

std::vector<uint8_t> getSrgbIccProfile()
{
    return decodeBuiltIn(kSrgbIccBase64);
}

std::vector<uint8_t> getAdobeRgbIccProfile()
{
    return decodeBuiltIn(kAdobeRgbIccBase64);
}

std::vector<uint8_t> getRec709IccProfile()
{
    return decodeBuiltIn(kRec709IccBase64);
}

bool decodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    // Appends to what out already holds. The 2 covers an unfinished last group: 7 characters give
    // 3 bytes for the first four and 2 for the rest, and 7 / 4 * 3 + 2 is 5.
    out.reserve(out.size() + text.size() / 4 * 3 + 2);
    unsigned group[4] = {};
    int n = 0;
    bool valid = true;
    for (const char c : text) {
        if (c == '=')
            break;
        // The cast matters where char is signed: a byte above 127 would otherwise index before the
        // table.
        const int index = kBase64Index[static_cast<unsigned char>(c)];
        if (index < 0) {
            // Line breaks and spaces count as invalid too. Decoding stops there, and the bytes
            // found so far stay in out beside the false result.
            valid = false;
            break;
        }
        group[n++] = static_cast<unsigned>(index);
        if (n == 4) {
            appendGroup(group, 4, out);
            n = 0;
        }
    }
    // Two or three leftover characters still hold one or two whole bytes. A single one holds only
    // 6 bits and adds nothing.
    if (n >= 2)
        appendGroup(group, n, out);
    return valid;
}

TSString writeBase64ToTempFile(const std::string& text, const TSString& extension)
{
    // The file is made exclusively with mode 0600, so reopening it by name is safe.
    const TSString path = makeTempFilePath(extension);
    if (path.empty())
        return "";
    std::vector<uint8_t> bytes;
    decodeBase64(text, bytes);
    std::FILE* file = path.openFile("wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written) {
        // Removed so that no half-written file stays behind under a name the caller never learns.
        std::remove(path.c_str());
        return "";
    }
    return path;
}
