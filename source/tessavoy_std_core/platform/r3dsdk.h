#pragma once

// The R3D camera-clip SDK, reduced to the operations the R3D clip loader uses. The
// program has no R3D decoder of its own: the implementation in use reports the SDK as
// not available unless another one is installed with setR3dSdk (tests install a
// synthetic one). Status 0 means success everywhere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kR3dStatusOk = 0;
constexpr int kR3dStatusNotAvailable = 1;           // the SDK's run-time library is missing
constexpr int kR3dStatusNoGpuDevice = 12;           // no GPU device to decode on
constexpr int kR3dStatusDecoderLibraryNotLoaded = 13;

// Four-character codes of the decode modes and of the pixel type.
constexpr std::uint32_t kR3dDecodeFullResolution = 1145459280; // "DFRP"
constexpr std::uint32_t kR3dDecodeHalfResolution = 1145590352; // "DHRP"
constexpr std::uint32_t kR3dPixelRgb16Interleaved = 1380070985; // "RB6I": R, G, B as 16-bit samples

// Development settings of a clip; the SDK fills them from the clip for a decode job.
class R3dImageSettings
{
public:
    virtual ~R3dImageSettings();
};

class R3dClip
{
public:
    virtual ~R3dClip();
    virtual int loadStatus() const = 0; // non-zero: the clip was not loaded
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int videoFrameCount() const = 0;
    virtual float videoFrameRate() const = 0;
    // An integer metadata item such as "framerate_numerator"; false when absent.
    virtual bool metadataInt(const char* key, std::int64_t& value) const = 0;
    // Decodes one frame on the processor into buffer (rowBytes per row, bufferSize in all).
    virtual int decodeFrame(std::size_t frameIndex, std::uint32_t decodeMode, std::uint32_t pixelType, void* buffer,
        std::size_t rowBytes, std::size_t bufferSize) const = 0;
    virtual std::unique_ptr<R3dImageSettings> imageSettings() const = 0;
};

struct R3dGpuDevice
{
    std::string name;
    int id = 0;
};

// The six decoder settings, then the devices to decode on.
struct R3dDecoderOptions
{
    int memoryPoolSize = 0;
    int gpuMemoryPoolSize = 0;
    int gpuConcurrentFrameCount = 0;
    std::string scratchFolder;
    int decompressionThreadCount = 0;
    int concurrentImageCount = 0;
    std::vector<R3dGpuDevice> devices;
};

struct R3dDecodeJob;

// Called once per submitted job, on a thread of the decoder, with the decode status.
using R3dDecodeCallback = void (*)(R3dDecodeJob* job, int status);

// One asynchronous decode: what to decode, where to, and whom to tell when it is done.
struct R3dDecodeJob
{
    const R3dClip* clip = nullptr;
    std::size_t frameIndex = 0;
    std::uint32_t decodeMode = kR3dDecodeFullResolution;
    std::uint32_t pixelType = kR3dPixelRgb16Interleaved;
    void* buffer = nullptr;
    std::size_t rowBytes = 0;
    std::size_t bufferSize = 0;
    std::unique_ptr<R3dImageSettings> settings;
    R3dDecodeCallback callback = nullptr;
    void* privateData = nullptr; // handed back to the callback untouched
    int completionStatus = 0;    // for the callback to keep the status it was given
};

class R3dGpuDecoder
{
public:
    virtual ~R3dGpuDecoder();
    // Queues the job; the job must live until its callback ran. A refused job
    // gets no callback.
    virtual int submit(R3dDecodeJob& job) = 0;
};

class R3dSdk
{
public:
    virtual ~R3dSdk();
    virtual int initialize(const char* libraryFolder, unsigned optionMask) = 0;
    virtual void finalize() = 0;
    // The clip at the path (check its load status), or null when clips cannot be opened.
    virtual std::unique_ptr<R3dClip> openClip(const char* path) = 0;
    virtual int listGpuDevices(std::vector<R3dGpuDevice>& devices) = 0;
    virtual int createGpuDecoder(const R3dDecoderOptions& options, std::unique_ptr<R3dGpuDecoder>& decoder) = 0;
};

// The SDK in use.
R3dSdk& r3dSdk();
// Installs another SDK (not owned); null puts the "not available" one back.
void setR3dSdk(R3dSdk* sdk);

// Start-up and exit of the program: starts the SDK with the program's folder, where
// its run-time decoder library lies, printing "Failed to initialize R3D SDK: %d" on
// failure (the program runs on without R3D clips). True when it started.
bool startR3dSdk(const char* programFolder);
void stopR3dSdk();
