/*
 * Keeps the pointer to the SDK in use and falls back to a built-in object that refuses every
 * decoding request. Callers go through r3dSdk(), which looks the pointer up on each call, so an
 * SDK must be installed before startR3dSdk for that call to initialise it, and must stay installed
 * until stopR3dSdk for finalize() to reach it.
 */
#include "platform/r3dsdk.h"

#include "platform/numbertext.h"

#include <cstdio>

namespace {

// No R3D decoder ships with the program: every operation reports it as missing.
class UnavailableR3dSdk final : public R3dSdk
{
public:
    int initialize(const char*, unsigned) override { return kR3dStatusNotAvailable; }
    void finalize() override {}
    std::unique_ptr<R3dClip> openClip(const char*) override { return nullptr; }
    int listGpuDevices(std::vector<R3dGpuDevice>& devices) override
    {
        devices.clear();
        return kR3dStatusDecoderLibraryNotLoaded;
    }
    int createGpuDecoder(const R3dDecoderOptions&, std::unique_ptr<R3dGpuDecoder>& decoder) override
    {
        decoder.reset();
        return kR3dStatusDecoderLibraryNotLoaded;
    }
};

UnavailableR3dSdk unavailableSdk;
R3dSdk* installedSdk = nullptr;

} // namespace

R3dImageSettings::~R3dImageSettings() = default;
R3dClip::~R3dClip() = default;
R3dGpuDecoder::~R3dGpuDecoder() = default;
R3dSdk::~R3dSdk() = default;

R3dSdk& r3dSdk()
{
    return installedSdk ? *installedSdk : unavailableSdk;
}

void setR3dSdk(R3dSdk* sdk)
{
    // Ownership stays with the caller, so the object must outlive its use here.
    installedSdk = sdk;
}

bool startR3dSdk(const char* programFolder)
{
    constexpr unsigned kOptionMask = 4;
    const int status = r3dSdk().initialize(programFolder ? programFolder : "", kOptionMask);
    if (status == kR3dStatusOk)
        return true;
    std::fputs(formatC("Failed to initialize R3D SDK: %d\n", status).c_str(), stdout);
    return false;
}

void stopR3dSdk()
{
    r3dSdk().finalize();
}
