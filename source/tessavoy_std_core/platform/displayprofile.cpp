/*
 * Finds the display's ICC profile and returns its raw bytes without parsing them. The environment
 * setting is looked at first and, when present, decides the result alone; otherwise the profile is
 * read from a property of the X11 root window. Both readers return false for a source that is
 * absent, empty or over the common size limit, and leave the bytes empty then.
 */
#include "platform/displayprofile.h"

#include "platform/filesystem.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A profile larger than this is no monitor profile; the bound keeps a broken file or
// property from driving a huge allocation.
constexpr long kMaxProfileBytes = 64L * 1024 * 1024;

// Measures the file by seeking to its end, and checks the size before allocating.
bool readProfileFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(openRegularFileStream(path), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    if (size <= 0 || size > kMaxProfileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    // A file that shrank after it was measured gives a short read; the partial profile is thrown
    // away.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool readRootWindowProfile(std::vector<uint8_t>& bytes)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(nullptr, &screenNumber), xcb_disconnect);
    // xcb_connect reports failure through an error state on the connection it returns, and such a
    // connection still needs the xcb_disconnect its owner makes.
    if (!connection || xcb_connection_has_error(connection.get()))
        return false;
    xcb_connection_t* c = connection.get();

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // DISPLAY may name a screen: ":0.1" sets screenNumber to 1, so one step is taken. A number
    // beyond the last screen ends with rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;

    static const char kAtomName[] = "_ICC_PROFILE";
    // The 1 asks for the atom only if it exists, so the lookup creates nothing on the server.
    // Replies are malloc memory, hence std::free.
    std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kAtomName - 1, kAtomName), nullptr),
        std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;

    // The length is counted in 4-byte units, which is why the byte limit is divided by 4.
    std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> property(
        xcb_get_property_reply(c,
            xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileBytes / 4),
            nullptr),
        std::free);
    // A missing property has format 0. Bytes left over mean the profile exceeds the limit, and it
    // is refused rather than cut short.
    if (!property || property->format != 8 || property->bytes_after != 0)
        return false;
    const int length = xcb_get_property_value_length(property.get());
    if (length <= 0)
        return false;
    const auto* value = static_cast<const uint8_t*>(xcb_get_property_value(property.get()));
    // Copied because the value lies inside the reply, which is freed on return.
    bytes.assign(value, value + length);
    return true;
}

} // namespace

DisplayProfileLookup readDisplayIccProfile(std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const char* setting = std::getenv("TINDRALUX_DISPLAY_PROFILE");
    if (setting && *setting) {
        if (std::strcmp(setting, "none") == 0)
            return DisplayProfileLookup::NoColorSystem;
        // An unreadable file gives NotFound; the real screen is not asked instead.
        return readProfileFile(setting, bytes) ? DisplayProfileLookup::Found : DisplayProfileLookup::NotFound;
    }
    return readRootWindowProfile(bytes) ? DisplayProfileLookup::Found : DisplayProfileLookup::NotFound;
}
