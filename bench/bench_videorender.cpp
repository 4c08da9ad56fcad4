// A video job of a 1080p clip through Exposure (decode, geometry, render, conversion,
// libx264 Main in mp4), beside FFmpeg's plain decode of the clip with a libx264 encode
// of the decoded frames at the saver's settings: the ratio is what the render loop, the
// filters and the float conversions cost.

#include "filters/engine/processingqueue.h"
#include "filters/engine/videorenderloop.h"
#include "filters/tone/imagemodexposure.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"

#include "benchvideo.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

namespace {

constexpr int kFrames = 30;
constexpr int kQuality = 50;
std::string clipPath;

void renderJobThroughExposure(benchmark::State& state)
{
    ProcessingQueue queue;
    VideoLoaderMulti loader;
    VideoSaverWindows saver;
    ImageModExposure exposure(1.4f);
    const GrowArray<ImageMod*> filters{&exposure};
    VideoTestFolder folder;
    const GrowString output(folder.path("job.mp4").c_str());
    for (auto _ : state) {
        if (!renderVideoJob(queue, loader, saver, GrowString(clipPath.c_str()), output, -1, -1, 1, filters, kQuality,
                            0, nullptr, nullptr, false))
            state.SkipWithError("job failed");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Baseline: the clip decoded by libavcodec and its frames, as decoded, encoded by
// libx264 with the saver's bit rate, key-frame interval and profile, muxed to mp4.
void decodeAndEncodeThroughFfmpeg(benchmark::State& state)
{
    VideoTestFolder folder;
    const std::string path = folder.path("ffmpeg.mp4");
    AVPacket* packet = av_packet_alloc();
    for (auto _ : state) {
        AVFormatContext* out = nullptr;
        avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str());
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        AVStream* stream = nullptr;
        std::int64_t next = 0;
        bool ok = out && encoder;
        // The encoder opens on the first frame, when the decoded size is known.
        const auto encode = [&](AVFrame* frame) {
            if (!stream) {
                encoder->width = frame->width;
                encoder->height = frame->height;
                encoder->pix_fmt = AV_PIX_FMT_YUV420P;
                encoder->time_base = AVRational{1, 25};
                encoder->framerate = AVRational{25, 1};
                encoder->bit_rate = videoMeanBitRate(frame->width, frame->height, kQuality * 0.01f);
                encoder->gop_size = videoGopSize(25.0f, kQuality * 0.01f);
                encoder->thread_count = 0;
                encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
                av_opt_set(encoder->priv_data, "profile", "main", 0);
                ok = avcodec_open2(encoder, codec, nullptr) >= 0 && (stream = avformat_new_stream(out, nullptr))
                    && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
                if (ok) {
                    stream->time_base = encoder->time_base;
                    ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0
                        && avformat_write_header(out, nullptr) >= 0;
                }
            }
            frame->pts = next++;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            ok = ok && drainEncoder(out, encoder, stream, packet, frame, 1);
            return ok;
        };
        const int frames = ok ? decodeClipThroughFfmpeg(clipPath, encode) : -1;
        ok = ok && stream && drainEncoder(out, encoder, stream, packet, nullptr, 1) && av_write_trailer(out) >= 0;
        if (!ok || frames != kFrames)
            state.SkipWithError("decode or encode failed");
        if (out && out->pb)
            avio_closep(&out->pb);
        avcodec_free_context(&encoder);
        avformat_free_context(out);
    }
    av_packet_free(&packet);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(decodeAndEncodeThroughFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderJobThroughExposure)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWithBenchClip(argc, argv, kFrames, clipPath);
}
