/*
 * Encodes generated pictures and sound into a media file whose contents can be computed again from
 * a frame or sample index. writeTestClip sets up the encoders and streams, writes the header,
 * sends the video frames and then the audio, flushes both encoders and writes the trailer. Packets
 * pass through testclip::drain, which converts their times and hands them to the muxer for
 * interleaving. One ok flag carries a failure past the remaining steps to the shared cleanup at
 * the end.
 */
#pragma once

// Writes small clips through FFmpeg's encoders for the video tests and the decode
// benchmark. Frame k is a flat grey of luma testClipLuma(k), so a decoded frame tells
// its index; audio sample i of channel c is testClipSample(i, c).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The defaults describe a silent 64 x 48 video of ten frames at 25 fps, so a test sets just what
// it cares about. The codec and muxer names are borrowed pointers and must stay valid until
// writeTestClip returns.
struct TestClipSettings
{
    std::string path;
    const char* muxer = nullptr;          // null: chosen by the path's extension
    const char* videoCodec = "mpeg4";     // null: an audio-only file
    int width = 64;
    int height = 48;
    int frames = 10;
    int firstFrame = 0;                   // frame k shows the grey of frame firstFrame + k
    AVRational frameRate{25, 1};
    AVRational timeBase{0, 1};            // of the video stream; 0: one tick per frame
    AVRational sampleAspect{1, 1};
    int maxBFrames = 2;                   // B-frames give the decoder a delay to drain
    bool deepRgb = false;                 // 16-bit planar RGB (red 65535, green 257, blue 257 k)
    const char* audioCodec = nullptr;     // e.g. "pcm_s16le" or "aac"
    int audioChannels = 2;
    int sampleRate = 48000;
    double audioSeconds = 0.0;            // 0: as long as the video
    std::vector<std::uint8_t> iccProfile; // stored with the video stream (mov and mp4)
};

// Stays within 16..232 and steps by 7, so frame 0 is 16 and frame 1 is 23. As 217 is 7 * 31, the
// greys repeat after 31 frames: frame 31 looks like frame 0 again.
inline int testClipLuma(int frame)
{
    return 16 + (frame * 7) % 217;
}

// The grey a decoder gives for that luma (limited range), on the 0..255 float scale.
inline double testClipGrey(int frame)
{
    return (testClipLuma(frame) - 16) * 255.0 / 219.0;
}

// A sawtooth in -10000..9999 with the channels offset from one another: sample 0 is -10000 on
// channel 0 and -5000 on channel 1. The offset wraps at 20000, so channel 4 equals channel 0.
inline std::int16_t testClipSample(std::int64_t i, int channel)
{
    return static_cast<std::int16_t>((i * 37 + channel * 5000) % 20000 - 10000);
}

namespace testclip {

// Sends one frame and writes whatever packets the encoder has ready, which may be none while it
// holds frames back for reordering. A null frame starts the flush that brings out the held ones;
// after it the encoder takes no more frames.
inline bool drain(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        // Encoders leave durations at 0, which would cost the last frame in some muxers.
        if (packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // Must follow the duration fix, which counts in encoder ticks. The stream's time base is
        // read here because avformat_write_header may have replaced the one that was requested.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be reused. It also holds packets back to order the streams by time, which matters as the
        // video is sent before the audio.
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

// Picks the first format in the encoder's own list that the fill loop in writeTestClip can draw.
// AV_PIX_FMT_NONE, also the result for a missing list, makes the caller fail.
inline AVPixelFormat pickPixelFormat(const AVCodec* codec, bool deepRgb)
{
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (deepRgb ? *f == AV_PIX_FMT_GBRP16LE : *f == AV_PIX_FMT_YUV420P || *f == AV_PIX_FMT_YUVJ420P)
            return *f;
    return AV_PIX_FMT_NONE;
}

} // namespace testclip

// True when the file was written completely.
inline bool writeTestClip(const TestClipSettings& clipSettings)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, clipSettings.muxer, clipSettings.path.c_str()) < 0)
        return false;
    bool ok = true;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = av_frame_alloc();

    if (clipSettings.videoCodec) {
        const AVCodec* codec = avcodec_find_encoder_by_name(clipSettings.videoCodec);
        ok = codec && (video = avcodec_alloc_context3(codec));
        if (ok) {
            video->width = clipSettings.width;
            video->height = clipSettings.height;
            // One encoder tick is one frame, 1/25 s at 25 fps, which lets the frame index serve as
            // the timestamp.
            video->time_base = av_inv_q(clipSettings.frameRate);
            video->framerate = clipSettings.frameRate;
            video->sample_aspect_ratio = clipSettings.sampleAspect;
            video->pix_fmt = testclip::pickPixelFormat(codec, clipSettings.deepRgb);
            video->gop_size = 12;
            video->max_b_frames = clipSettings.maxBFrames;
            video->flags |= AV_CODEC_FLAG_QSCALE;
            video->global_quality = FF_QP2LAMBDA * 2;
            // Has to be set before avcodec_open2: containers of this kind want the codec headers
            // in the stream parameters, which are copied from the opened encoder below.
            if (out->oformat->flags & AVFMT_GLOBALHEADER)
                video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            ok = video->pix_fmt != AV_PIX_FMT_NONE && avcodec_open2(video, codec, nullptr) >= 0
                && (videoStream = avformat_new_stream(out, nullptr))
                && avcodec_parameters_from_context(videoStream->codecpar, video) >= 0;
        }
        if (ok) {
            videoStream->time_base = clipSettings.timeBase.num > 0 ? clipSettings.timeBase : video->time_base;
            videoStream->sample_aspect_ratio = clipSettings.sampleAspect;
        }
        if (ok && !clipSettings.iccProfile.empty()) {
            const std::size_t size = clipSettings.iccProfile.size();
            // The profile must be attached before the header is written. The stream owns this
            // allocation, so the caller's bytes are copied in.
            std::uint8_t* data = av_stream_new_side_data(videoStream, AV_PKT_DATA_ICC_PROFILE, size);
            ok = data != nullptr;
            if (ok)
                std::memcpy(data, clipSettings.iccProfile.data(), size);
        }
    }
    if (ok && clipSettings.audioCodec) {
        const AVCodec* codec = avcodec_find_encoder_by_name(clipSettings.audioCodec);
        ok = codec && (audio = avcodec_alloc_context3(codec));
        if (ok) {
            av_channel_layout_default(&audio->ch_layout, clipSettings.audioChannels);
            audio->sample_rate = clipSettings.sampleRate;
            // Takes the encoder's preferred format. The sample loop can fill interleaved 16-bit
            // and planar float; others make the write fail there.
            audio->sample_fmt = codec->sample_fmts[0];
            audio->time_base = AVRational{1, clipSettings.sampleRate};
            audio->bit_rate = 128000;
            if (out->oformat->flags & AVFMT_GLOBALHEADER)
                audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            ok = avcodec_open2(audio, codec, nullptr) >= 0 && (audioStream = avformat_new_stream(out, nullptr))
                && avcodec_parameters_from_context(audioStream->codecpar, audio) >= 0;
        }
        if (ok)
            audioStream->time_base = audio->time_base;
    }
    // The QuickTime muxer writes a stream's profile only when asked to.
    AVDictionary* options = nullptr;
    if (!clipSettings.iccProfile.empty()) {
        av_dict_set(&options, "movflags", "write_colr", 0);
        av_dict_set(&options, "prefer_icc", "1", 0);
    }
    // The header comes after both streams are complete, since it describes them. Options the muxer
    // did not use remain in the dictionary, which is freed either way.
    ok = ok && avio_open(&out->pb, clipSettings.path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, &options) >= 0;
    av_dict_free(&options);

    for (int k = 0; ok && video && k < clipSettings.frames; ++k) {
        // The encoder may still hold a reference to the previous picture, so each frame gets a new
        // buffer. Unreferencing also resets the format and size, which must be set before
        // av_frame_get_buffer.
        av_frame_unref(frame);
        frame->format = video->pix_fmt;
        frame->width = clipSettings.width;
        frame->height = clipSettings.height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int p = 0; ok && p < 3; ++p) {
            // In 4:2:0 the two chroma planes have half the rows and columns, rounded up: a height
            // of 49 gives 25 chroma rows. They are filled with the neutral value 128.
            const bool sub = !clipSettings.deepRgb && p > 0;
            const int rows = sub ? (clipSettings.height + 1) / 2 : clipSettings.height;
            const int columns = sub ? (clipSettings.width + 1) / 2 : clipSettings.width;
            // Planes of GBRP16 are green, blue, red.
            const std::uint16_t deep = p == 0 ? 257 : p == 1 ? static_cast<std::uint16_t>(257 * k) : 65535;
            for (int y = 0; y < rows; ++y) {
                std::uint8_t* row = frame->data[p] + y * frame->linesize[p];
                for (int x = 0; x < columns; ++x) {
                    if (clipSettings.deepRgb)
                        reinterpret_cast<std::uint16_t*>(row)[x] = deep;
                    else
                        row[x] = static_cast<std::uint8_t>(p == 0 ? testClipLuma(clipSettings.firstFrame + k) : 128);
                }
            }
        }
        frame->pts = k;
        frame->quality = video->global_quality;
        ok = ok && testclip::drain(out, video, videoStream, frame);
    }
    if (ok && audio) {
        // Ten frames at 25 fps give 0.4 s, which is 19200 sample frames at 48 kHz. Adding 0.5
        // below rounds to the nearest sample.
        const double seconds = clipSettings.audioSeconds > 0.0 ? clipSettings.audioSeconds : clipSettings.frames * av_q2d(av_inv_q(clipSettings.frameRate));
        const std::int64_t total = static_cast<std::int64_t>(seconds * clipSettings.sampleRate + 0.5);
        // PCM encoders report a frame size of 0 and accept varying lengths, so 1024 is used. With
        // 19200 sample frames that makes 18 full chunks and a last one of 768.
        const int chunk = audio->frame_size > 0 ? audio->frame_size : 1024;
        for (std::int64_t first = 0; ok && first < total; first += chunk) {
            av_frame_unref(frame);
            frame->format = audio->sample_fmt;
            frame->nb_samples = static_cast<int>(total - first < chunk ? total - first : chunk);
            frame->sample_rate = clipSettings.sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            for (int i = 0; ok && i < frame->nb_samples; ++i) {
                for (int c = 0; c < clipSettings.audioChannels; ++c) {
                    const std::int16_t s = testClipSample(first + i, c);
                    // Interleaved samples share one plane, indexed by frame and channel; planar
                    // float has one plane per channel. extended_data also reaches planes beyond
                    // the eight that data can hold.
                    if (audio->sample_fmt == AV_SAMPLE_FMT_S16)
                        reinterpret_cast<std::int16_t*>(frame->data[0])[i * clipSettings.audioChannels + c] = s;
                    else if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame->extended_data[c])[i] = s / 32768.0f;
                    else
                        ok = false;
                }
            }
            frame->pts = first;
            ok = ok && testclip::drain(out, audio, audioStream, frame);
        }
    }
    // Without the flush, frames delayed by B-frame reordering would be missing from the end of the
    // file.
    if (ok && video)
        ok = testclip::drain(out, video, videoStream, nullptr);
    if (ok && audio)
        ok = testclip::drain(out, audio, audioStream, nullptr);
    if (ok)
        ok = av_write_trailer(out) >= 0;
    // Reached on success and failure alike. The free functions accept pointers that are still
    // null, and the file is closed after the trailer has been written to it.
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}
