/*
 * Encodes pictures and 16-bit stereo sound into a video file with FFmpeg. begin() opens the
 * encoders, the muxer and the output file, writes the header and starts a worker thread; the write
 * calls then check, time and queue jobs, which the worker encodes and muxes in order. One mutex
 * guards the queue, the flags of pictures in use and the failure state, and one condition variable
 * signals in both directions. finish() waits for the queue, joins the worker, flushes the encoders
 * and commits the file; a session dropped before that leaves the file uncommitted.
 */
#include "platform/mediasinkwriter.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/parallel.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxFrameSide = 16384;
// Tighter than the side limit alone: 37,748,736 pixels let a frame 16384 wide be at most 2304
// high.
constexpr std::int64_t kMaxFramePixels = std::int64_t(8192) * 4608;
constexpr int kMaxSampleRate = 768000;
constexpr std::int64_t kAacBitRate = 128000;
// A chunk that starts this much after the audio written so far carries a bad time,
// not a pause: it is refused rather than preceded by an hour of silence.
constexpr std::int64_t kMaxAudioGapSeconds = 3600;
// Counted in sample pairs, so the buffer of zeros in perform() holds twice as many values.
constexpr std::size_t kSilenceBlock = 4096;

// Both openAudio() and aacSampleRateAvailable() ask here, so the rates checked are those of the
// encoder that is opened. Null when FFmpeg was built without an AAC encoder.
const AVCodec* aacEncoder()
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    return codec ? codec : avcodec_find_encoder(AV_CODEC_ID_AAC);
}

// The muxer for the target's extension; ".m4v" would otherwise pick a muxer that
// cannot hold H.264 in some FFmpeg versions.
const AVOutputFormat* muxerFor(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "/a.b/film" has no extension, gets null,
    // and begin() refuses it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    std::string extension = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of a non-ASCII name can be.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "m4v")
        return av_guess_format("ipod", nullptr, nullptr);
    return av_guess_format(nullptr, path.c_str(), nullptr);
}

std::string avErrorText(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return text;
}

// Work for the encoder thread, done in the order the calls came: a picture to send, or
// audio (pairs of silence, then samples).
struct EncoderJob
{
    // Borrowed from Session::pictures; the job does not free it.
    AVFrame* picture = nullptr;
    // Counted in pairs at the input rate, like the samples that follow.
    std::int64_t silence = 0;
    std::vector<std::int16_t> samples;
};

} // namespace

// All the state of one output file. While the worker runs, the encoders, packet, muxer, resampler
// and fifo are its own to use; filling, lastVideoTime and inputNext belong to the caller's thread
// and therefore need no lock.
struct MediaSinkWriter::Session
{
    std::unique_ptr<ReplacementFile> file;
    AVFormatContext* muxer = nullptr;
    AVPacket* packet = nullptr;

    // The encoders and the muxer run on a thread of their own, so that the caller makes
    // the next picture while x264 takes the last one (its call blocks until one of its
    // frame threads is free). The caller fills one of two pictures while the other is
    // sent; a failure on that thread is reported by the calls after it.
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<EncoderJob> jobs; // the first one leaves when it is done
    bool stopping = false;
    bool failed = false;
    std::string reason; // why it failed, for the caller's thread

    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* pictures[2] = {};
    bool sending[2] = {}; // queued or being sent
    int filling = 0;      // the picture videoPicture hands out
    int sourceRowBytes = 0;
    std::int64_t frameTicks = 1; // one frame in ticks of the video time base
    // Starts at the lowest value so that a first picture at a negative time still counts as later
    // than the one before.
    std::int64_t lastVideoTime = std::numeric_limits<std::int64_t>::min();

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* sound = nullptr;
    int inputRate = 0;
    int outputRate = 0;
    bool audioStarted = false;
    std::int64_t inputNext = 0;   // where the next chunk continues, in input samples
    std::int64_t outputStart = 0; // time of the first output sample, in output samples
    std::int64_t outputSent = 0;  // output samples handed to the encoder

    ~Session()
    {
        // The worker uses everything released below, so it must be joined first. A session that
        // begin() gave up half way comes through here too, with some of these pointers still null.
        stopWorker();
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&pictures[0]);
        av_frame_free(&pictures[1]);
        av_frame_free(&sound);
        av_packet_free(&packet);
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        if (muxer) {
            // complete() has already closed the output on success and left pb null, so it is not
            // closed twice. After a failure it is closed here, before the file is given up.
            if (muxer->pb)
                avio_closep(&muxer->pb);
            avformat_free_context(muxer);
        }
        file.reset(); // removes the temporary unless it was committed
    }

    // Every later call fails at once; the reason is FFmpeg's words for the status.
    bool fail(int status = 0)
    {
        // A status of 0 or more carries no FFmpeg error, so a fixed text stands in. The function
        // takes the lock itself and must not be called with it held; runJobs() unlocks before
        // perform() for this reason too.
        const std::string text = status < 0 ? avErrorText(status) : "the video encoder failed";
        setFailureReason(text);
        std::lock_guard<std::mutex> held(lock);
        // The first failure is kept, since later ones may be mere consequences of it.
        if (!failed)
            reason = text;
        failed = true;
        return false;
    }

    // False once anything has failed, with the reason recorded on the calling thread.
    bool usable()
    {
        std::lock_guard<std::mutex> held(lock);
        if (failed)
            setFailureReason(reason);
        return !failed;
    }

    bool startWorker()
    {
        try {
            worker = std::thread([this] { runJobs(); });
        } catch (const std::system_error&) {
            setFailureReason("no thread for the encoder");
            return false;
        }
        return true;
    }

    // Drops the jobs not begun and waits for the one in progress.
    void stopWorker()
    {
        // True of a worker that was never started or is already joined, so the destructor can call
        // this again after finish().
        if (!worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }

    // Waits until every job queued is done.
    void drain()
    {
        std::unique_lock<std::mutex> held(lock);
        // A job stays at the front of the queue while it is performed, so an empty queue means
        // done and not just taken. This needs a running worker: with jobs left and none to take
        // them, the wait would not end.
        changed.wait(held, [&] { return jobs.empty(); });
    }

    // The queue itself sets no limit, but pictures cannot pile up beyond two, because
    // videoPicture() waits until the one it hands out is free again.
    void post(EncoderJob job)
    {
        {
            std::lock_guard<std::mutex> held(lock);
            jobs.push_back(std::move(job));
        }
        changed.notify_all();
    }

    void runJobs()
    {
        // The lock is held except while waiting and while a job is performed, so callers can queue
        // more during a slow encode.
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return stopping || !jobs.empty(); });
            // Tested before the queue is looked at, so jobs still waiting are dropped; finish()
            // drains first to avoid that.
            if (stopping)
                return;
            // Appending to a deque leaves references to its elements valid.
            const EncoderJob& job = jobs.front();
            // After a failure jobs still leave the queue, only without being performed. Otherwise
            // drain() and videoPicture() would wait for ever.
            if (!failed) {
                held.unlock();
                perform(job);
                held.lock();
            }
            for (int i = 0; i < 2; ++i)
                if (job.picture && job.picture == pictures[i])
                    sending[i] = false;
            jobs.pop_front();
            changed.notify_all();
        }
    }

    bool perform(const EncoderJob& job)
    {
        // The worker ignores the result returned here, as fail() has already stored the failure
        // for the caller.
        if (job.picture)
            return encode(video, videoStream, job.picture);
        static const std::int16_t silence[2 * kSilenceBlock] = {};
        // A gap of 10000 pairs goes through as 4096, 4096 and 1808. Encoding after each block
        // keeps the fifo short however long the gap is.
        for (std::int64_t gap = job.silence; gap > 0; gap -= static_cast<std::int64_t>(kSilenceBlock))
            if (!resample(silence, static_cast<std::size_t>(std::min<std::int64_t>(gap, kSilenceBlock)))
                || !encodeFifo(false))
                return false;
        return job.samples.empty() || (resample(job.samples.data(), job.samples.size() / 2) && encodeFifo(false));
    }

    // Sends a frame (null: the end) and writes every packet the encoder gives back.
    bool encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
    {
        // The encoder may refuse a frame while its output is waiting, which is why the loop below
        // empties it after every send.
        if (const int status = avcodec_send_frame(encoder, frame); status < 0)
            return fail(status);
        for (;;) {
            const int status = avcodec_receive_packet(encoder, packet);
            // Neither is an error: EAGAIN means the encoder wants another frame first, EOF that it
            // has been flushed to the end.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return true;
            if (status < 0)
                return fail(status);
            // The duration must be set before rescaling, or mp4 loses its last frame.
            if (packet->duration == 0 && encoder == video)
                packet->duration = frameTicks;
            // Writing the header may have changed the stream's time base. With 1/30 in the encoder
            // and 1/15360 in the stream, time 2 becomes 1024.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the one packet can be filled
            // again in the next round.
            if (const int status = av_interleaved_write_frame(muxer, packet); status < 0)
                return fail(status);
        }
    }

    bool openVideo(const MediaSinkVideoFormat& format)
    {
        const AVCodec* codec = format.wmv ? avcodec_find_encoder_by_name("wmv2") : avcodec_find_encoder_by_name("libx264");
        if (!codec && !format.wmv)
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec || !(video = avcodec_alloc_context3(codec)))
            return false;
        // 4:2:0 needs even sizes.
        video->width = format.width & ~1;
        video->height = format.height & ~1;
        // A side of 1 was rounded down to 0 above and is refused here.
        if (video->width < 2 || video->height < 2)
            return false;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is 1/numerator second, so that every frame lasts a whole number of ticks: at
        // 30000/1001 a frame is 1001 ticks of 1/30000 second.
        video->time_base = AVRational{1, format.frameRateNumerator};
        video->framerate = AVRational{format.frameRateNumerator, format.frameRateDenominator};
        video->sample_aspect_ratio = AVRational{1, 1};
        // x264 counts whole kilobits: tiny frames at quality 0 would ask for none.
        video->bit_rate = std::max<std::int64_t>(format.meanBitRate, 1000);
        // Limited before the cast so that a large unsigned value cannot turn negative; 0 becomes
        // 1.
        video->gop_size = std::max<int>(1, static_cast<int>(std::min<std::uint32_t>(format.gopSize, 100000)));
        // Tagged as the savers compute the pixels: sRGB primaries, BT.601 matrix, studio range.
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->colorspace = AVCOL_SPC_SMPTE170M;
        video->color_range = AVCOL_RANGE_MPEG;
        // Zero lets FFmpeg choose the number of threads.
        video->thread_count = 0;
        if (!format.wmv) {
            video->profile = FF_PROFILE_H264_MAIN;
            av_opt_set(video->priv_data, "profile", "main", 0);
        }
        // Containers such as mp4 keep the codec's parameters in the file header instead of the
        // stream. The flag has an effect only if set before the encoder is opened.
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video, codec, nullptr) < 0)
            return false;
        videoStream = avformat_new_stream(muxer, nullptr);
        if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, video) < 0)
            return false;
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        frameTicks = format.frameRateDenominator;
        // YUY2 packs two pixels into 4 bytes: a width of 640 makes rows of 1280 bytes.
        // writeVideo() steps through the source by this.
        sourceRowBytes = format.width / 2 * 4;
        for (AVFrame*& picture : pictures) {
            picture = av_frame_alloc();
            if (!picture)
                return false;
            picture->format = video->pix_fmt;
            picture->width = video->width;
            picture->height = video->height;
            if (av_frame_get_buffer(picture, 0) < 0)
                return false;
        }
        return true;
    }

    bool openAudio(const MediaSinkAudioFormat& format)
    {
        const AVCodec* codec = aacEncoder();
        if (!codec || !codec->sample_fmts || !(audio = avcodec_alloc_context3(codec)))
            return false;
        av_channel_layout_default(&audio->ch_layout, 2);
        // The first format the encoder lists is taken, and the resampler converts the 16-bit input
        // to it along with the rate.
        audio->sample_fmt = codec->sample_fmts[0];
        audio->sample_rate = format.outputSampleRate;
        audio->bit_rate = kAacBitRate;
        audio->time_base = AVRational{1, format.outputSampleRate};
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio, codec, nullptr) < 0)
            return false;
        audioStream = avformat_new_stream(muxer, nullptr);
        if (!audioStream || avcodec_parameters_from_context(audioStream->codecpar, audio) < 0)
            return false;
        audioStream->time_base = audio->time_base;
        inputRate = format.inputSampleRate;
        outputRate = format.outputSampleRate;
        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, 2);
        if (swr_alloc_set_opts2(&resampler, &stereo, audio->sample_fmt, outputRate, &stereo, AV_SAMPLE_FMT_S16,
                inputRate, 0, nullptr)
                < 0
            || swr_init(resampler) < 0)
            return false;
        // An encoder that takes frames of any length reports 0. The fifo size is a starting size,
        // since writing to it enlarges it as needed.
        const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, frameSize * 4);
        sound = av_frame_alloc();
        return fifo && sound;
    }

    // Resamples count pairs (null: the resampler's remainder) into the fifo.
    bool resample(const std::int16_t* samples, std::size_t count)
    {
        const int in = static_cast<int>(count);
        // An upper bound that includes what the resampler still holds from earlier calls, so the
        // conversion below leaves nothing behind for lack of room.
        const int capacity = swr_get_out_samples(resampler, in);
        if (capacity < 0)
            return fail();
        if (capacity == 0)
            return true;
        std::uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, capacity, audio->sample_fmt, 0) < 0)
            return fail();
        const std::uint8_t* input = reinterpret_cast<const std::uint8_t*>(samples);
        const int made = swr_convert(resampler, converted, capacity, samples ? &input : nullptr, samples ? in : 0);
        const bool ok = made >= 0
            && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made) == made;
        // The first entry owns the sample memory of both channels and the second call frees the
        // array of pointers, so the order matters.
        av_freep(&converted[0]);
        av_freep(&converted);
        return ok || fail();
    }

    // Encodes whole frames from the fifo; at the end also the shorter rest.
    bool encodeFifo(bool end)
    {
        const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        const bool smallLast = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
        // With 2500 pairs waiting and frames of 1024, two frames go out and 452 pairs stay for the
        // next call. At the end those 452 go out too, as a short frame or filled up with silence
        // if the encoder cannot take one.
        while (av_audio_fifo_size(fifo) >= frameSize || (end && av_audio_fifo_size(fifo) > 0)) {
            const int available = std::min(av_audio_fifo_size(fifo), frameSize);
            // A new buffer is made for each frame, because the encoder may still hold a reference
            // to the last one.
            av_frame_unref(sound);
            sound->format = audio->sample_fmt;
            sound->sample_rate = outputRate;
            sound->nb_samples = available < frameSize && !smallLast ? frameSize : available;
            if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0 || av_frame_get_buffer(sound, 0) < 0)
                return fail();
            if (sound->nb_samples > available)
                av_samples_set_silence(sound->extended_data, available, sound->nb_samples - available, 2,
                    audio->sample_fmt);
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->extended_data), available) != available)
                return fail();
            // Times come from counting samples and not from the chunks' own times, so rounding
            // errors cannot add up and frames follow without gaps.
            sound->pts = outputStart + outputSent;
            outputSent += sound->nb_samples;
            if (!encode(audio, audioStream, sound))
                return false;
        }
        return true;
    }

    // After the worker has stopped.
    bool complete()
    {
        if (!usable())
            return false;
        // The order is that of the data: the resampler's remainder goes into the fifo, the fifo
        // into the encoder, and the null frame then brings out the encoder's last packets. All
        // must be written before the trailer.
        if (audio && (!resample(nullptr, 0) || !encodeFifo(true) || !encode(audio, audioStream, nullptr)))
            return false;
        if (video && !encode(video, videoStream, nullptr))
            return false;
        if (const int status = av_write_trailer(muxer); status < 0)
            return fail(status);
        // A failed write is remembered in the output context, so it is looked at once more before
        // the file counts as written.
        if (muxer->pb->error < 0)
            return fail(muxer->pb->error);
        if (const int status = avio_closep(&muxer->pb); status < 0)
            return fail(status);
        // Reached only when every step before it succeeded and the output is closed, so a partial
        // file does not get committed.
        return file->commit();
    }
};

MediaSinkWriter::MediaSinkWriter() = default;

MediaSinkWriter::~MediaSinkWriter() = default;

bool MediaSinkWriter::aacSampleRateAvailable(int rate)
{
    const AVCodec* codec = aacEncoder();
    if (!codec || rate <= 0 || rate > kMaxSampleRate)
        return false;
    // No list means that the encoder names no restriction; a list ends with a zero.
    if (!codec->supported_samplerates)
        return true;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

bool MediaSinkWriter::begin(const std::string& path, const MediaSinkVideoFormat& video, const MediaSinkAudioFormat* audio)
{
    // An unfinished earlier file is dropped first, even if the arguments are then refused.
    abandon();
    clearFailureReason();
    const auto refuse = [](const char* reason) {
        setFailureReason(reason);
        return false;
    };
    if (video.width <= 0 || video.height <= 0 || video.width > kMaxFrameSide || video.height > kMaxFrameSide
        || std::int64_t(video.width) * video.height > kMaxFramePixels || video.frameRateNumerator <= 0
        || video.frameRateDenominator <= 0)
        return refuse("the frame size or rate is not supported");
    if (audio
        && (audio->inputSampleRate <= 0 || audio->inputSampleRate > kMaxSampleRate
            || !aacSampleRateAvailable(audio->outputSampleRate)))
        return refuse("the audio sample rate is not supported");
    const AVOutputFormat* format = muxerFor(path);
    if (!format)
        return refuse("no video container for this file name");
    // Held locally until everything has worked: each early return below destroys it and what it
    // has opened, and isWriting() stays false.
    auto s = std::make_unique<Session>();
    s->file = std::make_unique<ReplacementFile>(path);
    if (s->file->path().empty())
        return false; // the file's reason
    if (const int status = avformat_alloc_output_context2(&s->muxer, format, nullptr, s->file->path().c_str());
        status < 0 || !s->muxer)
        return s->fail(status);
    s->packet = av_packet_alloc();
    if (!s->packet || !s->openVideo(video) || (audio && !s->openAudio(*audio)))
        return refuse("the encoder refused the video format");
    if (const int status = avio_open(&s->muxer->pb, s->file->path().c_str(), AVIO_FLAG_WRITE); status < 0)
        return s->fail(status);
    // The streams must exist by now, as the header describes them.
    if (const int status = avformat_write_header(s->muxer, nullptr); status < 0)
        return s->fail(status);
    // Started last, so until here this thread has the encoders and the muxer to itself.
    if (!s->startWorker())
        return false;
    session = std::move(s);
    return true;
}

bool MediaSinkWriter::isWriting() const
{
    return session != nullptr;
}

bool MediaSinkWriter::videoPicture(MediaSinkPicture& picture)
{
    Session* s = session.get();
    if (!s || !s->usable())
        return false;
    {
        std::unique_lock<std::mutex> held(s->lock);
        // Waits while the worker still has this picture, which slows the caller to the encoder's
        // pace.
        s->changed.wait(held, [&] { return !s->sending[s->filling]; });
    }
    AVFrame* p = s->pictures[s->filling];
    // The encoder may still refer to the buffer, in which case the frame gets a new one. The
    // pointers must therefore be read afterwards.
    if (const int status = av_frame_make_writable(p); status < 0)
        return s->fail(status);
    picture.y = p->data[0];
    picture.u = p->data[1];
    picture.v = p->data[2];
    picture.yStride = p->linesize[0];
    picture.uStride = p->linesize[1];
    picture.vStride = p->linesize[2];
    picture.width = p->width;
    picture.height = p->height;
    return true;
}

bool MediaSinkWriter::writeVideoPicture(std::int64_t timeValue, std::int64_t timescale)
{
    Session* s = session.get();
    if (!s || timescale <= 0 || !s->usable())
        return false;
    // With a time base of 1/30000, time 1 at timescale 30 becomes tick 1000.
    const std::int64_t pts = av_rescale_rnd(timeValue, s->video->time_base.den, timescale,
        static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Times must rise strictly after rounding, so two different times that fall on the same tick
    // are refused as well. The picture is then not queued and is handed out again.
    if (pts <= s->lastVideoTime) {
        setFailureReason("a frame at or before the previous frame's time");
        return false; // refused, the file goes on
    }
    AVFrame* picture = s->pictures[s->filling];
    picture->pts = pts;
    s->lastVideoTime = pts;
    {
        std::lock_guard<std::mutex> held(s->lock);
        // Set before the job is queued: the worker could otherwise finish and clear the flag
        // first, and it would then stay set with nobody to clear it.
        s->sending[s->filling] = true;
    }
    s->filling ^= 1;
    EncoderJob job;
    job.picture = picture;
    s->post(std::move(job));
    return true;
}

bool MediaSinkWriter::writeVideo(const std::uint8_t* yuy2, std::int64_t timeValue, std::int64_t timescale)
{
    Session* s = session.get();
    MediaSinkPicture p;
    if (!s || !yuy2 || timescale <= 0 || !videoPicture(p))
        return false;
    const int pairs = p.width / 2;
    const std::size_t rowBytes = static_cast<std::size_t>(s->sourceRowBytes);
    // YUY2 to 4:2:0: luma as it is, chroma averaged over each pair of rows.
    parallelFor(0, p.height / 2, [&](int r) {
        // Each round reads source rows 2r and 2r + 1 and writes only its own rows of the picture,
        // so the rounds can run in parallel without a lock.
        const std::uint8_t* a = yuy2 + rowBytes * static_cast<std::size_t>(2 * r);
        const std::uint8_t* b = a + rowBytes;
        std::uint8_t* ya = p.y + 2 * r * p.yStride;
        std::uint8_t* yb = ya + p.yStride;
        std::uint8_t* u = p.u + r * p.uStride;
        std::uint8_t* v = p.v + r * p.vStride;
        for (int i = 0; i < pairs; ++i) {
            // Four bytes hold two pixels in the order Y, U, Y, V.
            ya[2 * i] = a[4 * i];
            ya[2 * i + 1] = a[4 * i + 2];
            yb[2 * i] = b[4 * i];
            yb[2 * i + 1] = b[4 * i + 2];
            // The added 1 rounds halves up: 100 and 101 give 101.
            u[i] = static_cast<std::uint8_t>((a[4 * i + 1] + b[4 * i + 1] + 1) >> 1);
            v[i] = static_cast<std::uint8_t>((a[4 * i + 3] + b[4 * i + 3] + 1) >> 1);
        }
    });
    return writeVideoPicture(timeValue, timescale);
}

bool MediaSinkWriter::writeAudio(const std::int16_t* samples, std::size_t frames, std::int64_t timeValue,
    std::int64_t timescale)
{
    Session* s = session.get();
    if (!s || !s->audio || timescale <= 0 || (frames > 0 && !samples) || !s->usable())
        return false;
    if (frames == 0)
        return true;
    // Keeps twice the count within an int, as FFmpeg takes its sample counts in that type.
    if (frames > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4))
        return false;
    std::int64_t position = av_rescale_rnd(timeValue, s->inputRate, timescale,
        static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (!s->audioStarted) {
        if (position < 0) {
            // Sound before time zero is cut off: a first chunk of 1024 pairs at position -480
            // loses 480 and starts at 0 with 544. A chunk wholly before zero leaves audioStarted
            // unset, so the next one is treated the same way.
            const std::size_t drop = static_cast<std::size_t>(std::min<std::int64_t>(-position, std::int64_t(frames)));
            samples += 2 * drop;
            frames -= drop;
            position += static_cast<std::int64_t>(drop);
            if (frames == 0)
                return true;
        }
        s->audioStarted = true;
        s->inputNext = position;
        // Position 4800 at 48000 Hz becomes 4410 at 44100 Hz. The worker reads this without taking
        // the lock for it, which works because it is written once, before the first job is queued.
        s->outputStart = av_rescale_rnd(position, s->outputRate, s->inputRate, AV_ROUND_NEAR_INF);
    }
    EncoderJob job;
    // With inputNext at 48000, a chunk at 48480 is preceded by 480 pairs of silence. A chunk at or
    // before inputNext is simply joined on, with nothing cut.
    if (position > s->inputNext) {
        job.silence = position - s->inputNext;
        // Returns before inputNext changes, so the next chunk is measured from the same place.
        if (job.silence > kMaxAudioGapSeconds * s->inputRate)
            return false;
    }
    // Copied, so the caller may reuse its buffer as soon as the call returns.
    job.samples.assign(samples, samples + 2 * frames);
    s->inputNext += job.silence + static_cast<std::int64_t>(frames);
    s->post(std::move(job));
    return true;
}

bool MediaSinkWriter::finish()
{
    if (!session) {
        setFailureReason("no video is being written");
        return false;
    }
    // Must come before stopWorker(), which drops the jobs not begun. Once the worker is joined,
    // complete() can use the encoders from this thread.
    session->drain();
    session->stopWorker();
    const bool ok = session->complete();
    // The session ends whether or not the file was completed, so a new file needs begin() again.
    session.reset();
    return ok;
}

void MediaSinkWriter::abandon()
{
    // The session's destructor does the work: it stops the worker, closes the output and gives up
    // the uncommitted file. Without a session nothing happens.
    session.reset();
}
