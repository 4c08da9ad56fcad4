// A video job of a 1080p clip through Exposure (decode, geometry, render, conversion,
// libx264 Main in mp4), beside FFmpeg's plain decode of the clip with a libx264 encode
// of the decoded frames at the saver's settings: the ratio is what the render loop, the
// filters and the float conversions cost.

#include "../tests/tessavoy_std_core/media/testclipwriter.h"
#include "../tests/tessavoy_std_core/media/videotestfolder.h"
#include "filters/engine/processingqueue.h"
#include "filters/engine/videorenderloop.h"
#include "filters/tone/imagemodexposure.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kFrames = 30;
constexpr int kQuality = 50;
std::string clipPath;
VideoTestFolder* folder = nullptr;

void renderJobThroughExposure(benchmark::State& state)
{
    ProcessingQueue queue;
    VideoLoaderMulti loader;
    VideoSaverWindows saver;
    ImageModExposure exposure(1.4f);
    const GrowArray<ImageMod*> filters{&exposure};
    const GrowString output(folder->path("job.mp4").c_str());
    for (auto _ : state) {
        if (!renderVideoJob(queue, loader, saver, GrowString(clipPath.c_str()), output, -1, -1, 1, filters, kQuality,
                            0, nullptr, nullptr, false))
            state.SkipWithError("job failed");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

bool drain(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVPacket* packet, const AVFrame* frame)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    while (avcodec_receive_packet(encoder, packet) == 0) {
        if (packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
    return true;
}

// Baseline: the clip decoded by libavcodec and its frames, as decoded, encoded by
// libx264 with the saver's bit rate, key-frame interval and profile, muxed to mp4.
void decodeAndEncodeThroughFfmpeg(benchmark::State& state)
{
    const std::string path = folder->path("ffmpeg.mp4");
    AVPacket* packet = av_packet_alloc();
    AVPacket* encoded = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        AVFormatContext* demuxer = nullptr;
        if (avformat_open_input(&demuxer, clipPath.c_str(), nullptr, nullptr) != 0
            || avformat_find_stream_info(demuxer, nullptr) < 0) {
            state.SkipWithError("open failed");
            avformat_close_input(&demuxer);
            break;
        }
        const AVStream* input = demuxer->streams[0];
        const AVCodec* decoderCodec = avcodec_find_decoder(input->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(decoderCodec);
        avcodec_parameters_to_context(decoder, input->codecpar);
        decoder->thread_count = 0;
        avcodec_open2(decoder, decoderCodec, nullptr);

        AVFormatContext* out = nullptr;
        avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str());
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        bool ok = out && encoder;
        if (ok) {
            encoder->width = decoder->width;
            encoder->height = decoder->height;
            encoder->pix_fmt = AV_PIX_FMT_YUV420P;
            encoder->time_base = AVRational{1, 25};
            encoder->framerate = AVRational{25, 1};
            encoder->bit_rate = videoMeanBitRate(decoder->width, decoder->height, kQuality * 0.01f);
            encoder->gop_size = videoGopSize(25.0f, kQuality * 0.01f);
            encoder->thread_count = 0;
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            av_opt_set(encoder->priv_data, "profile", "main", 0);
            ok = avcodec_open2(encoder, codec, nullptr) >= 0;
        }
        AVStream* stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
        ok = stream && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        if (ok) {
            stream->time_base = encoder->time_base;
            ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
        }
        int frames = 0;
        bool ended = false;
        while (ok && !ended) {
            if (av_read_frame(demuxer, packet) < 0) {
                avcodec_send_packet(decoder, nullptr);
                ended = true;
            } else {
                avcodec_send_packet(decoder, packet);
                av_packet_unref(packet);
            }
            while (ok && avcodec_receive_frame(decoder, frame) == 0) {
                frame->pts = frames++;
                frame->pict_type = AV_PICTURE_TYPE_NONE;
                ok = drain(out, encoder, stream, encoded, frame);
            }
        }
        ok = ok && drain(out, encoder, stream, encoded, nullptr) && av_write_trailer(out) >= 0;
        if (!ok || frames != kFrames)
            state.SkipWithError("decode or encode failed");
        if (out && out->pb)
            avio_closep(&out->pb);
        avcodec_free_context(&encoder);
        avformat_free_context(out);
        avcodec_free_context(&decoder);
        avformat_close_input(&demuxer);
    }
    av_frame_free(&frame);
    av_packet_free(&encoded);
    av_packet_free(&packet);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(decodeAndEncodeThroughFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderJobThroughExposure)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    VideoTestFolder scratch;
    folder = &scratch;
    TestClipSettings clipSettings;
    clipSettings.path = scratch.path("bench1080.mov");
    clipSettings.width = 1920;
    clipSettings.height = 1080;
    clipSettings.frames = kFrames;
    if (!scratch.ok() || !writeTestClip(clipSettings)) {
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
