#include "media/videoloaderwindows.h"

#include "platform/numbertext.h"
#include "platform/parallel.h"
#include "utilities/floatimage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <bit>
#include <climits>
#include <cstdio>
#include <limits>

// The converted frame is RGB48LE, read as native 16-bit words.
static_assert(std::endian::native == std::endian::little);

namespace {

// Limits on the frame size a file may state before it drives an allocation: 8K with
// room to spare.
constexpr int kMaxFrameSide = 16384;
constexpr std::int64_t kMaxFramePixels = std::int64_t(8192) * 4608;
// Above this a stated frame rate is not a frame rate (a time base in disguise).
constexpr double kMaxFramesPerSecond = 1000.0;

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}

std::int64_t saturatingProduct(std::int64_t a, std::int64_t b)
{
    const __int128 p = static_cast<__int128>(a) * b;
    if (p > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (p < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(p);
}

bool reasonableRate(AVRational r)
{
    return r.num > 0 && r.den > 0 && static_cast<double>(r.num) / r.den <= kMaxFramesPerSecond;
}

bool frameSizeFits(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxFrameSide && h <= kMaxFrameSide && std::int64_t(w) * h <= kMaxFramePixels;
}

AVCodecContext* openDecoder(const AVStream* stream, bool threaded)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    if (threaded)
        context->thread_count = 0; // as many as the machine has
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

} // namespace

VideoLoaderWindows::VideoLoaderWindows()
{
    print("CREATING VideoLoaderWindows\n");
}

VideoLoaderWindows::~VideoLoaderWindows()
{
    releaseClip();
    print("DELETING VideoLoaderWindows\n");
}

void VideoLoaderWindows::releaseClip()
{
    av_packet_free(&fPacket);
    av_frame_free(&fDecodedFrame);
    av_frame_free(&fHeldFrame);
    av_frame_free(&fConvertedFrame);
    avcodec_free_context(&fVideo.context);
    avcodec_free_context(&fAudio.context);
    fVideo = StreamDecoder();
    fAudio = StreamDecoder();
    avformat_close_input(&fDemuxer);
    sws_freeContext(fScaler);
    fScaler = nullptr;
    fScalerSource[0] = fScalerSource[1] = 0;
    fScalerSource[2] = -1;
    swr_free(&fResampler);
    fResamplerSource[0] = fResamplerSource[1] = 0;
    fResamplerSource[2] = -1;
    av_freep(&fConversionBuffer);
    fVideoStream = -1;
    fAudioStream = -1;
    fHasAudio = false;
    fOpened = false;
    fDemuxerEnded = false;
    fHoldsFrame = false;
    // A failed open must not report the previous clip's times.
    fDuration = fLastFrameTime = fPosition = fFrameDuration = fVideoTimeBase = fAudioTimeBase = VideoLoaderSaverTime();
    fFrameCount = 0;
    fFramesPerSecond = 0.0f;
    fAudioSampleRate = 0;
    fWidth = fHeight = 0;
}

bool VideoLoaderWindows::open(const GrowString& path)
{
    releaseClip();
    if (avformat_open_input(&fDemuxer, path.c_str(), nullptr, nullptr) != 0)
        return false;
    if (avformat_find_stream_info(fDemuxer, nullptr) < 0)
        return false;

    // Cover art is stored as a video stream of one picture: it does not make a video.
    for (unsigned i = 0; i < fDemuxer->nb_streams; ++i) {
        const AVStream* stream = fDemuxer->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && fVideoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            fVideoStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && fAudioStream < 0)
            fAudioStream = static_cast<int>(i);
    }
    if (fVideoStream < 0)
        return false;
    if (fAudioStream >= 0 && !openAudio(fAudioStream))
        return false;

    AVStream* stream = fDemuxer->streams[fVideoStream];
    fVideo.context = openDecoder(stream, true);
    if (!fVideo.context)
        return false;
    const int decodedWidth = fVideo.context->width;
    const int decodedHeight = fVideo.context->height;
    if (!frameSizeFits(decodedWidth, decodedHeight))
        return false;
    const AVRational aspect = av_guess_sample_aspect_ratio(fDemuxer, stream, nullptr);
    const float aspectRatio = aspect.num < 1 || aspect.den < 1 ? 1.0f : static_cast<float>(aspect.num) / aspect.den;
    const float shownWidth = static_cast<float>(decodedWidth) * aspectRatio;
    // An aspect ratio out of reason leaves the width as decoded.
    fWidth = shownWidth >= 1.0f && shownWidth < static_cast<float>(kMaxFrameSide) + 1.0f
            && frameSizeFits(static_cast<int>(shownWidth), decodedHeight)
        ? static_cast<int>(shownWidth)
        : decodedWidth;
    fHeight = decodedHeight;

    const AVRational timeBase = stream->time_base;
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return false;
    const int d = timeBase.den;
    fVideoTimeBase = VideoLoaderSaverTime(timeBase.num, d);

    AVRational rate = stream->r_frame_rate;
    if (!reasonableRate(rate))
        rate = stream->avg_frame_rate;
    if (!reasonableRate(rate))
        rate = AVRational{0, 1}; // no frame rate: no frame duration, nothing to snap to
    fFramesPerSecond = rate.num > 0 ? static_cast<float>(static_cast<double>(rate.num) / rate.den) : 0.0f;
    fFrameDuration = VideoLoaderSaverTime(rate.num > 0 ? rescaleMediaTicks(rate.den, rate.num, d) : 0, d);

    std::int64_t durationTicks = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        durationTicks = saturatingProduct(stream->duration, timeBase.num);
    else if (fDemuxer->duration != AV_NOPTS_VALUE && fDemuxer->duration > 0)
        durationTicks = rescaleMediaTicks(fDemuxer->duration, AV_TIME_BASE, d);
    fDuration = VideoLoaderSaverTime(durationTicks, d);

    if (stream->nb_frames > 0 && stream->nb_frames <= INT_MAX) {
        fFrameCount = static_cast<int>(stream->nb_frames);
    } else if (rate.num > 0) {
        // No stated count: the duration at the frame rate, to the nearest frame.
        const __int128 scale = static_cast<__int128>(d) * rate.den;
        const __int128 frames = (static_cast<__int128>(durationTicks) * rate.num + scale / 2) / scale;
        fFrameCount = frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
    }
    fLastFrameTime = VideoLoaderSaverTime(saturatingProduct(fFrameCount, fFrameDuration.value), d);
    fPosition = VideoLoaderSaverTime(0, d);

    fPacket = av_packet_alloc();
    fDecodedFrame = av_frame_alloc();
    fHeldFrame = av_frame_alloc();
    fConvertedFrame = av_frame_alloc();
    if (!fPacket || !fDecodedFrame || !fHeldFrame || !fConvertedFrame)
        return false;
    const int bufferSize = av_image_get_buffer_size(AV_PIX_FMT_RGB48LE, fWidth, fHeight, 1);
    if (bufferSize <= 0)
        return false;
    fConversionBuffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
    if (!fConversionBuffer
        || av_image_fill_arrays(fConvertedFrame->data, fConvertedFrame->linesize, fConversionBuffer,
               AV_PIX_FMT_RGB48LE, fWidth, fHeight, 1)
            < 0)
        return false;
    if (!configureScaler(decodedWidth, decodedHeight, fVideo.context->pix_fmt))
        return false;
    fOpened = true;
    return true;
}

bool VideoLoaderWindows::openAudio(int streamIndex)
{
    const AVStream* stream = fDemuxer->streams[streamIndex];
    fAudio.context = openDecoder(stream, false);
    if (!fAudio.context)
        return false;
    fAudioSampleRate = fAudio.context->sample_rate;
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return false;
    fAudioTimeBase = VideoLoaderSaverTime(stream->time_base.num, stream->time_base.den);
    if (!configureResampler(nullptr))
        return false;
    print(formatC("INVIDEO: sample rate %i\n", fAudioSampleRate));
    fHasAudio = true;
    return true;
}

bool VideoLoaderWindows::configureScaler(int sourceWidth, int sourceHeight, int sourceFormat)
{
    // The full-range formats go in as their plain twins, with the range set below.
    AVPixelFormat format = static_cast<AVPixelFormat>(sourceFormat);
    bool fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P; break;
    case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P; break;
    case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P; break;
    case AV_PIX_FMT_YUVJ440P: format = AV_PIX_FMT_YUV440P; break;
    default: fullRange = false; break;
    }
    fScalerSource[0] = fScalerSource[1] = 0;
    fScalerSource[2] = -1;
    if (sourceWidth <= 0 || sourceHeight <= 0 || format == AV_PIX_FMT_NONE)
        return false;
    fScaler = sws_getCachedContext(fScaler, sourceWidth, sourceHeight, format, fWidth, fHeight, AV_PIX_FMT_RGB48LE,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!fScaler)
        return false;
    int* inverseTable = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int destinationRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(fScaler, &inverseTable, &sourceRange, &table, &destinationRange, &brightness,
            &contrast, &saturation)
        != -1) {
        sws_setColorspaceDetails(fScaler, sws_getCoefficients(0), fullRange ? 1 : sourceRange, table,
            destinationRange, brightness, contrast, saturation);
    }
    fScalerSource[0] = sourceWidth;
    fScalerSource[1] = sourceHeight;
    fScalerSource[2] = sourceFormat;
    return true;
}

bool VideoLoaderWindows::configureResampler(const AVFrame* frame)
{
    const AVCodecContext* c = fAudio.context;
    const AVChannelLayout& source = frame ? frame->ch_layout : c->ch_layout;
    const int rate = frame ? frame->sample_rate : c->sample_rate;
    const int format = frame ? frame->format : c->sample_fmt;
    swr_free(&fResampler);
    fResamplerSource[0] = fResamplerSource[1] = 0;
    fResamplerSource[2] = -1;
    if (source.nb_channels <= 0 || rate <= 0 || format < 0 || fAudioSampleRate <= 0)
        return false;
    // A layout that names no channels gets the usual one for its channel count.
    AVChannelLayout in{};
    if (source.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&source))
        av_channel_layout_default(&in, source.nb_channels);
    else if (av_channel_layout_copy(&in, &source) < 0)
        return false;
    AVChannelLayout stereo{};
    av_channel_layout_from_mask(&stereo, AV_CH_LAYOUT_STEREO);
    const int status = swr_alloc_set_opts2(&fResampler, &stereo, AV_SAMPLE_FMT_S16, fAudioSampleRate, &in,
        static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (status < 0 || swr_init(fResampler) < 0) {
        swr_free(&fResampler);
        return false;
    }
    fResamplerSource[0] = source.nb_channels;
    fResamplerSource[1] = rate;
    fResamplerSource[2] = format;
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
    return fHasAudio;
}

std::int64_t VideoLoaderWindows::videoTicks(std::int64_t timestamp) const
{
    // Stream time stamps count time-base units; the loader counts 1 / denominator.
    if (timestamp == AV_NOPTS_VALUE)
        return timestamp;
    return saturatingProduct(timestamp, fVideoTimeBase.value);
}

void VideoLoaderWindows::resetDecoding()
{
    avcodec_flush_buffers(fVideo.context);
    if (fAudio.context)
        avcodec_flush_buffers(fAudio.context);
    fVideo.mayHaveOutput = fVideo.draining = false;
    fAudio.mayHaveOutput = fAudio.draining = false;
    fDemuxerEnded = false;
    fHoldsFrame = false;
    av_frame_unref(fHeldFrame);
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
    const AVStream* stream = fDemuxer->streams[fVideoStream];
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : videoTicks(stream->start_time);
    // Some containers seek by decoding order, so with B-frames the key frame found may
    // come after the target in presentation order and the frames before it are lost:
    // when the first picture already lies past the target, seek again further back.
    constexpr int kMaxAttempts = 8;
    std::int64_t back = 0;
    for (int attempt = 0;; ++attempt) {
        resetDecoding();
        const std::int64_t target = p - back;
        if (av_seek_frame(fDemuxer, fVideoStream, target / fVideoTimeBase.value, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        if (value <= 0)
            return true;
        // Decode forward to the first picture at or after the position (clamped and
        // snapped, so a snapped seek shows the frame it snapped to) and keep it for the
        // next read, so it is not decoded a second time.
        bool first = true;
        std::int64_t overshoot = -1;
        while (decodeNext(true, false) == Decoded::Video) {
            const std::int64_t t = fDecodedFrame->best_effort_timestamp;
            if (t != AV_NOPTS_VALUE && videoTicks(t) >= p) {
                if (first && target > start && attempt + 1 < kMaxAttempts) {
                    overshoot = videoTicks(t) - target;
                    break;
                }
                av_frame_move_ref(fHeldFrame, fDecodedFrame);
                fHoldsFrame = true;
                fPosition = VideoLoaderSaverTime(videoTicks(t), d);
                return true;
            }
            first = false;
        }
        if (overshoot < 0)
            return true; // the file ended before the target
        back = back * 2 + overshoot + (fFrameDuration.value > 0 ? fFrameDuration.value : 1);
    }
}

bool VideoLoaderWindows::receive(StreamDecoder& decoder)
{
    if (!decoder.mayHaveOutput)
        return false;
    if (avcodec_receive_frame(decoder.context, fDecodedFrame) == 0)
        return true;
    decoder.mayHaveOutput = false;
    return false;
}

VideoLoaderWindows::Decoded VideoLoaderWindows::decodeNext(bool wantVideo, bool wantAudio)
{
    for (;;) {
        if (wantVideo && receive(fVideo))
            return Decoded::Video;
        if (wantAudio && receive(fAudio))
            return Decoded::Audio;
        if (fDemuxerEnded) {
            // Drain the decoders so the frames they still hold come out: the last
            // frames of a clip with decoder delay arrive only this way.
            bool drained = false;
            for (StreamDecoder* decoder : {wantVideo ? &fVideo : nullptr, wantAudio ? &fAudio : nullptr}) {
                if (decoder && !decoder->draining) {
                    avcodec_send_packet(decoder->context, nullptr);
                    decoder->draining = true;
                    decoder->mayHaveOutput = true;
                    drained = true;
                }
            }
            if (!drained)
                return Decoded::End;
            continue;
        }
        if (av_read_frame(fDemuxer, fPacket) < 0) {
            fDemuxerEnded = true;
            continue;
        }
        StreamDecoder* decoder = nullptr;
        if (wantVideo && fPacket->stream_index == fVideoStream)
            decoder = &fVideo;
        else if (wantAudio && fPacket->stream_index == fAudioStream)
            decoder = &fAudio;
        if (decoder) {
            avcodec_send_packet(decoder->context, fPacket);
            decoder->mayHaveOutput = true;
        }
        av_packet_unref(fPacket);
    }
}

int VideoLoaderWindows::read(FloatImage* image, GrowArray<int>* audio, VideoLoaderSaverTime* time)
{
    if (!fOpened)
        return kVideoReadEnd;
    const bool wantVideo = image != nullptr;
    const bool wantAudio = audio != nullptr && fHasAudio;
    if (!wantVideo && !wantAudio)
        return kVideoReadEnd; // audio asked of a file without: nothing to read, nothing to skip
    bool held = false;
    if (fHoldsFrame) {
        fHoldsFrame = false;
        if (wantVideo) {
            av_frame_move_ref(fDecodedFrame, fHeldFrame);
            held = true;
        } else {
            av_frame_unref(fHeldFrame);
        }
    }
    for (;;) {
        const Decoded decoded = held ? Decoded::Video : decodeNext(wantVideo, wantAudio);
        held = false;
        if (decoded == Decoded::End)
            return kVideoReadEnd;
        const std::int64_t t = fDecodedFrame->best_effort_timestamp;
        if (decoded == Decoded::Video) {
            const int result = convertPicture(*image);
            if (result < 0)
                continue;
            if (time && result == kVideoReadVideo)
                *time = VideoLoaderSaverTime(videoTicks(t), fVideoTimeBase.timescale);
            return result;
        }
        if (!appendAudio(*audio))
            continue;
        if (time)
            *time = VideoLoaderSaverTime(t == AV_NOPTS_VALUE ? t : saturatingProduct(t, fAudioTimeBase.value),
                fAudioTimeBase.timescale);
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
    const AVFrame* frame = fDecodedFrame;
    // A stream may change size or format midway; the scaler follows, the output size stays.
    if ((frame->width != fScalerSource[0] || frame->height != fScalerSource[1] || frame->format != fScalerSource[2])
        && !configureScaler(frame->width, frame->height, frame->format))
        return -1;
    if (sws_scale(fScaler, frame->data, frame->linesize, 0, frame->height, fConvertedFrame->data,
            fConvertedFrame->linesize)
        <= 0)
        return -1;
    if (!image.resize(fWidth, fHeight, -1))
        return kVideoReadFailed;
    const int channels = image.channels;
    const int written = channels < 3 ? channels : 3;
    const std::uint8_t* rows = fConvertedFrame->data[0];
    const int stride = fConvertedFrame->linesize[0];
    const int w = fWidth;
    parallelFor(0, fHeight, [&](int y) {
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
    const AVFrame* frame = fDecodedFrame;
    if (frame->nb_samples <= 0)
        return false;
    // The resampler reads exactly the layout it was made for; a stream that changes its
    // channel count, rate or format midway gets a new one.
    if ((frame->ch_layout.nb_channels != fResamplerSource[0] || frame->sample_rate != fResamplerSource[1]
            || frame->format != fResamplerSource[2])
        && !configureResampler(frame))
        return false;
    const int capacity = swr_get_out_samples(fResampler, frame->nb_samples);
    if (capacity <= 0)
        return false;
    std::uint8_t* buffer = nullptr;
    if (av_samples_alloc(&buffer, nullptr, 2, capacity, AV_SAMPLE_FMT_S16, 0) < 0)
        return false;
    const int converted = swr_convert(fResampler, &buffer, capacity,
        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted > 0) {
        const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(buffer);
        for (int i = 0; i < converted * 2; ++i)
            audio.append(static_cast<std::uint16_t>(samples[i]));
    }
    av_freep(&buffer);
    return converted > 0;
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
    return fAudioSampleRate;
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
    return fWidth;
}

int VideoLoaderWindows::height(bool)
{
    return fHeight;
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
