#include "media/videoloaderwindows.h"

#include "platform/failurereason.h"
#include "platform/numbertext.h"
#include "platform/parallel.h"
#include "utilities/floatimage.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>

// The converted frame is RGB48LE, read as native 16-bit words.
static_assert(std::endian::native == std::endian::little);

namespace {

// Above this a stated frame rate is not a frame rate (a time base in disguise).
constexpr double kMaxFramesPerSecond = 1000.0;

bool reasonableRate(AVRational r)
{
    return r.num > 0 && r.den > 0 && static_cast<double>(r.num) / r.den <= kMaxFramesPerSecond;
}

} // namespace

VideoLoaderWindows::VideoLoaderWindows()
{
    std::fputs("CREATING VideoLoaderWindows\n", stdout);
}

VideoLoaderWindows::~VideoLoaderWindows()
{
    releaseClip();
    std::fputs("DELETING VideoLoaderWindows\n", stdout);
}

void VideoLoaderWindows::releaseClip()
{
    dropHeldAudio();
    av_frame_free(&fHeldFrame);
    av_frame_free(&fConvertedFrame);
    av_freep(&fConversionBuffer);
    fDecoder.release();
    fOpened = false;
    fHoldsFrame = false;
    // A failed open must not report the previous clip's times.
    fDuration = fLastFrameTime = fPosition = fFrameDuration = VideoLoaderSaverTime();
    fFrameCount = 0;
    fFramesPerSecond = 0.0f;
}

bool VideoLoaderWindows::open(const GrowString& path)
{
    releaseClip();
    if (!fDecoder.openInput(path.c_str()))
        return false;
    if (fDecoder.videoStreamIndex() < 0) {
        setFailureReason("the file holds no video");
        return false;
    }
    if (fDecoder.audioStreamIndex() >= 0) {
        if (!fDecoder.openAudio())
            return false;
        std::fputs(formatC("INVIDEO: sample rate %i\n", fDecoder.audioSampleRate()).c_str(), stdout);
    }
    if (!fDecoder.openVideo())
        return false;

    const AVStream* stream = fDecoder.videoStream();
    const int d = fDecoder.videoTimeBase().timescale;
    AVRational rate = stream->r_frame_rate;
    if (!reasonableRate(rate))
        rate = stream->avg_frame_rate;
    if (!reasonableRate(rate))
        rate = AVRational{0, 1}; // no frame rate: no frame duration, nothing to snap to
    fFramesPerSecond = rate.num > 0 ? static_cast<float>(static_cast<double>(rate.num) / rate.den) : 0.0f;
    fFrameDuration = VideoLoaderSaverTime(rate.num > 0 ? rescaleMediaTicks(rate.den, rate.num, d) : 0, d);
    fDuration = streamDuration(fDecoder.demuxer(), stream);

    if (stream->nb_frames > 0 && stream->nb_frames <= INT_MAX) {
        fFrameCount = static_cast<int>(stream->nb_frames);
    } else if (rate.num > 0) {
        // No stated count: the duration at the frame rate, to the nearest frame.
        const __int128 scale = static_cast<__int128>(d) * rate.den;
        const __int128 frames = (static_cast<__int128>(fDuration.value) * rate.num + scale / 2) / scale;
        fFrameCount = frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
    }
    fLastFrameTime = VideoLoaderSaverTime(saturatingProduct(fFrameCount, fFrameDuration.value), d);
    fPosition = VideoLoaderSaverTime(0, d);

    fHeldFrame = av_frame_alloc();
    fConvertedFrame = av_frame_alloc();
    const int w = fDecoder.width();
    const int h = fDecoder.height();
    const int bufferSize = av_image_get_buffer_size(AV_PIX_FMT_RGB48LE, w, h, 1);
    if (fHeldFrame && fConvertedFrame && bufferSize > 0)
        fConversionBuffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
    if (!fConversionBuffer
        || av_image_fill_arrays(
               fConvertedFrame->data, fConvertedFrame->linesize, fConversionBuffer, AV_PIX_FMT_RGB48LE, w, h, 1)
            < 0) {
        setFailureReasonFromErrno(ENOMEM);
        return false;
    }
    fOpened = true;
    return true;
}

bool VideoLoaderWindows::isOpen()
{
    return fOpened;
}

void VideoLoaderWindows::close()
{
    // The clip stays until the next open or the destructor.
}

bool VideoLoaderWindows::hasAudio()
{
    return fDecoder.hasAudio();
}

std::int64_t VideoLoaderWindows::videoTicks(std::int64_t timestamp) const
{
    // Stream time stamps count time-base units; the loader counts 1 / denominator.
    return streamTicks(timestamp, fDecoder.videoTimeBase().value);
}

void VideoLoaderWindows::resetDecoding()
{
    fDecoder.flush();
    fHoldsFrame = false;
    av_frame_unref(fHeldFrame);
    dropHeldAudio();
}

void VideoLoaderWindows::dropHeldAudio()
{
    for (AVFrame* frame : fHeldAudio)
        av_frame_free(&frame);
    fHeldAudio.clear();
}

std::int64_t VideoLoaderWindows::audioDecodingStart(std::int64_t position, int d) const
{
    // The sound well before the target is not decoded at all. A margin of a tenth of a
    // second decodes a few packets ahead of it, so the decoder has settled by the target.
    const VideoLoaderSaverTime base = fDecoder.audioTimeBase();
    if (!fDecoder.hasAudio() || base.value <= 0 || base.timescale <= 0 || d <= 0)
        return INT64_MIN;
    const __int128 ticks = static_cast<__int128>(rescaleMediaTicks(position, d, base.timescale)) - base.timescale / 10;
    return ticks <= INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(ticks / base.value);
}

void VideoLoaderWindows::holdAudioFrom(std::int64_t position, int d)
{
    AVFrame* frame = fDecoder.frame();
    const VideoLoaderSaverTime base = fDecoder.audioTimeBase();
    const std::int64_t t = frame->best_effort_timestamp;
    if (t != AV_NOPTS_VALUE && base.timescale > 0 && frame->sample_rate > 0 && d > 0) {
        const double end = static_cast<double>(streamTicks(t, base.value)) / base.timescale
            + static_cast<double>(frame->nb_samples) / frame->sample_rate;
        if (end <= static_cast<double>(position) / d) {
            av_frame_unref(frame);
            return;
        }
    }
    AVFrame* kept = av_frame_alloc();
    if (!kept) {
        av_frame_unref(frame);
        return;
    }
    av_frame_move_ref(kept, frame);
    fHeldAudio.push_back(kept);
}

bool VideoLoaderWindows::seek(std::int64_t value, int timescale, bool snapToFrame, bool clamp)
{
    if (!fOpened)
        return false;
    const int d = fFrameDuration.timescale;
    std::int64_t p = 0;
    if (!seekPosition(value, timescale, snapToFrame, clamp, d, fFrameDuration.value, fDuration.value,
            fLastFrameTime.value, p))
        return false;
    fPosition = VideoLoaderSaverTime(p, d);
    const AVStream* stream = fDecoder.videoStream();
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : videoTicks(stream->start_time);
    // Some containers seek by decoding order, so with B-frames the key frame found may
    // come after the target in presentation order and the frames before it are lost;
    // MPEG streams seek by byte position and may land past the target or where nothing
    // can be decoded. When the first picture already lies past the target, or none
    // comes at all, seek again further back, below the start if need be.
    constexpr int kMaxAttempts = 8;
    std::int64_t back = 0;
    for (int attempt = 0;; ++attempt) {
        resetDecoding();
        std::int64_t target = p - back;
        const int streamIndex = fDecoder.videoStreamIndex();
        const std::int64_t unit = fDecoder.videoTimeBase().value;
        int status = av_seek_frame(fDecoder.demuxer(), streamIndex, target / unit, AVSEEK_FLAG_BACKWARD);
        bool mayRetry = target >= start && attempt + 1 < kMaxAttempts;
        if (status < 0 && attempt > 0) {
            // Some containers refuse a time before their first frame: seek to the start.
            status = av_seek_frame(fDecoder.demuxer(), streamIndex, start / unit, AVSEEK_FLAG_BACKWARD);
            target = start;
            mayRetry = false;
        }
        if (status < 0)
            return false;
        if (value <= 0)
            return true;
        // Decode forward to the first picture at or after the position (clamped and
        // snapped, so a snapped seek shows the frame it snapped to) and keep it for the
        // next read, so it is not decoded a second time. The sound on the way is decoded
        // too (the file holds it beside the pictures before the target), and what of it
        // reaches the position is kept for the reads.
        bool first = true;
        std::int64_t overshoot = -1;
        fDecoder.skipAudioBefore(audioDecodingStart(p, d));
        for (;;) {
            const FFmpegMediaDecoder::Decoded decoded = fDecoder.decodeNext(true, fDecoder.hasAudio());
            if (decoded == FFmpegMediaDecoder::Decoded::Audio) {
                holdAudioFrom(p, d);
                continue;
            }
            if (decoded != FFmpegMediaDecoder::Decoded::Video)
                break;
            AVFrame* frame = fDecoder.frame();
            const std::int64_t t = frame->best_effort_timestamp;
            if (t != AV_NOPTS_VALUE && videoTicks(t) >= p) {
                if (first && mayRetry) {
                    overshoot = videoTicks(t) - target;
                    break;
                }
                av_frame_move_ref(fHeldFrame, frame);
                fHoldsFrame = true;
                fPosition = VideoLoaderSaverTime(videoTicks(t), d);
                return true;
            }
            first = false;
        }
        if (first && mayRetry && overshoot < 0)
            overshoot = 0; // no picture at all after the landing
        if (overshoot < 0)
            return true; // the file ended before the target
        back = back * 2 + overshoot + (fFrameDuration.value > 0 ? fFrameDuration.value : 1);
    }
}

int VideoLoaderWindows::read(FloatImage* image, GrowArray<int>* audio, VideoLoaderSaverTime* time)
{
    if (!fOpened)
        return kVideoReadEnd;
    const bool wantVideo = image != nullptr;
    const bool wantAudio = audio != nullptr && fDecoder.hasAudio();
    if (!wantVideo && !wantAudio)
        return kVideoReadEnd; // audio asked of a file without: nothing to read, nothing to skip
    bool held = false;
    if (fHoldsFrame) {
        fHoldsFrame = false;
        if (wantVideo) {
            av_frame_move_ref(fDecoder.frame(), fHeldFrame);
            held = true;
        } else {
            av_frame_unref(fHeldFrame);
        }
    }
    fDecoder.skipAudioBefore(INT64_MIN);
    if (!wantAudio)
        dropHeldAudio();
    for (;;) {
        using Decoded = FFmpegMediaDecoder::Decoded;
        Decoded decoded;
        if (held) {
            decoded = Decoded::Video;
        } else if (!fHeldAudio.empty()) {
            // The sound a seek decoded comes before anything read after it.
            AVFrame* kept = fHeldAudio.front();
            fHeldAudio.pop_front();
            av_frame_unref(fDecoder.frame());
            av_frame_move_ref(fDecoder.frame(), kept);
            av_frame_free(&kept);
            decoded = Decoded::Audio;
        } else {
            decoded = fDecoder.decodeNext(wantVideo, wantAudio);
        }
        held = false;
        if (decoded == Decoded::End)
            return kVideoReadEnd;
        const std::int64_t t = fDecoder.frame()->best_effort_timestamp;
        if (decoded == Decoded::Video) {
            const int result = convertPicture(*image);
            if (result < 0)
                continue;
            if (time && result == kVideoReadVideo)
                *time = VideoLoaderSaverTime(videoTicks(t), fDecoder.videoTimeBase().timescale);
            return result;
        }
        if (!appendAudio(*audio))
            continue;
        if (time) {
            const VideoLoaderSaverTime base = fDecoder.audioTimeBase();
            *time = VideoLoaderSaverTime(streamTicks(t, base.value), base.timescale);
        }
        return kVideoReadAudio;
    }
}

int VideoLoaderWindows::readFrame(FloatImage& image, GrowArray<int>* audio, VideoLoaderSaverTime* time)
{
    return read(&image, audio, time);
}

int VideoLoaderWindows::readVideoFrame(FloatImage& image, VideoLoaderSaverTime* time)
{
    return read(&image, nullptr, time);
}

int VideoLoaderWindows::readAudio(GrowArray<int>& audio, VideoLoaderSaverTime* time)
{
    return read(nullptr, &audio, time);
}

int VideoLoaderWindows::convertPicture(FloatImage& image)
{
    if (!fDecoder.scalePicture(fConvertedFrame->data, fConvertedFrame->linesize))
        return -1;
    const int w = fDecoder.width();
    const int h = fDecoder.height();
    if (!image.resize(w, h, -1))
        return kVideoReadFailed;
    const int channels = image.channels;
    const int written = channels < 3 ? channels : 3;
    const std::uint8_t* rows = fConvertedFrame->data[0];
    const int stride = fConvertedFrame->linesize[0];
    parallelFor(0, h, [&](int y) {
        const std::uint16_t* source = reinterpret_cast<const std::uint16_t*>(rows + std::ptrdiff_t(y) * stride);
        float* row = image.row(y);
        if (channels == 3) {
            for (int i = 0; i < w * 3; ++i)
                row[i] = source[i] / 257.0f;
        } else {
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < written; ++k)
                    row[std::ptrdiff_t(x) * channels + k] = source[x * 3 + k] / 257.0f;
        }
    });
    return kVideoReadVideo;
}

bool VideoLoaderWindows::appendAudio(GrowArray<int>& audio)
{
    int frames = 0;
    const std::int16_t* samples = fDecoder.resampleAudio(frames);
    if (!samples)
        return false;
    for (int i = 0; i < frames * 2; ++i)
        audio.append(static_cast<std::uint16_t>(samples[i]));
    return true;
}

int VideoLoaderWindows::frameCount()
{
    return fFrameCount;
}

float VideoLoaderWindows::framesPerSecond()
{
    return fFramesPerSecond;
}

int VideoLoaderWindows::audioSampleRate()
{
    return fDecoder.audioSampleRate();
}

std::int64_t VideoLoaderWindows::frameDurationValue()
{
    return fFrameDuration.value;
}

int VideoLoaderWindows::timescale()
{
    return fFrameDuration.timescale;
}

VideoLoaderSaverTime VideoLoaderWindows::duration()
{
    return fDuration;
}

VideoLoaderSaverTime VideoLoaderWindows::lastFrameTime()
{
    return fLastFrameTime;
}

int VideoLoaderWindows::width(bool)
{
    return fDecoder.width();
}

int VideoLoaderWindows::height(bool)
{
    return fDecoder.height();
}

int VideoLoaderWindows::orientation()
{
    return 1;
}

bool VideoLoaderWindows::rotate(bool)
{
    return false;
}

void* VideoLoaderWindows::getFormatInformation()
{
    return nullptr;
}
