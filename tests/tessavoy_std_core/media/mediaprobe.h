/*
 * Reads a media file through libavformat and libavcodec and reports it as plain structs: what the
 * container states, the range of its decoded luma, and the times of its decoded frames and audio.
 * The three functions share no state; each opens the file, gathers its answer and closes the file
 * again. A file that cannot be opened gives the struct's default values, so callers tell failure
 * by those. The two decoding functions send the packets of a chosen stream to its decoder, take
 * out whatever frames are ready, and flush the decoder at the end.
 */
#pragma once

// What libavformat reads from a written media file: container, streams and their
// durations, for the encoder tests.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct MediaProbeStream
{
    // Set by the first stream of this kind; while it is false the other fields hold their
    // defaults.
    bool present = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = FF_PROFILE_UNKNOWN;
    int format = -1; // pixel or sample format
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVRational frameRate{0, 1};
    // Stays 0 when the stream states no duration, even if the container as a whole has one.
    double seconds = 0.0; // the stream's stated duration
};

struct MediaProbe
{
    // True only after the stream information was read too, so a file that opens but cannot be
    // analysed still counts as not opened.
    bool opened = false;
    std::string demuxer;
    std::string brand; // major_brand of an ISO file: "qt  ", "isom", "M4V " ...
    MediaProbeStream video;
    MediaProbeStream audio;
};

inline MediaProbe probeMedia(const std::string& path)
{
    MediaProbe probe;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) != 0)
        return probe;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        probe.opened = true;
        probe.demuxer = in->iformat->name;
        if (const AVDictionaryEntry* e = av_dict_get(in->metadata, "major_brand", nullptr, 0))
            probe.brand = e->value;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            const AVStream* s = in->streams[i];
            const AVCodecParameters* p = s->codecpar;
            MediaProbeStream* target = p->codec_type == AVMEDIA_TYPE_VIDEO ? &probe.video
                : p->codec_type == AVMEDIA_TYPE_AUDIO                      ? &probe.audio
                                                                           : nullptr;
            // The first stream of each kind wins; later ones, and kinds such as subtitles, are
            // passed over.
            if (!target || target->present)
                continue;
            target->present = true;
            target->codec = p->codec_id;
            target->profile = p->profile;
            target->format = p->format;
            target->width = p->width;
            target->height = p->height;
            target->sampleRate = p->sample_rate;
            target->channels = p->ch_layout.nb_channels;
            target->colorSpace = p->color_space;
            target->colorRange = p->color_range;
            target->primaries = p->color_primaries;
            target->frameRate = s->avg_frame_rate;
            // Durations count ticks of the stream's time base: 180000 ticks of 1/90000 give 2.0
            // seconds. The "no value" marker is a huge negative number and must not be scaled.
            if (s->duration != AV_NOPTS_VALUE)
                target->seconds = s->duration * av_q2d(s->time_base);
        }
    }
    avformat_close_input(&in);
    return probe;
}

// The lowest and highest luma sample of every decoded frame of the first video stream,
// as the decoder gives them (before any conversion to RGB); {256, -1} when nothing decodes.
struct LumaRange
{
    // These start outside the 8-bit range on opposite sides, so the first sample replaces both.
    int lowest = 256;
    int highest = -1;
    int frames = 0;
};

inline LumaRange decodedLuma(const std::string& path)
{
    LumaRange range;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) != 0)
        return range;
    const int index = avformat_find_stream_info(in, nullptr) >= 0
        ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
        : -1;
    // A missing stream or decoder leaves null pointers here; decoding is then skipped and the
    // freeing calls below accept null, so one cleanup path serves every outcome.
    const AVCodec* codec = index >= 0 ? avcodec_find_decoder(in->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (decoder && packet && frame && avcodec_parameters_to_context(decoder, in->streams[index]->codecpar) >= 0
        && avcodec_open2(decoder, codec, nullptr) == 0) {
        // One packet may yield no frame or several, so the decoder is emptied after each packet it
        // accepts.
        auto take = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0) {
                ++range.frames;
                for (int y = 0; y < frame->height; ++y)
                    for (int x = 0; x < frame->width; ++x) {
                        // Reads one byte per sample from plane 0, which is luma for 8-bit formats
                        // with a separate Y plane. Rows may be padded, so the step between them is
                        // linesize, not width.
                        const int s = frame->data[0][y * frame->linesize[0] + x];
                        range.lowest = std::min(range.lowest, s);
                        range.highest = std::max(range.highest, s);
                    }
            }
        };
        while (av_read_frame(in, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
                take();
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that input has ended; without it, frames held back for
        // reordering would be lost.
        avcodec_send_packet(decoder, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&in);
    return range;
}

// The times a decoder gives for a file: every video frame's presentation time, and the
// first audio sample's time with the number of samples decoded (after the container's
// edit list and the encoder's priming are applied), all in seconds.
struct MediaTimeline
{
    std::vector<double> frameTimes;
    // While this is false, the two values below are plain zeros and not measured times.
    bool hasAudio = false;
    double audioStart = 0.0;
    double audioSeconds = 0.0;
};

inline MediaTimeline decodedTimeline(const std::string& path)
{
    MediaTimeline timeline;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) != 0)
        return timeline;
    // Slot 0 is video and slot 1 audio in both arrays and in every loop over k.
    AVCodecContext* decoders[2] = {nullptr, nullptr};
    int indices[2] = {-1, -1};
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        const AVMediaType types[2] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
        for (int k = 0; k < 2; ++k) {
            indices[k] = av_find_best_stream(in, types[k], -1, -1, nullptr, 0);
            const AVCodec* codec
                = indices[k] >= 0 ? avcodec_find_decoder(in->streams[indices[k]]->codecpar->codec_id) : nullptr;
            decoders[k] = codec ? avcodec_alloc_context3(codec) : nullptr;
            // A decoder that cannot be set up is freed, which also resets its pointer to null; the
            // loops below then skip that stream and still read the other.
            if (decoders[k]
                && (avcodec_parameters_to_context(decoders[k], in->streams[indices[k]]->codecpar) < 0
                    || avcodec_open2(decoders[k], codec, nullptr) != 0))
                avcodec_free_context(&decoders[k]);
        }
    }
    std::int64_t samples = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&](int k) {
        // Frame timestamps are ticks of the stream's own time base, which usually differs between
        // video and audio.
        const double unit = av_q2d(in->streams[indices[k]]->time_base);
        while (avcodec_receive_frame(decoders[k], frame) == 0) {
            const double t = frame->best_effort_timestamp * unit;
            if (k == 0) {
                timeline.frameTimes.push_back(t);
            } else {
                if (!timeline.hasAudio)
                    timeline.audioStart = t;
                timeline.hasAudio = true;
                // This counts samples per channel, so the division by the sample rate below holds
                // for stereo too: 48000 samples at 48000 Hz last one second.
                samples += frame->nb_samples;
            }
        }
    };
    while (packet && frame && av_read_frame(in, packet) >= 0) {
        for (int k = 0; k < 2; ++k)
            if (decoders[k] && packet->stream_index == indices[k] && avcodec_send_packet(decoders[k], packet) >= 0)
                take(k);
        av_packet_unref(packet);
    }
    for (int k = 0; k < 2; ++k) {
        if (decoders[k]) {
            avcodec_send_packet(decoders[k], nullptr);
            take(k);
        }
    }
    // Audio frames can come only from decoders[1], so hasAudio also guarantees that the pointer is
    // not null.
    if (timeline.hasAudio && decoders[1]->sample_rate > 0)
        timeline.audioSeconds = static_cast<double>(samples) / decoders[1]->sample_rate;
    std::sort(timeline.frameTimes.begin(), timeline.frameTimes.end());
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoders[0]);
    avcodec_free_context(&decoders[1]);
    avformat_close_input(&in);
    return timeline;
}
