// Encoding 300 frames of 1080p through the video saver (float RGB to YUY2 to 4:2:0,
// libx264 Main, mp4), beside FFmpeg's own libx264 encode of the same frames at the
// same settings, already in 4:2:0: the ratio is what conversion and the saver cost.
// One iteration each; TL_BENCH_ENCODE_FRAMES sets another frame count.

#include "../tests/tessavoy_std_core/media/videotestfolder.h"
#include "media/videosaverwindows.h"
#include "utilities/floatimage.h"

#include "benchsupport.h"
#include "benchvideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDistinctFrames = 8;
constexpr float kQuality = 0.5f;
const VideoLoaderSaverTime kFrameRate(30000, 1001);

int frameCount()
{
    const char* text = std::getenv("TL_BENCH_ENCODE_FRAMES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 300;
}

// A few moving gradients with some texture, so the encoder has motion to find.
const std::vector<std::unique_ptr<FloatImage>>& frames()
{
    static std::vector<std::unique_ptr<FloatImage>> images;
    if (images.empty()) {
        for (int k = 0; k < kDistinctFrames; ++k) {
            auto image = std::make_unique<FloatImage>(kWidth, kHeight, 3);
            for (int y = 0; y < kHeight; ++y) {
                float* row = image->row(y);
                for (int x = 0; x < kWidth; ++x) {
                    const int xs = x + 6 * k;
                    row[3 * x] = static_cast<float>((xs * 255) / kWidth % 256);
                    row[3 * x + 1] = static_cast<float>((y * 255) / kHeight);
                    row[3 * x + 2] = static_cast<float>(((xs / 16 + y / 16) % 2) * 96 + 64);
                }
            }
            images.push_back(std::move(image));
        }
    }
    return images;
}

bool encodeWithSaver(const std::string& path, int n)
{
    VideoSaverWindows saver;
    if (!saver.open(path.c_str(), kWidth, kHeight, kFrameRate, 0, false, 44100, kQuality, 1, nullptr))
        return false;
    for (int k = 0; k < n; ++k)
        saver.writeVideoFrame(*frames()[k % kDistinctFrames], VideoLoaderSaverTime(std::int64_t(k) * 1001, 30000));
    return saver.finish();
}

// Each road runs once before the clock: the first encode of a process pays for memory
// the later ones get back from the allocator, which would favour whichever runs second.
void encodeThroughVideoSaver(benchmark::State& state)
{
    VideoTestFolder folder;
    const int n = frameCount();
    const std::string path = folder.path("saver.mp4");
    if (!encodeWithSaver(path, n)) { // also makes the frames before the clock
        state.SkipWithError("encode failed");
        return;
    }
    for (auto _ : state)
        if (!encodeWithSaver(path, n))
            state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations() * n);
}

// The same frames as the saver makes them, in 4:2:0, before the clock starts.
std::vector<AVFrame*> yuvFrames()
{
    std::vector<AVFrame*> out;
    std::vector<std::uint8_t> yuy2(yuy2FrameBytes(kWidth, kHeight));
    const std::size_t rowBytes = yuy2RowBytes(kWidth);
    for (const auto& image : frames()) {
        floatImageToYuy2(*image, kWidth, kHeight, yuy2.data());
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = kWidth;
        f->height = kHeight;
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* s = yuy2.data() + rowBytes * y;
            for (int x = 0; x < kWidth; ++x)
                f->data[0][y * f->linesize[0] + x] = s[2 * x];
            if (y % 2 == 0) {
                const std::uint8_t* t = s + rowBytes;
                for (int i = 0; i < kWidth / 2; ++i) {
                    f->data[1][y / 2 * f->linesize[1] + i] = static_cast<std::uint8_t>((s[4 * i + 1] + t[4 * i + 1] + 1) >> 1);
                    f->data[2][y / 2 * f->linesize[2] + i] = static_cast<std::uint8_t>((s[4 * i + 3] + t[4 * i + 3] + 1) >> 1);
                }
            }
        }
        out.push_back(f);
    }
    return out;
}

// Baseline: libx264 with the saver's settings on frames already in 4:2:0, muxed to mp4.
bool encodeWithFfmpeg(const std::string& path, int n, const std::vector<AVFrame*>& yuv)
{
    AVFormatContext* out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str());
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!out || !c) {
        avcodec_free_context(&c);
        avformat_free_context(out);
        return false;
    }
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 30000};
    c->framerate = AVRational{30000, 1001};
    c->bit_rate = videoMeanBitRate(kWidth, kHeight, kQuality);
    c->gop_size = videoGopSize(29.0f, kQuality);
    c->thread_count = 0;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "profile", "main", 0);
    AVPacket* packet = av_packet_alloc();
    bool ok = avcodec_open2(c, codec, nullptr) >= 0;
    AVStream* stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
    ok = stream && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
    if (ok) {
        stream->time_base = c->time_base;
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    for (int k = 0; ok && k < n; ++k) {
        AVFrame* f = yuv[k % kDistinctFrames];
        f->pts = std::int64_t(k) * 1001;
        ok = drainEncoder(out, c, stream, packet, f, 1001);
    }
    ok = ok && drainEncoder(out, c, stream, packet, nullptr, 1001) && av_write_trailer(out) >= 0;
    if (out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_free_context(out);
    return ok;
}

void encodeThroughFfmpeg(benchmark::State& state)
{
    VideoTestFolder folder;
    const int n = frameCount();
    std::vector<AVFrame*> yuv = yuvFrames();
    const std::string path = folder.path("ffmpeg.mp4");
    if (!encodeWithFfmpeg(path, n, yuv))
        state.SkipWithError("encode failed");
    else
        for (auto _ : state)
            if (!encodeWithFfmpeg(path, n, yuv))
                state.SkipWithError("encode failed");
    for (AVFrame* f : yuv)
        av_frame_free(&f);
    state.SetItemsProcessed(state.iterations() * n);
}

// The saver's conversion of one frame into the encoder's 4:2:0 picture, beside a copy of
// the float frame.
void convertFrame(benchmark::State& state)
{
    std::vector<std::uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
    MediaSinkPicture picture;
    picture.y = y.data();
    picture.u = u.data();
    picture.v = v.data();
    picture.yStride = kWidth;
    picture.uStride = picture.vStride = kWidth / 2;
    picture.width = kWidth;
    picture.height = kHeight;
    int k = 0;
    for (auto _ : state) {
        floatImageToYuv420(*frames()[k++ % kDistinctFrames], picture);
        benchmark::DoNotOptimize(y.data());
    }
}

void copyFrame(benchmark::State& state)
{
    runMemoryCopy(state, *frames()[0]);
}

} // namespace

BENCHMARK(convertFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encodeThroughVideoSaver)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(encodeThroughFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
