#pragma once

// What libavformat reads from a written media file: container, streams and their
// durations, for the encoder tests.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <string>

struct MediaProbeStream
{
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
    double seconds = 0.0; // the stream's stated duration
};

struct MediaProbe
{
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
    const AVCodec* codec = index >= 0 ? avcodec_find_decoder(in->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (decoder && packet && frame && avcodec_parameters_to_context(decoder, in->streams[index]->codecpar) >= 0
        && avcodec_open2(decoder, codec, nullptr) == 0) {
        auto take = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0) {
                ++range.frames;
                for (int y = 0; y < frame->height; ++y)
                    for (int x = 0; x < frame->width; ++x) {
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
        avcodec_send_packet(decoder, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&in);
    return range;
}
