#pragma once

// What the video benchmarks share: the 1080p clip they read, written by FFmpeg before
// the runs, FFmpeg's own decode of it as a baseline, and the drain of an encoder into
// a muxer.

#include "../tests/tessavoy_std_core/media/testclipwriter.h"
#include "../tests/tessavoy_std_core/media/videotestfolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Decodes every frame of the clip with libavcodec and hands each to the callback, which
// returns false to stop. The number of frames decoded, or -1 when the clip cannot be opened.
inline int decodeClipThroughFfmpeg(const std::string& path, const std::function<bool(AVFrame*)>& each)
{
    AVFormatContext* demuxer = nullptr;
    if (avformat_open_input(&demuxer, path.c_str(), nullptr, nullptr) != 0
        || avformat_find_stream_info(demuxer, nullptr) < 0) {
        avformat_close_input(&demuxer);
        return -1;
    }
    const AVStream* stream = demuxer->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 0;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    bool ended = false;
    bool going = true;
    while (going && !ended) {
        if (av_read_frame(demuxer, packet) < 0) {
            avcodec_send_packet(decoder, nullptr);
            ended = true;
        } else {
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
        }
        while (going && avcodec_receive_frame(decoder, frame) == 0) {
            ++frames;
            going = each(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&demuxer);
    return frames;
}

// Sends the frame (null: the end) to the encoder and muxes every packet it gives back;
// a packet without a duration gets the given one.
inline bool drainEncoder(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVPacket* packet,
                         const AVFrame* frame, std::int64_t duration)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    while (avcodec_receive_packet(encoder, packet) == 0) {
        if (packet->duration == 0)
            packet->duration = duration;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
    return true;
}

// The benchmarks' main: writes a 1920 x 1080 clip of the given frames into a private
// folder, stores its path and runs the registered benchmarks.
inline int runWithBenchClip(int argc, char** argv, int frames, std::string& clipPath)
{
    av_log_set_level(AV_LOG_ERROR);
    VideoTestFolder folder;
    TestClipSettings clipSettings;
    clipSettings.path = folder.path("bench1080.mov");
    clipSettings.width = 1920;
    clipSettings.height = 1080;
    clipSettings.frames = frames;
    if (!folder.ok() || !writeTestClip(clipSettings)) {
        std::fputs("could not write the test clip\n", stderr);
        return 1;
    }
    clipPath = clipSettings.path;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
