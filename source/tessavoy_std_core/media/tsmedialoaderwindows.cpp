#include "media/tsmedialoaderwindows.h"

#include "platform/numbertext.h"
#include "platform/parallel.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <bit>
#include <cstdio>
#include <limits>

// Frames are scaled to RGB48LE straight into the 16-bit image, read as native words.
static_assert(std::endian::native == std::endian::little);

namespace {

// Limits on the frame size a file may state before it drives an allocation.
constexpr int kMaxFrameSide = 16384;
constexpr std::int64_t kMaxFramePixels = std::int64_t(8192) * 4608;

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}

bool frameSizeFits(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxFrameSide && h <= kMaxFrameSide && std::int64_t(w) * h <= kMaxFramePixels;
}

std::int64_t ticks(std::int64_t timestamp, std::int64_t numerator)
{
    if (timestamp == AV_NOPTS_VALUE)
        return timestamp;
    const __int128 p = static_cast<__int128>(timestamp) * numerator;
    if (p > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (p < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(p);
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
        context->thread_count = 0;
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// A stream's duration in ticks of its time-base denominator; the container's when the
// stream states none.
VideoLoaderSaverTime streamDuration(const AVFormatContext* demuxer, const AVStream* stream)
{
    const AVRational base = stream->time_base;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        return VideoLoaderSaverTime(ticks(stream->duration, base.num), base.den);
    if (demuxer->duration != AV_NOPTS_VALUE && demuxer->duration > 0)
        return VideoLoaderSaverTime(rescaleMediaTicks(demuxer->duration, AV_TIME_BASE, base.den), base.den);
    return VideoLoaderSaverTime(0, base.den);
}

} // namespace

TSMediaLoaderWindows::TSMediaLoaderWindows()
{
    print("CREATING VideoLoaderWindows\n");
}

TSMediaLoaderWindows::~TSMediaLoaderWindows()
{
    close();
    print("DELETING TSMediaLoaderWindows\n");
}

void TSMediaLoaderWindows::close()
{
    av_packet_free(&fPacket);
    av_frame_free(&fDecodedFrame);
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
    fVideoStream = fAudioStream = -1;
    fDemuxerEnded = false;
    fIsOpen = fHasAudio = fHasVideo = false;
    // Nothing of this file may reach the reads of the next one.
    fFrameQueued = false;
    fAudioQueue.clear();
}

bool TSMediaLoaderWindows::open(const TSString& path)
{
    close();
    fDuration = fVideoTime = fAudioTime = VideoLoaderSaverTime();
    fAudioSampleRate = 0;
    fWidth = fHeight = 0;
    if (avformat_open_input(&fDemuxer, path.c_str(), nullptr, nullptr) != 0)
        return false;
    if (avformat_find_stream_info(fDemuxer, nullptr) < 0)
        return false;
    int videoStream = -1;
    int audioStream = -1;
    // Cover art is stored as a video stream of one picture: it does not make a video.
    for (unsigned i = 0; i < fDemuxer->nb_streams; ++i) {
        const AVStream* stream = fDemuxer->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && videoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            videoStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && audioStream < 0)
            audioStream = static_cast<int>(i);
    }
    fPacket = av_packet_alloc();
    fDecodedFrame = av_frame_alloc();
    if (!fPacket || !fDecodedFrame)
        return false;
    if (audioStream >= 0 && !openAudio(audioStream))
        return false;
    if (videoStream >= 0 && !openVideo(videoStream))
        return false;
    fIsOpen = true;
    return true;
}

bool TSMediaLoaderWindows::openAudio(int streamIndex)
{
    const AVStream* stream = fDemuxer->streams[streamIndex];
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return false;
    fAudio.context = openDecoder(stream, false);
    if (!fAudio.context)
        return false;
    fAudioSampleRate = fAudio.context->sample_rate;
    fAudioTimeBase = VideoLoaderSaverTime(stream->time_base.num, stream->time_base.den);
    if (!configureResampler(nullptr))
        return false;
    fAudioStream = streamIndex;
    fHasAudio = true;
    fDuration = streamDuration(fDemuxer, stream);
    return true;
}

bool TSMediaLoaderWindows::openVideo(int streamIndex)
{
    AVStream* stream = fDemuxer->streams[streamIndex];
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return false;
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
    fVideoTimeBase = VideoLoaderSaverTime(stream->time_base.num, stream->time_base.den);
    if (!configureScaler(decodedWidth, decodedHeight, fVideo.context->pix_fmt))
        return false;
    fVideoStream = streamIndex;
    fHasVideo = true;
    fDuration = streamDuration(fDemuxer, stream);
    return true;
}

bool TSMediaLoaderWindows::configureScaler(int sourceWidth, int sourceHeight, int sourceFormat)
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

bool TSMediaLoaderWindows::configureResampler(const AVFrame* frame)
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
    // The resampler is given the real layout, so more than two channels are mixed down
    // (a layout that names no channels gets the usual one for its count).
    AVChannelLayout in{};
    if (source.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&source))
        av_channel_layout_default(&in, source.nb_channels);
    else if (av_channel_layout_copy(&in, &source) < 0)
        return false;
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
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

bool TSMediaLoaderWindows::isOpen()
{
    return fIsOpen;
}

bool TSMediaLoaderWindows::hasAudio()
{
    return fHasAudio;
}

bool TSMediaLoaderWindows::hasVideo()
{
    return fHasVideo;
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

bool TSMediaLoaderWindows::receive(StreamDecoder& decoder)
{
    if (!decoder.context || !decoder.mayHaveOutput)
        return false;
    if (avcodec_receive_frame(decoder.context, fDecodedFrame) == 0)
        return true;
    decoder.mayHaveOutput = false;
    return false;
}

int TSMediaLoaderWindows::readStep()
{
    if (!fIsOpen)
        return kMediaEnd;
    for (;;) {
        if (!fSkipVideo && receive(fVideo)) {
            if (queueFrame())
                return kMediaDelivered;
            continue;
        }
        if (receive(fAudio)) {
            if (queueChunk())
                return kMediaDelivered;
            continue;
        }
        if (fDemuxerEnded) {
            // Drain the decoders: the last frames of a stream with decoder delay come
            // out only this way.
            bool drained = false;
            for (StreamDecoder* decoder : {fSkipVideo ? nullptr : &fVideo, &fAudio}) {
                if (decoder && decoder->context && !decoder->draining) {
                    avcodec_send_packet(decoder->context, nullptr);
                    decoder->draining = decoder->mayHaveOutput = true;
                    drained = true;
                }
            }
            if (!drained)
                return kMediaEnd;
            continue;
        }
        if (av_read_frame(fDemuxer, fPacket) < 0) {
            fDemuxerEnded = true;
            continue;
        }
        const int stream = fPacket->stream_index;
        if (stream == fVideoStream && fVideo.context) {
            if (!fSkipVideo) {
                avcodec_send_packet(fVideo.context, fPacket);
                fVideo.mayHaveOutput = true;
            }
        } else if (stream == fAudioStream && fAudio.context) {
            avcodec_send_packet(fAudio.context, fPacket);
            fAudio.mayHaveOutput = true;
        } else {
            print(formatC("DECODING ignoring packet at time %i\n", static_cast<int>(static_cast<std::uint32_t>(fPacket->pts))));
        }
        av_packet_unref(fPacket);
    }
}

bool TSMediaLoaderWindows::queueFrame()
{
    const AVFrame* frame = fDecodedFrame;
    // A stream may change size or format midway; the scaler follows, the output size stays.
    if ((frame->width != fScalerSource[0] || frame->height != fScalerSource[1] || frame->format != fScalerSource[2])
        && !configureScaler(frame->width, frame->height, frame->format))
        return false;
    if (!fQueuedFrame.resize(fWidth, fHeight, IntImage::RGB, IntImage::Depth16))
        return false;
    std::uint8_t* destination[4] = {static_cast<std::uint8_t*>(fQueuedFrame.data), nullptr, nullptr, nullptr};
    const int stride[4] = {fWidth * 6, 0, 0, 0};
    if (sws_scale(fScaler, frame->data, frame->linesize, 0, frame->height, destination, stride) <= 0)
        return false;
    const std::int64_t t = frame->best_effort_timestamp;
    fVideoTime = VideoLoaderSaverTime(ticks(t, fVideoTimeBase.value), fVideoTimeBase.timescale);
    fFrameQueued = true;
    return true;
}

bool TSMediaLoaderWindows::queueChunk()
{
    const AVFrame* frame = fDecodedFrame;
    if (frame->nb_samples <= 0)
        return false;
    // The resampler reads exactly the layout it was made for.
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
        fAudioQueue.assign(samples, samples + std::size_t(converted) * 2);
        for (int& s : fAudioQueue)
            s = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
        const std::int64_t t = frame->best_effort_timestamp;
        fAudioTime = VideoLoaderSaverTime(ticks(t, fAudioTimeBase.value), fAudioTimeBase.timescale);
    }
    av_freep(&buffer);
    return converted > 0;
}

int TSMediaLoaderWindows::readVideoFrame(IntImage& image, VideoLoaderSaverTime& time)
{
    int result = kMediaDelivered;
    if (!fFrameQueued)
        result = readStep();
    if (!fFrameQueued) {
        if (!fAudioQueue.empty())
            return kMediaOtherStreamWaiting;
        if (result == kMediaEnd)
            print("reached end of stream video\n");
        return result;
    }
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
            print("reached end of stream audio\n");
        return result;
    }
    samples.swap(fAudioQueue);
    fAudioQueue.clear();
    time = fAudioTime;
    return kMediaDelivered;
}
