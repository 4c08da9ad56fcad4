/*
 * Turns one FFmpeg decoder, which yields frames and chunks in file order, into separate reads for
 * video and audio. When its own slot is empty, a read calls readStep, which decodes until
 * queueFrame or queueChunk has stored something; the read then hands out its slot or reports that
 * the other stream is waiting. A caller told so must fetch the waiting item before asking again,
 * because a further step can replace it. open starts with close, so one object can read several
 * files in turn.
 */
#include "media/tsmedialoaderwindows.h"
#include "platform/failurereason.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <bit>
#include <cstdio>

// Frames are scaled to RGB48LE straight into the 16-bit image, read as native words.
static_assert(std::endian::native == std::endian::little);

TSMediaLoaderWindows::TSMediaLoaderWindows()
{
    std::fputs("CREATING VideoLoaderWindows\n", stdout);
}

TSMediaLoaderWindows::~TSMediaLoaderWindows()
{
    close();
    std::fputs("DELETING TSMediaLoaderWindows\n", stdout);
}

// The duration, the sample rate and the skip-video setting outlive a close; open resets the first
// two, while the skip setting carries over to the next file.
void TSMediaLoaderWindows::close()
{
    fDecoder.release();
    fIsOpen = false;
    fIccProfile.clear();
    // Nothing of this file may reach the reads of the next one.
    fFrameQueued = false;
    fAudioQueue.clear();
}

bool TSMediaLoaderWindows::open(const TSString& path)
{
    close();
    clearFailureReason(); // the decoder records why an open fails
    fDuration = fVideoTime = fAudioTime = VideoLoaderSaverTime();
    fAudioSampleRate = 0;
    if (!fDecoder.openInput(path.c_str()))
        return false;
    // The duration is the video stream's, or the audio stream's in a file without video.
    if (fDecoder.audioStreamIndex() >= 0) {
        // The rate is fetched before the result is checked, so it is stored even when the audio
        // decoder fails to open.
        const bool opened = fDecoder.openAudio();
        fAudioSampleRate = fDecoder.audioSampleRate();
        if (!opened)
            return false;
        fDuration = streamDuration(fDecoder.demuxer(), fDecoder.audioStream());
    }
    if (fDecoder.videoStreamIndex() >= 0) {
        if (!fDecoder.openVideo())
            return false;
        fDuration = streamDuration(fDecoder.demuxer(), fDecoder.videoStream());
        std::size_t size = 0;
        // The side data belongs to the stream, so it is copied to stay valid apart from the
        // demuxer. Without a profile the pointer is null and the list stays empty, as close left
        // it.
        if (const std::uint8_t* icc = av_stream_get_side_data(fDecoder.videoStream(), AV_PKT_DATA_ICC_PROFILE, &size))
            fIccProfile.assign(icc, icc + size);
    }
    // Set last: after any failed open the reads see a closed file and return kMediaEnd.
    fIsOpen = true;
    return true;
}

bool TSMediaLoaderWindows::isOpen()
{
    return fIsOpen;
}

std::vector<std::uint8_t> TSMediaLoaderWindows::iccProfile()
{
    return fIccProfile;
}

bool TSMediaLoaderWindows::hasAudio()
{
    return fDecoder.hasAudio();
}

bool TSMediaLoaderWindows::hasVideo()
{
    return fDecoder.hasVideo();
}

int TSMediaLoaderWindows::audioSampleRate()
{
    return fAudioSampleRate;
}

VideoLoaderSaverTime TSMediaLoaderWindows::duration()
{
    return fDuration;
}

void TSMediaLoaderWindows::setSkipVideo(bool skip)
{
    fSkipVideo = skip;
}

// A picture or chunk that cannot be queued is passed over: break leaves only the switch, and the
// loop decodes the next one. fSkipVideo is looked at on each turn, so a change takes effect from
// the next decode.
int TSMediaLoaderWindows::readStep()
{
    if (!fIsOpen)
        return kMediaEnd;
    for (;;) {
        switch (fDecoder.decodeNext(!fSkipVideo, true)) {
        case FFmpegMediaDecoder::Decoded::Video:
            if (queueFrame())
                return kMediaDelivered;
            break;
        case FFmpegMediaDecoder::Decoded::Audio:
            if (queueChunk())
                return kMediaDelivered;
            break;
        case FFmpegMediaDecoder::Decoded::End:
            return kMediaEnd;
        }
    }
}

bool TSMediaLoaderWindows::queueFrame()
{
    const int w = fDecoder.width();
    if (!fQueuedFrame.resize(w, fDecoder.height(), IntImage::RGB, IntImage::Depth16))
        return false;
    std::uint8_t* destination[4] = {static_cast<std::uint8_t*>(fQueuedFrame.data), nullptr, nullptr, nullptr};
    // Three 16-bit samples make 6 bytes a pixel and rows have no padding: a width of 1920 gives
    // 11520 bytes a row.
    const int stride[4] = {w * 6, 0, 0, 0};
    if (!fDecoder.scalePicture(destination, stride))
        return false;
    const VideoLoaderSaverTime base = fDecoder.videoTimeBase();
    fVideoTime = VideoLoaderSaverTime(streamTicks(fDecoder.frame()->best_effort_timestamp, base.value), base.timescale);
    // Raised only once picture and time are both in place, since readVideoFrame trusts this flag
    // alone.
    fFrameQueued = true;
    return true;
}

bool TSMediaLoaderWindows::queueChunk()
{
    int frames = 0;
    const std::int16_t* samples = fDecoder.resampleAudio(frames);
    if (!samples)
        return false;
    // frames counts stereo pairs, so 1024 frames fill 2048 elements.
    fAudioQueue.assign(samples, samples + std::size_t(frames) * 2);
    // Drops the sign extension to leave the bare 16-bit pattern: -1 becomes 65535 and -32768
    // becomes 32768.
    for (int& s : fAudioQueue)
        s = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
    const VideoLoaderSaverTime base = fDecoder.audioTimeBase();
    fAudioTime = VideoLoaderSaverTime(streamTicks(fDecoder.frame()->best_effort_timestamp, base.value), base.timescale);
    return true;
}

int TSMediaLoaderWindows::readVideoFrame(IntImage& image, VideoLoaderSaverTime& time)
{
    int result = kMediaDelivered;
    if (!fFrameQueued)
        result = readStep();
    if (!fFrameQueued) {
        // Tested before the end result, so the end of the video is reported only after the last
        // audio chunk has been collected.
        if (!fAudioQueue.empty())
            return kMediaOtherStreamWaiting;
        if (result == kMediaEnd)
            std::fputs("reached end of stream video\n", stdout);
        return result;
    }
    // A failed copy is reported as the end; time stays untouched and the frame stays queued.
    if (!image.copyFrom(fQueuedFrame))
        return kMediaEnd;
    time = fVideoTime;
    fFrameQueued = false;
    return kMediaDelivered;
}

int TSMediaLoaderWindows::readAudio(std::vector<int>& samples, VideoLoaderSaverTime& time)
{
    int result = kMediaDelivered;
    if (fAudioQueue.empty())
        result = readStep();
    if (fAudioQueue.empty()) {
        if (fFrameQueued)
            return kMediaOtherStreamWaiting;
        if (result == kMediaEnd)
            std::fputs("reached end of stream audio\n", stdout);
        return result;
    }
    // The swap hands the chunk over without copying and takes the caller's old buffer in return.
    // Its stale samples must be cleared, or the next read would take them for a queued chunk.
    samples.swap(fAudioQueue);
    fAudioQueue.clear();
    time = fAudioTime;
    return kMediaDelivered;
}
