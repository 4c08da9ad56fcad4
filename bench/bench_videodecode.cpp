// Decoding a 1080p clip into float RGB frames through the FFmpeg loader, beside FFmpeg's
// own decode of the same clip to YUV: the ratio is what conversion and the loader cost.

#include "../tests/tessavoy_std_core/media/testclipwriter.h"
#include "../tests/tessavoy_std_core/media/videotestfolder.h"
#include "media/videoloaderwindows.h"
#include "utilities/floatimage.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kFrames = 12;
std::string clipPath;

void decodeToFloatFrames(benchmark::State& state)
{
    VideoLoaderWindows loader;
    FloatImage image(1920, 1080, 3);
    for (auto _ : state) {
        if (!loader.open(clipPath.c_str())) {
            state.SkipWithError("open failed");
            break;
        }
        int frames = 0;
        while (loader.readVideoFrame(image, nullptr) == kVideoReadVideo)
            ++frames;
        if (frames != kFrames)
            state.SkipWithError("frames lost");
        benchmark::DoNotOptimize(image.buffer);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Baseline: demux and decode the same clip, frames left in the decoder's YUV.
void decodeToYuvFrames(benchmark::State& state)
{
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        AVFormatContext* demuxer = nullptr;
        if (avformat_open_input(&demuxer, clipPath.c_str(), nullptr, nullptr) != 0
            || avformat_find_stream_info(demuxer, nullptr) < 0) {
            state.SkipWithError("open failed");
            avformat_close_input(&demuxer);
            break;
        }
        const AVStream* stream = demuxer->streams[0];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        decoder->thread_count = 0;
        avcodec_open2(decoder, codec, nullptr);
        int frames = 0;
        bool ended = false;
        while (!ended) {
            if (av_read_frame(demuxer, packet) < 0) {
                avcodec_send_packet(decoder, nullptr);
                ended = true;
            } else {
                avcodec_send_packet(decoder, packet);
                av_packet_unref(packet);
            }
            while (avcodec_receive_frame(decoder, frame) == 0)
                ++frames;
        }
        if (frames != kFrames)
            state.SkipWithError("frames lost");
        avcodec_free_context(&decoder);
        avformat_close_input(&demuxer);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(decodeToYuvFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decodeToFloatFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    VideoTestFolder folder;
    TestClipSettings clipSettings;
    clipSettings.path = folder.path("bench1080.mov");
    clipSettings.width = 1920;
    clipSettings.height = 1080;
    clipSettings.frames = kFrames;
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
