#pragma once

// A stand-in for the R3D SDK that tests install with setR3dSdk: clips are registered
// by path with a size, a frame count and a rate, and decode to a pattern that tells
// the frame and the full-resolution pixel apart. The GPU decoder, when enabled, runs
// its jobs on a thread of its own and reports through the job's callback.

#include "platform/r3dsdk.h"

#include <atomic>
#include <map>
#include <string>

struct SyntheticClipSettings
{
    int width = 8;
    int height = 4;
    int frames = 3;
    std::int64_t rateNumerator = 24000;
    std::int64_t rateDenominator = 1001;
};

// Samples of pixel (x, y) of frame f, in full-resolution coordinates: red = f, green =
// x mod 256 and blue = y mod 256, each times 257, so they read back as whole floats.
inline std::uint16_t syntheticSample(int frame, int x, int y, int channel)
{
    const int v = channel == 0 ? frame % 256 : channel == 1 ? x % 256 : y % 256;
    return static_cast<std::uint16_t>(v * 257);
}

class SyntheticR3dSdk final : public R3dSdk
{
public:
    void addClip(const std::string& path, const SyntheticClipSettings& clipSettings) { clips[path] = clipSettings; }
    bool gpuAvailable = false;
    int initializeStatus = kR3dStatusOk;
    // Counters the tests read.
    std::atomic<int> gpuDecodes{0};
    std::atomic<int> processorDecodes{0};
    std::atomic<int> halfResolutionDecodes{0};
    std::atomic<int> failNextGpuDecodes{0}; // that many GPU jobs report a failure

    int initialize(const char* libraryFolder, unsigned optionMask) override;
    void finalize() override {}
    std::unique_ptr<R3dClip> openClip(const char* path) override;
    int listGpuDevices(std::vector<R3dGpuDevice>& devices) override;
    int createGpuDecoder(const R3dDecoderOptions& options, std::unique_ptr<R3dGpuDecoder>& decoder) override;

    // Decodes into the buffer after checking every argument as a real decoder would.
    int decode(const SyntheticClipSettings& clipSettings, std::size_t frameIndex, std::uint32_t mode, std::uint32_t pixelType,
        void* buffer, std::size_t rowBytes, std::size_t bufferSize);

private:
    std::map<std::string, SyntheticClipSettings> clips;
};
