/*
 * Demuxes a media file with FFmpeg and decodes its first video and first audio stream into 48-bit
 * RGB pictures and 16-bit stereo samples. The input is opened first, then video, audio or both.
 * After that decodeNext is called repeatedly; it leaves its result in one shared frame, which
 * scalePicture or resampleAudio must read before the next call. Both converters remember the
 * source they were made for and are rebuilt when a frame differs. A seek calls for flush, and
 * release returns the object to its empty state.
 */
#include "media/ffmpegmediadecoder.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/numbertext.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <limits>

namespace {

// Limits on the frame size a file may state before it drives an allocation: 8K with
// room to spare.
constexpr int kMaxFrameSide = 16384;
constexpr std::int64_t kMaxFramePixels = std::int64_t(8192) * 4608;

// Both limits count: 16384 x 2304 just fits, while 16384 x 16384 passes the side test and fails on
// its pixels. The product is taken in 64 bits.
bool frameSizeFits(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxFrameSide && h <= kMaxFrameSide && std::int64_t(w) * h <= kMaxFramePixels;
}

// The caller owns the context. A failed open gives null too, since avcodec_free_context clears the
// pointer returned at the end.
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
    // Has to be set before avcodec_open2. Threaded decoding can hold back more frames, which
    // decodeNext draws out at the end.
    if (threaded)
        context->thread_count = 0; // as many as the machine has
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// Records why a file cannot be opened: FFmpeg's words for a status, or a text.
bool refuse(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    setFailureReason(text);
    return false;
}

bool refuse(const char* reason)
{
    setFailureReason(reason);
    return false;
}

bool validTimeBase(const AVStream* stream)
{
    return stream->time_base.num > 0 && stream->time_base.den > 0;
}

// Grey formats have fewer than three components, and RGB and palette formats carry a flag, so they
// give false, as does an unknown format.
bool isYuv(AVPixelFormat format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && desc->nb_components >= 3 && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

// The YUV-to-RGB matrix of a stream's colour-space tag. An untagged stream is taken as
// BT.601 up to PAL size and as BT.709 above, as players do.
int yuvMatrix(int colourSpace, int width, int height)
{
    switch (colourSpace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    // By size, 1280 x 720 gives BT.709 and 720 x 576 gives BT.601; tags not listed above are
    // judged this way too.
    default: return width >= 1280 || height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

} // namespace

// The product of two 64-bit values fits in 128 bits, so it can be compared before it is narrowed:
// 2^62 times 4 gives the largest 64-bit value instead of wrapping to 0.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b)
{
    const __int128 p = static_cast<__int128>(a) * b;
    if (p > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (p < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(p);
}

// Gives ticks of one over the time base's denominator: at 1001/30000, timestamp 2 becomes 2002.
// The mark for a missing timestamp is not a time and passes unchanged.
std::int64_t streamTicks(std::int64_t timestamp, std::int64_t timeBaseNumerator)
{
    if (timestamp == AV_NOPTS_VALUE)
        return timestamp;
    return saturatingProduct(timestamp, timeBaseNumerator);
}

// Prefers the stream's own duration, even 0, then the container's, then 0, each with the stream's
// denominator as scale. A duration of 300 at 1001/30000 gives 300300/30000, or 10.01 seconds.
VideoLoaderSaverTime streamDuration(const AVFormatContext* demuxer, const AVStream* stream)
{
    const AVRational base = stream->time_base;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        return VideoLoaderSaverTime(saturatingProduct(stream->duration, base.num), base.den);
    if (demuxer->duration != AV_NOPTS_VALUE && demuxer->duration > 0)
        return VideoLoaderSaverTime(rescaleMediaTicks(demuxer->duration, AV_TIME_BASE, base.den), base.den);
    return VideoLoaderSaverTime(0, base.den);
}

FFmpegMediaDecoder::FFmpegMediaDecoder(bool reportOtherPackets) : fReportOtherPackets(reportOtherPackets) {}

FFmpegMediaDecoder::~FFmpegMediaDecoder()
{
    release();
}

// FFmpeg's free functions accept null, so this works on a half-opened object and when called
// twice. The stream decoders are reset only after their contexts are freed, or the contexts would
// leak.
void FFmpegMediaDecoder::release()
{
    av_packet_free(&fPacket);
    av_frame_free(&fFrame);
    avcodec_free_context(&fVideo.context);
    avcodec_free_context(&fAudio.context);
    fVideo = StreamDecoder();
    fAudio = StreamDecoder();
    avformat_close_input(&fDemuxer);
    sws_freeContext(fScaler);
    fScaler = nullptr;
    fScalerSource[0] = fScalerSource[1] = 0;
    fScalerSource[2] = fScalerSource[3] = fScalerSource[4] = -1;
    swr_free(&fResampler);
    fResamplerSource[0] = fResamplerSource[1] = 0;
    fResamplerSource[2] = -1;
    av_freep(&fAudioBuffer);
    fAudioBufferFrames = 0;
    fVideoStream = fAudioStream = -1;
    fDemuxerEnded = false;
    fWidth = fHeight = 0;
    fAudioSampleRate = 0;
    fVideoTimeBase = fAudioTimeBase = VideoLoaderSaverTime();
}

bool FFmpegMediaDecoder::openInput(const char* path)
{
    release();
    // The demuxer opens by name and would wait on a FIFO for ever; the check names the
    // reason.
    if (!pathIsRegularFile(path))
        return false;
    if (const int status = avformat_open_input(&fDemuxer, path, nullptr, nullptr); status != 0)
        return refuse(status);
    if (const int status = avformat_find_stream_info(fDemuxer, nullptr); status < 0)
        return refuse(status);
    // Cover art is stored as a video stream of one picture: it does not make a video.
    for (unsigned i = 0; i < fDemuxer->nb_streams; ++i) {
        const AVStream* stream = fDemuxer->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // The first stream of each kind wins. An index left at -1 means there is none, so a file
        // with only cover art has no video.
        if (type == AVMEDIA_TYPE_VIDEO && fVideoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            fVideoStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && fAudioStream < 0)
            fAudioStream = static_cast<int>(i);
    }
    fPacket = av_packet_alloc();
    fFrame = av_frame_alloc();
    return (fPacket && fFrame) || refuse(AVERROR(ENOMEM));
}

AVStream* FFmpegMediaDecoder::videoStream() const
{
    return fVideoStream < 0 ? nullptr : fDemuxer->streams[fVideoStream];
}

AVStream* FFmpegMediaDecoder::audioStream() const
{
    return fAudioStream < 0 ? nullptr : fDemuxer->streams[fAudioStream];
}

// Fixes the output size before the scaler is made, because configureScaler reads fWidth and
// fHeight. Needs a successful openInput.
bool FFmpegMediaDecoder::openVideo()
{
    AVStream* stream = videoStream();
    if (!stream)
        return refuse("the file holds no video");
    if (!validTimeBase(stream))
        return refuse("the video has no time base");
    fVideo.context = openDecoder(stream, true);
    if (!fVideo.context)
        return refuse("no decoder for the video");
    const AVCodecContext* c = fVideo.context;
    const int decodedWidth = c->width;
    const int decodedHeight = c->height;
    if (!frameSizeFits(decodedWidth, decodedHeight))
        return refuse("the video frame size is not usable");
    const AVRational aspect = av_guess_sample_aspect_ratio(fDemuxer, stream, nullptr);
    // Pixels that are not square are evened out in the width alone: 1440 x 1080 at 4:3 becomes
    // 1920 x 1080. An unknown aspect counts as square.
    const float aspectRatio = aspect.num < 1 || aspect.den < 1 ? 1.0f : static_cast<float>(aspect.num) / aspect.den;
    // Stays a float until it has passed the range test, since a float too large for int has no
    // defined conversion.
    const float shownWidth = static_cast<float>(decodedWidth) * aspectRatio;
    // An aspect ratio out of reason leaves the width as decoded.
    fWidth = shownWidth >= 1.0f && shownWidth < static_cast<float>(kMaxFrameSide) + 1.0f
            && frameSizeFits(static_cast<int>(shownWidth), decodedHeight)
        ? static_cast<int>(shownWidth)
        : decodedWidth;
    fHeight = decodedHeight;
    fVideoTimeBase = VideoLoaderSaverTime(stream->time_base.num, stream->time_base.den);
    return configureScaler(decodedWidth, decodedHeight, c->pix_fmt, c->colorspace, c->color_range)
        || refuse("the video's pixel format cannot be converted");
}

bool FFmpegMediaDecoder::openAudio()
{
    const AVStream* stream = audioStream();
    if (!stream)
        return refuse("the file holds no audio");
    if (!validTimeBase(stream))
        return refuse("the audio has no time base");
    fAudio.context = openDecoder(stream, false);
    if (!fAudio.context)
        return refuse("no decoder for the audio");
    // Set before configureResampler, which takes it as the output rate and refuses 0.
    fAudioSampleRate = fAudio.context->sample_rate;
    fAudioTimeBase = VideoLoaderSaverTime(stream->time_base.num, stream->time_base.den);
    return configureResampler(nullptr) || refuse("the audio cannot be converted to stereo");
}

bool FFmpegMediaDecoder::configureScaler(
    int sourceWidth, int sourceHeight, int sourceFormat, int colourSpace, int colourRange)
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
    // Cleared until the end is reached, so after a failure the stored values match no frame and
    // the next picture tries again.
    fScalerSource[0] = fScalerSource[1] = 0;
    fScalerSource[2] = fScalerSource[3] = fScalerSource[4] = -1;
    if (sourceWidth <= 0 || sourceHeight <= 0 || format == AV_PIX_FMT_NONE)
        return false;
    // Without accurate rounding the scaler turns studio-range YUV into 8-bit values that
    // run up to two levels dark (235 gives 253, not 255).
    fScaler = sws_getCachedContext(fScaler, sourceWidth, sourceHeight, format, fWidth, fHeight, AV_PIX_FMT_RGB48LE,
        SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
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
        // YUV is read with the matrix and range it was written with; RGB and grey keep
        // the scaler's own range.
        const bool yuv = isYuv(format);
        const int matrix = yuv ? yuvMatrix(colourSpace, sourceWidth, sourceHeight) : 0;
        // 1 is full range, 0 studio range. YUV with neither a full-range format nor a full-range
        // tag counts as studio.
        const int range = fullRange || (yuv && colourRange == AVCOL_RANGE_JPEG) ? 1 : yuv ? 0 : sourceRange;
        // The scaler's YUV-to-RGB48 puts white at 255 x 256 = 65280; the gain brings it to
        // 65535, so that every level divides back to itself by 257.
        const int gain = yuv ? static_cast<int>((static_cast<std::int64_t>(contrast) * 65535 + 32640) / 65280) : contrast;
        // A neutral contrast of 65536 has become 65536 * 257 / 256 = 65792, and 65280 * 65792 /
        // 65536 = 65535.
        sws_setColorspaceDetails(fScaler, sws_getCoefficients(matrix), range, table, destinationRange, brightness,
            gain, saturation);
    }
    fScalerSource[0] = sourceWidth;
    fScalerSource[1] = sourceHeight;
    // Kept as the stream names it: scalePicture compares it with the frame's format, and the plain
    // twin would rebuild the scaler for every full-range picture.
    fScalerSource[2] = sourceFormat;
    fScalerSource[3] = colourSpace;
    fScalerSource[4] = colourRange;
    return true;
}

bool FFmpegMediaDecoder::configureResampler(const AVFrame* frame)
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
    av_channel_layout_from_mask(&stereo, AV_CH_LAYOUT_STEREO);
    // Interleaved 16-bit stereo at the rate fixed in openAudio: a stream that drops from 48000 to
    // 44100 Hz midway is still delivered at 48000.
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

// For use after a seek. A drained decoder takes no packets until it is flushed, and frames from
// before the jump would otherwise still come out.
void FFmpegMediaDecoder::flush()
{
    for (StreamDecoder* decoder : {&fVideo, &fAudio}) {
        if (decoder->context)
            avcodec_flush_buffers(decoder->context);
        decoder->mayHaveOutput = decoder->draining = false;
    }
    fDemuxerEnded = false;
}

// mayHaveOutput is set when a packet is sent and cleared once the decoder has nothing more or
// fails. A success overwrites the frame both streams share.
bool FFmpegMediaDecoder::receive(StreamDecoder& decoder)
{
    if (!decoder.context || !decoder.mayHaveOutput)
        return false;
    if (avcodec_receive_frame(decoder.context, fFrame) == 0)
        return true;
    decoder.mayHaveOutput = false;
    return false;
}

// Reads packets only when the wanted decoders have no frame to give, so a decoder is emptied
// before it is sent more, as FFmpeg's send and receive calls expect. Packets of a stream not
// wanted in this call are dropped, not kept for later.
FFmpegMediaDecoder::Decoded FFmpegMediaDecoder::decodeNext(bool wantVideo, bool wantAudio)
{
    for (;;) {
        if (wantVideo && receive(fVideo))
            return Decoded::Video;
        if (wantAudio && receive(fAudio))
            return Decoded::Audio;
        if (fDemuxerEnded) {
            // Drain the decoders so the frames they still hold come out: the last
            // frames of a stream with decoder delay arrive only this way.
            bool drained = false;
            // Each decoder is sent the null packet once, guarded by draining, and the loop then
            // collects the held frames. When no wanted decoder is left to drain the result is End,
            // on further calls too, until flush.
            for (StreamDecoder* decoder : {wantVideo ? &fVideo : nullptr, wantAudio ? &fAudio : nullptr}) {
                if (decoder && decoder->context && !decoder->draining) {
                    avcodec_send_packet(decoder->context, nullptr);
                    decoder->draining = decoder->mayHaveOutput = true;
                    drained = true;
                }
            }
            if (!drained)
                return Decoded::End;
            continue;
        }
        // A read error counts as the end, so frames already in the decoders still come out.
        if (av_read_frame(fDemuxer, fPacket) < 0) {
            fDemuxerEnded = true;
            continue;
        }
        const int stream = fPacket->stream_index;
        StreamDecoder* decoder = nullptr;
        bool wanted = false;
        if (stream == fVideoStream && fVideo.context) {
            decoder = &fVideo;
            wanted = wantVideo;
        } else if (stream == fAudioStream && fAudio.context) {
            decoder = &fAudio;
            // Audio that ends before fAudioSkipBefore is not decoded: a packet at 1000 lasting
            // 1024 ends at 2024, so a limit of 2024 keeps it and 2025 drops it. The 128-bit sum
            // cannot overflow.
            wanted = wantAudio
                && (fPacket->pts == AV_NOPTS_VALUE
                    || static_cast<__int128>(fPacket->pts) + fPacket->duration >= fAudioSkipBefore);
        } else if (fReportOtherPackets) {
            const auto time = static_cast<int>(static_cast<std::uint32_t>(fPacket->pts));
            std::fputs(formatC("DECODING ignoring packet at time %i\n", time).c_str(), stdout);
        }
        if (decoder && wanted) {
            avcodec_send_packet(decoder->context, fPacket);
            decoder->mayHaveOutput = true;
        }
        av_packet_unref(fPacket);
    }
}

bool FFmpegMediaDecoder::scalePicture(std::uint8_t* const destination[], const int destinationStride[])
{
    // Works on the frame of the last Decoded::Video. The destination must hold fHeight rows of
    // fWidth pixels at 6 bytes each.
    const AVFrame* frame = fFrame;
    // A stream may change size, format or colour tags midway; the scaler follows, the
    // output size stays.
    if ((frame->width != fScalerSource[0] || frame->height != fScalerSource[1] || frame->format != fScalerSource[2]
            || frame->colorspace != fScalerSource[3] || frame->color_range != fScalerSource[4])
        && !configureScaler(frame->width, frame->height, frame->format, frame->colorspace, frame->color_range))
        return false;
    return sws_scale(fScaler, frame->data, frame->linesize, 0, frame->height, destination, destinationStride) > 0;
}

// The samples lie in the decoder's own buffer, valid until the next call or release; sampleFrames
// counts stereo pairs and is written only on success. Null can also mean that the resampler has no
// output yet.
const std::int16_t* FFmpegMediaDecoder::resampleAudio(int& sampleFrames)
{
    const AVFrame* frame = fFrame;
    if (frame->nb_samples <= 0)
        return nullptr;
    // The resampler reads exactly the layout it was made for; a stream that changes its
    // channel count, rate or format midway gets a new one.
    if ((frame->ch_layout.nb_channels != fResamplerSource[0] || frame->sample_rate != fResamplerSource[1]
            || frame->format != fResamplerSource[2])
        && !configureResampler(frame))
        return nullptr;
    const int capacity = swr_get_out_samples(fResampler, frame->nb_samples);
    if (capacity <= 0)
        return nullptr;
    if (capacity > fAudioBufferFrames) {
        av_freep(&fAudioBuffer);
        // Set to 0 before the allocation, so that a failure does not leave the old capacity beside
        // a freed buffer.
        fAudioBufferFrames = 0;
        if (av_samples_alloc(&fAudioBuffer, nullptr, 2, capacity, AV_SAMPLE_FMT_S16, 0) < 0)
            return nullptr;
        fAudioBufferFrames = capacity;
    }
    // extended_data, unlike data, reaches all planes when planar audio has more than eight
    // channels.
    const int converted = swr_convert(fResampler, &fAudioBuffer, capacity,
        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted <= 0)
        return nullptr;
    sampleFrames = converted;
    return reinterpret_cast<const std::int16_t*>(fAudioBuffer);
}
