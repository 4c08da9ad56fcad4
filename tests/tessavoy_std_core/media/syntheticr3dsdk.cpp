/*
 * Generates clip pixels and serves them through the SDK interface by two routes that share one
 * decode routine. A clip's decodeFrame runs that routine on the caller's thread, while a GPU
 * decoder queues the job and runs it later on its worker. Both routes write to counters in the
 * SyntheticR3dSdk, which they hold by reference, so that object must outlive the clips and
 * decoders it creates.
 */
#include "syntheticr3dsdk.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr int kStatusBadArgument = 20;

class SyntheticClip final : public R3dClip
{
public:
    // Null settings mark a path that was not registered: the clip object still exists, with
    // default settings, but loadStatus reports 2. Settings are copied, so a later addClip for the
    // same path does not change a clip that is already open.
    SyntheticClip(SyntheticR3dSdk& sdk, const SyntheticClipSettings* clipSettings) : sdk(sdk), clipSettings(clipSettings ? *clipSettings : SyntheticClipSettings()), loaded(clipSettings != nullptr) {}
    int loadStatus() const override { return loaded ? kR3dStatusOk : 2; }
    int width() const override { return clipSettings.width; }
    int height() const override { return clipSettings.height; }
    int videoFrameCount() const override { return clipSettings.frames; }
    float videoFrameRate() const override
    {
        // The division is done in double and then narrowed, so 24000/1001 comes back as roughly
        // 23.976. The exact ratio is available through metadataInt.
        return static_cast<float>(static_cast<double>(clipSettings.rateNumerator) / clipSettings.rateDenominator);
    }
    bool metadataInt(const char* key, std::int64_t& value) const override
    {
        if (std::string(key) == "framerate_numerator")
            value = clipSettings.rateNumerator;
        else if (std::string(key) == "framerate_denominator")
            value = clipSettings.rateDenominator;
        else
            return false;
        return true;
    }
    int decodeFrame(std::size_t frameIndex, std::uint32_t mode, std::uint32_t pixelType, void* buffer,
        std::size_t rowBytes, std::size_t bufferSize) const override
    {
        const int status = sdk.decode(clipSettings, frameIndex, mode, pixelType, buffer, rowBytes, bufferSize);
        if (status == kR3dStatusOk)
            ++sdk.processorDecodes;
        return status;
    }
    std::unique_ptr<R3dImageSettings> imageSettings() const override { return std::make_unique<R3dImageSettings>(); }

    SyntheticR3dSdk& sdk;
    SyntheticClipSettings clipSettings;
    bool loaded;
};

class SyntheticGpuDecoder final : public R3dGpuDecoder
{
public:
    explicit SyntheticGpuDecoder(SyntheticR3dSdk& sdk) : sdk(sdk), worker([this] { run(); }) {}
    // Shutdown finishes the queue first: run returns when it finds the queue empty, so jobs
    // already submitted still get their callbacks before join returns.
    ~SyntheticGpuDecoder() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        worker.join();
    }

    // Returns before the decode happens. The queue stores the address of the job, so the caller
    // must keep the job and its buffer alive until the callback has run.
    int submit(R3dDecodeJob& job) override
    {
        if (!job.clip || !job.buffer || !job.callback || !job.settings)
            return kStatusBadArgument;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(&job);
        }
        wake.notify_one();
        return kR3dStatusOk;
    }

private:
    void run()
    {
        for (;;) {
            R3dDecodeJob* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate covers a notification sent before the wait begins. Waking with an
                // empty queue can then only mean that stopping is set.
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty())
                    return;
                job = queue.front();
                queue.pop_front();
            }
            // Give the caller time to be waiting, as a real GPU would.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The decode and the callback run without the mutex, so submit is not blocked
            // meanwhile. The cast relies on the job's clip having come from openClip.
            const auto* clip = static_cast<const SyntheticClip*>(job->clip);
            int status = sdk.decode(clip->clipSettings, job->frameIndex, job->decodeMode, job->pixelType, job->buffer,
                job->rowBytes, job->bufferSize);
            if (status == kR3dStatusOk) {
                ++sdk.gpuDecodes;
                // An injected failure replaces the status after a successful decode, so the buffer
                // is already filled and gpuDecodes already counted. A job that fails validation
                // does not use up an injected failure.
                if (sdk.failNextGpuDecodes > 0) {
                    --sdk.failNextGpuDecodes;
                    status = 7;
                }
            }
            job->callback(job, status);
        }
    }

    SyntheticR3dSdk& sdk;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<R3dDecodeJob*> queue;
    bool stopping = false;
    // Declared last because members are constructed in declaration order: the thread starts in the
    // constructor and uses the mutex, condition, queue and flag at once.
    std::thread worker;
};

} // namespace

int SyntheticR3dSdk::initialize(const char*, unsigned)
{
    return initializeStatus;
}

std::unique_ptr<R3dClip> SyntheticR3dSdk::openClip(const char* path)
{
    const auto found = clips.find(path);
    // An unknown path still gives a non-null clip, so callers learn of the failure from
    // loadStatus.
    return std::make_unique<SyntheticClip>(*this, found == clips.end() ? nullptr : &found->second);
}

int SyntheticR3dSdk::listGpuDevices(std::vector<R3dGpuDevice>& devices)
{
    devices.clear();
    if (gpuAvailable)
        devices.push_back(R3dGpuDevice{"synthetic", 1});
    return kR3dStatusOk;
}

int SyntheticR3dSdk::createGpuDecoder(const R3dDecoderOptions& options, std::unique_ptr<R3dGpuDecoder>& decoder)
{
    if (options.devices.empty())
        return kR3dStatusNoGpuDevice;
    // Accepts one exact set of options, so a change to what the caller asks for shows up as a
    // failed creation. The decoder argument is left untouched on failure.
    if (options.memoryPoolSize != 1024 || options.gpuMemoryPoolSize != 1024 || options.gpuConcurrentFrameCount != 1
        || !options.scratchFolder.empty() || options.decompressionThreadCount != 0 || options.concurrentImageCount != 0)
        return kStatusBadArgument;
    decoder = std::make_unique<SyntheticGpuDecoder>(*this);
    return kR3dStatusOk;
}

int SyntheticR3dSdk::decode(const SyntheticClipSettings& clipSettings, std::size_t frameIndex, std::uint32_t mode,
    std::uint32_t pixelType, void* buffer, std::size_t rowBytes, std::size_t bufferSize)
{
    if (pixelType != kR3dPixelRgb16Interleaved || frameIndex >= static_cast<std::size_t>(clipSettings.frames)
        || (mode != kR3dDecodeFullResolution && mode != kR3dDecodeHalfResolution)
        || reinterpret_cast<std::uintptr_t>(buffer) % 16 != 0)
        return kStatusBadArgument;
    const int s = mode == kR3dDecodeHalfResolution ? 2 : 1;
    const int w = clipSettings.width / s;
    const int h = clipSettings.height / s;
    // Rows must be packed, at three 16-bit samples per pixel. The default 8 x 4 clip at half
    // resolution is 4 x 2, so rowBytes must be 24 and the buffer at least 48 bytes.
    if (rowBytes != static_cast<std::size_t>(w) * 6 || bufferSize < rowBytes * h)
        return kStatusBadArgument;
    if (s == 2)
        ++halfResolutionDecodes;
    auto* samples = static_cast<std::uint16_t*>(buffer);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                samples[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                    syntheticSample(static_cast<int>(frameIndex), x * s, y * s, c);
    return kR3dStatusOk;
}
