/*
 * Turns a clip's metadata into tick-based times and delivers its frames one by one from a current
 * position. A successful open() fixes size, frame length and timescale; a read then maps the
 * position to a frame index, decodes into a reused 16-bit buffer, converts that to float and steps
 * on. GPU decoding runs on an SDK thread, so the job, the buffer and the done flag must outlive
 * it: reads and close() wait on the flag before touching them.
 */
#include "media/videoloaderr3d.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/numbertext.h"
#include "platform/parallel.h"
#include "platform/r3dsdk.h"
#include "utilities/floatimage.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Limits on what a clip may state before it drives an allocation.
constexpr int kMaxFrameSide = 32768;
// 2^27 pixels at 6 bytes each cap the frame buffer at 768 MiB. 16384 x 8192 just passes; 32768 x
// 32768 keeps to the side limit but fails here.
constexpr std::int64_t kMaxFramePixels = std::int64_t(1) << 27;

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}

// Runs on a decoder thread of the SDK: the status first, then the done byte, which
// the loader polls.
void decodeDone(R3dDecodeJob* job, int status)
{
    job->completionStatus = status;
    // The pointer is taken and cleared before the done byte is set: once the loader reads 1 it may
    // refill or free the job, so nothing here may touch the job after that.
    auto* done = static_cast<std::atomic<std::uint8_t>*>(job->privateData);
    job->privateData = nullptr;
    done->exchange(1);
}

} // namespace

VideoLoaderR3D::VideoLoaderR3D() = default;

VideoLoaderR3D::~VideoLoaderR3D()
{
    close();
}

int VideoLoaderR3D::createGpuDecoder()
{
    R3dDecoderOptions options;
    options.memoryPoolSize = 1024;
    options.gpuMemoryPoolSize = 1024;
    options.gpuConcurrentFrameCount = 1;
    options.scratchFolder = "";
    options.decompressionThreadCount = 0;
    options.concurrentImageCount = 0;
    std::vector<R3dGpuDevice> devices;
    const int status = r3dSdk().listGpuDevices(devices);
    if (status != kR3dStatusOk)
        return status;
    if (devices.empty())
        return kR3dStatusNoGpuDevice;
    for (const R3dGpuDevice& device : devices)
        options.devices.push_back(device);
    return r3dSdk().createGpuDecoder(options, fGpuDecoder);
}

bool VideoLoaderR3D::open(const GrowString& path)
{
    if (fClip)
        close();
    if (!fGpuDecoder) {
        const int status = createGpuDecoder();
        if (status != kR3dStatusOk) {
            // Not fatal: with no decoder held, readVideoFrame() takes the processor path. The
            // reset drops anything a failed creation left behind, as later tests look only at the
            // pointer.
            fGpuDecoder.reset();
            if (status == kR3dStatusDecoderLibraryNotLoaded)
                print(formatC("Error: Unable to load the R3DDecoder dynamic library %d, This could be caused by the file "
                              "being missing, or potentially missing the cudart or OpenCL dynamic library.\n",
                    status));
            print(formatC("Unable to create R3DDecoder instance Error: %d\n", status));
        }
    }
    if (fGpuDecoder && !fGpuJob)
        fGpuJob = std::make_unique<R3dDecodeJob>();

    fClip = r3dSdk().openClip(path.c_str());
    if (!fClip || fClip->loadStatus() != kR3dStatusOk) {
        // The message reads the clip's status, so it must be built before close() destroys the
        // clip.
        setFailureReason(fClip ? formatC("the R3D clip cannot be read (status %d)", fClip->loadStatus())
                               : std::string("R3D clips cannot be read on this system"));
        close();
        return false;
    }
    std::int64_t denominator = 0;
    std::int64_t numerator = 0;
    const int w = fClip->width();
    const int h = fClip->height();
    const int frames = fClip->videoFrameCount();
    // A clip that states no usable size or rate cannot be read: its frame index would
    // divide by zero and its buffer size would be unbounded.
    if (!fClip->metadataInt("framerate_denominator", denominator) || !fClip->metadataInt("framerate_numerator", numerator)
        || denominator <= 0 || denominator > 0x7fffffff || numerator <= 0 || numerator > 0x7fffffff || w <= 0 || h <= 0
        || w > kMaxFrameSide || h > kMaxFrameSide || std::int64_t(w) * h > kMaxFramePixels || frames < 0) {
        setFailureReason("the clip states no usable size or frame rate");
        close();
        return false;
    }
    fWidth = w;
    fHeight = h;
    fFrameCount = frames;
    fFramesPerSecond = fClip->videoFrameRate();
    // One tick is 1/numerator second and a frame lasts denominator ticks. At 24000/1001 with 48
    // frames, the duration is 48 * 1001 - 1 = 48047 and the last frame starts at 47 * 1001 =
    // 47047. Both factors fit in 31 bits, so the 64-bit products cannot overflow.
    fFrameDuration = denominator;
    fTimescale = static_cast<int>(numerator);
    fDuration = VideoLoaderSaverTime(std::int64_t(fFrameCount) * fFrameDuration - 1, fTimescale);
    fLastFrameTime = VideoLoaderSaverTime(std::int64_t(fFrameCount - 1) * fFrameDuration, fTimescale);
    fPosition = VideoLoaderSaverTime(0, fTimescale);
    return true;
}

bool VideoLoaderR3D::isOpen()
{
    return fClip != nullptr;
}

// Polls every 5 ms until the flag reads 1. It starts at 1, so with no decode submitted this
// returns at once.
void VideoLoaderR3D::waitForJob() const
{
    while (fJobDone.load() != 1)
        sleepMicroseconds(5000);
}

void VideoLoaderR3D::close()
{
    // A running decode still writes to the job and the frame buffer, so nothing may be freed
    // before it ends. Orientation and needed size are not reset below and carry over to the next
    // clip.
    waitForJob();
    fGpuJob.reset();
    fGpuDecoder.reset();
    fClip.reset();
    freeFrameBuffer();
    fWidth = 0;
    fHeight = 0;
    fFrameCount = 0;
    fFramesPerSecond = 0.0f;
    fFrameDuration = 0;
    fTimescale = 0;
    fDuration = VideoLoaderSaverTime();
    fLastFrameTime = VideoLoaderSaverTime();
    fPosition = VideoLoaderSaverTime();
}

bool VideoLoaderR3D::hasAudio()
{
    return false;
}

// Only moves the position; decoding waits for the next read. If seekPosition() refuses, the
// position stays where it was.
bool VideoLoaderR3D::seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp)
{
    std::int64_t p = 0;
    if (!seekPosition(value, timescale, snapToFrame, clamp, fTimescale, fFrameDuration, fDuration.value,
            fLastFrameTime.value, p))
        return false;
    fPosition = VideoLoaderSaverTime(p, fTimescale);
    return true;
}

bool VideoLoaderR3D::frameAt(std::int64_t position) const
{
    // Every frame up to the last is delivered, whatever the rate's denominator: the
    // duration (frames x denominator - 1) would lose the last frame at a denominator of 1.
    return fClip && fFrameDuration > 0 && position < std::int64_t(fFrameCount) * fFrameDuration;
}

// Reuses the block only when the size matches exactly; otherwise the old one is freed first, so a
// failed allocation leaves no buffer at all.
bool VideoLoaderR3D::allocateFrameBuffer(std::size_t size)
{
    if (fFrameAllocation && fFrameAllocationSize == size + 15)
        return true;
    freeFrameBuffer();
    fFrameAllocation = std::malloc(size + 15);
    if (!fFrameAllocation)
        return false;
    fFrameAllocationSize = size + 15;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(fFrameAllocation);
    // Rounds up to a multiple of 16 within the 15 spare bytes: 0x1008 + 15 = 0x1017, masked to
    // 0x1010.
    fFrameBuffer = reinterpret_cast<std::uint16_t*>((address + 15) & ~std::uintptr_t(15));
    return true;
}

void VideoLoaderR3D::freeFrameBuffer()
{
    std::free(fFrameAllocation);
    fFrameAllocation = nullptr;
    fFrameAllocationSize = 0;
    fFrameBuffer = nullptr;
}

int VideoLoaderR3D::readFrame(FloatImage& image, GrowArray<int>*, VideoLoaderSaverTime* time)
{
    return readVideoFrame(image, time);
}

// Only a delivered frame moves the position, so a read after kVideoReadFailed tries the same frame
// again.
int VideoLoaderR3D::readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time)
{
    waitForJob();
    if (!frameAt(fPosition.value))
        return kVideoReadEnd;
    // Halves only if both halved sides still cover the needed size: 8192 x 4320 halves for 4096 x
    // 2160 but not for 4097 x 2160. A needed side below 1 means full resolution.
    const int s = (fMaxNeededWidth >= 1 && fMaxNeededHeight >= 1 && fWidth / 2 >= fMaxNeededWidth
                      && fHeight / 2 >= fMaxNeededHeight)
        ? 2
        : 1;
    // frameAt() has ruled out a zero divisor. The division truncates toward zero: 1500 / 1001 is
    // frame 1, while -500 / 1001 is 0, so only -1001 and below give a negative index.
    const std::int64_t frameIndex = fPosition.value / fFrameDuration;
    const int frameWidth = fWidth / s;
    const int frameHeight = fHeight / s;
    const std::size_t rowBytes = std::size_t(frameWidth) * 6;
    const std::size_t size = rowBytes * std::size_t(frameHeight);
    print(formatC("read dims R3D %i %i, need %zu bytes\n", frameWidth, frameHeight, size));
    print("  CLEARING BUFFER\n");

    int result = kVideoReadFailed;
    const std::uint32_t mode = s == 2 ? kR3dDecodeHalfResolution : kR3dDecodeFullResolution;
    if (frameIndex < 0) {
        // Only a seek without clamping reaches before the first frame: nothing to decode.
    } else if (!allocateFrameBuffer(size)) {
        print(formatC("Failed to allocate %zu bytes of memory for output image\n", size));
    } else if (fGpuDecoder && fGpuJob) {
        print("hardware decoding\n");
        R3dDecodeJob& job = *fGpuJob;
        job.clip = fClip.get();
        job.decodeMode = mode;
        job.pixelType = kR3dPixelRgb16Interleaved;
        job.buffer = fFrameBuffer;
        job.rowBytes = rowBytes;
        job.bufferSize = size;
        job.frameIndex = static_cast<std::size_t>(frameIndex);
        job.settings = fClip->imageSettings();
        job.callback = decodeDone;
        job.privateData = &fJobDone;
        job.completionStatus = kR3dStatusOk;
        // Cleared before submitting, since the callback may run before submit() returns; clearing
        // afterwards could wipe out its 1 and leave waitForJob() polling forever.
        fJobDone.exchange(0);
        if (fGpuDecoder->submit(job) != kR3dStatusOk) {
            // The job was refused, so the flag is put back by hand; otherwise the next read or
            // close() would never return.
            fJobDone.exchange(1);
        } else {
            waitForJob();
            // A decode that failed on the decoder thread delivers no frame.
            if (job.completionStatus == kR3dStatusOk)
                result = kVideoReadVideo;
        }
    } else {
        print("software decoding\n");
        // Reached only without a GPU decoder; a GPU decode that fails is not repeated here.
        if (fClip->decodeFrame(static_cast<std::size_t>(frameIndex), mode, kR3dPixelRgb16Interleaved, fFrameBuffer,
                rowBytes, size)
            == kR3dStatusOk)
            result = kVideoReadVideo;
    }

    if (result == kVideoReadVideo && !convertFrame(image, frameWidth, frameHeight))
        result = kVideoReadFailed;
    if (result == kVideoReadVideo) {
        if (time)
            *time = fPosition;
        // The step is not clamped, so after the last frame the position can leave the clip and
        // frameAt() reports the end.
        seek(fPosition.value + fFrameDuration, fTimescale, true, false);
    }
    image.scale = static_cast<float>(s);
    return result;
}

bool VideoLoaderR3D::convertFrame(FloatImage& image, int fw, int fh) const
{
    const bool quarterTurn = fOrientation == 6 || fOrientation == 8;
    if (!image.resize(quarterTurn ? fh : fw, quarterTurn ? fw : fh, -1))
        return false;
    // Each destination row reads a line of the source: along a source row for 1 and 3,
    // down a source column for 6 and 8. Start and step are in samples of the source.
    const std::ptrdiff_t sourceRow = std::ptrdiff_t(fw) * 3;
    const int channels = image.channels;
    const int written = channels < 3 ? channels : 3;
    const int o = fOrientation;
    parallelFor(0, image.height, [&](int y) {
        std::ptrdiff_t start;
        std::ptrdiff_t step;
        if (o == 6) { // source (y, fh - 1 - x)
            // For a 4 x 3 source, sourceRow is 12 and row 0 reads from samples 24, 12, 0: the
            // first column from the bottom up.
            start = (fh - 1) * sourceRow + std::ptrdiff_t(y) * 3;
            step = -sourceRow;
        } else if (o == 8) { // source (fw - 1 - y, x)
            // In the same 4 x 3 source, row 0 reads from 9, 21, 33: the last column from the top
            // down.
            start = std::ptrdiff_t(fw - 1 - y) * 3;
            step = sourceRow;
        } else if (o == 3) { // source (fw - 1 - x, fh - 1 - y)
            start = std::ptrdiff_t(fh - 1 - y) * sourceRow + std::ptrdiff_t(fw - 1) * 3;
            step = -3;
        } else {
            start = std::ptrdiff_t(y) * sourceRow;
            step = 3;
        }
        const std::uint16_t* source = fFrameBuffer + start;
        float* row = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint16_t* pixel = source + std::ptrdiff_t(x) * step;
            // Dividing by 257 maps 0..65535 onto 0..255: 65535 gives 255 and 32896 gives 128.
            // Fractions are kept.
            for (int k = 0; k < written; ++k)
                row[std::ptrdiff_t(x) * channels + k] = static_cast<float>(pixel[k] * (1.0 / 257.0));
        }
    });
    return true;
}

int VideoLoaderR3D::readAudio(GrowArray<int>&, VideoLoaderSaverTime*)
{
    return kVideoReadEnd;
}

bool VideoLoaderR3D::hasMoreAudio()
{
    return false;
}

bool VideoLoaderR3D::hasMoreVideo()
{
    return frameAt(fPosition.value);
}

int VideoLoaderR3D::frameCount()
{
    return fFrameCount;
}

float VideoLoaderR3D::framesPerSecond()
{
    return fFramesPerSecond;
}

int VideoLoaderR3D::audioSampleRate()
{
    return fAudioSampleRate;
}

std::int64_t VideoLoaderR3D::frameDurationValue()
{
    return fFrameDuration;
}

int VideoLoaderR3D::timescale()
{
    return fTimescale;
}

VideoLoaderSaverTime VideoLoaderR3D::duration()
{
    return fDuration;
}

VideoLoaderSaverTime VideoLoaderR3D::lastFrameTime()
{
    return fLastFrameTime;
}

// Gives the clip's full size even when reads deliver half-size frames; with orientation 6 or 8 a
// 4096 x 2160 clip is 2160 wide.
int VideoLoaderR3D::width(bool oriented)
{
    return oriented && (fOrientation == 6 || fOrientation == 8) ? fHeight : fWidth;
}

int VideoLoaderR3D::height(bool oriented)
{
    return oriented && (fOrientation == 6 || fOrientation == 8) ? fWidth : fHeight;
}

int VideoLoaderR3D::orientation()
{
    return fOrientation;
}

// Clockwise steps run 1, 6, 3, 8 and back to 1; the other way reverses them. The new value applies
// from the next converted frame on.
bool VideoLoaderR3D::rotate(bool clockwise)
{
    switch (fOrientation) {
    case 1: fOrientation = clockwise ? 6 : 8; break;
    case 6: fOrientation = clockwise ? 3 : 1; break;
    case 3: fOrientation = clockwise ? 8 : 6; break;
    case 8: fOrientation = clockwise ? 1 : 3; break;
    default: break;
    }
    return true;
}

// Takes effect at the next read; 0 for either side turns halving off.
void VideoLoaderR3D::setMaxFrameSizeNeeded(int width, int height)
{
    print(formatC("max size video frame needed set to %i %i\n", width, height));
    fMaxNeededWidth = width;
    fMaxNeededHeight = height;
}

void* VideoLoaderR3D::getFormatInformation()
{
    print("\n\n\n\nVideoLoaderR3D::getFormatInformation()\n\n\n\n");
    return nullptr;
}
