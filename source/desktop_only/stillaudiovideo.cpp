/*
 * Builds a video from one repeated picture and the audio chunks of an open loader.
 * writeStillWithAudio writes a first picture, then for each chunk adds pictures until the audio is
 * behind them and only then writes the chunk. After the last chunk it tops up the picture track
 * and finishes the file. The saver's own track times steer this, so no frame count is kept here.
 */
#include "stillaudiovideo.h"

#include "dialogwindow.h"

#include "media/tsmedialoader.h"
#include "media/tsmediasaver.h"
#include "platform/filesystem.h"
#include "utilities/intimage.h"

#include <QCoreApplication>

#include <vector>

void limitVideoSize(int& width, int& height)
{
    const double limit = kStillVideoSizeLimit;
    if (width > kStillVideoSizeLimit) {
        // The height is computed while width still holds the old value. 7680 x 15360 becomes 3840
        // x 7680 here, and the height step then makes it 1920 x 3840.
        height = static_cast<int>(limit / width * height);
        width = kStillVideoSizeLimit;
    }
    if (height > kStillVideoSizeLimit) {
        width = static_cast<int>(limit / height * width);
        height = kStillVideoSizeLimit;
    }
}

int audioCopyPercent(double audioSeconds, double durationSeconds)
{
    // Written as a negated comparison so that a NaN duration also gives 0.
    if (!(durationSeconds > 0.0))
        return 0;
    return static_cast<int>(static_cast<float>(audioSeconds * 100.0) / durationSeconds);
}

bool stillVideoOutputIsRefused(const TSString& output, const TSString& audioSource, const TSString& documentPath)
{
    return output == audioSource || output == documentPath || pathsNameSameFile(output, audioSource) ||
           (!documentPath.empty() && pathsNameSameFile(output, documentPath));
}

int writeStillWithAudio(TSMediaSaver& saver, TSMediaLoader& loader, const TSString& path, const IntImage& picture,
                        float quality, int codec, DialogWindow& progress)
{
    const bool opened =
        saver.open(path, picture.width, picture.height, VideoLoaderSaverTime(1, 1), 1, loader.audioSampleRate(),
                   quality, codec);
    if (!opened || !saver.writeVideoFrame(picture))
        return kStillVideoFailed;

    const double duration = loader.duration().seconds();
    // No percentage is -1, so the first chunk always sets the text, even at 0%.
    int shown = -1;
    std::vector<int> samples;
    for (;;) {
        samples.clear();
        VideoLoaderSaverTime time(0, 30000);
        const int result = loader.readAudio(samples, time);
        if (result == kMediaOtherStreamWaiting)
            continue;
        // Any other result ends the copy, and the file is still finished below with what has been
        // written.
        if (result != kMediaDelivered)
            break;
        if (samples.empty())
            continue;
        bool pictureWritten = false;
        bool pictureTried = false;
        while (!saver.isAudioBehindVideo()) {
            pictureTried = true;
            pictureWritten = saver.writeVideoFrame(picture);
            if (!pictureWritten)
                break;
        }
        // Taken before the chunk is written, so the percentage tells where the chunk starts: 30 of
        // 120 seconds shows 25.
        const double audioSeconds = saver.audioTime().seconds();
        if (!saver.writeAudio(samples) && (!pictureTried || !pictureWritten))
            return kStillVideoFailed;
        const int percent = audioCopyPercent(audioSeconds, duration);
        // The text and the event processing run once per change of percentage, not per chunk,
        // which keeps the copy from being slowed by repaints.
        if (percent != shown) {
            shown = percent;
            progress.setText(QString("Processing: %1% Completed...").arg(percent));
            progress.adjustSize();
            QCoreApplication::processEvents();
        }
        if (!progress.isVisible())
            break;
    }
    // The picture covers the audio written so far; bounded by the audio's duration
    // and by the first refused frame.
    while (!saver.isAudioBehindVideo() && saver.videoTime().seconds() < duration)
        if (!saver.writeVideoFrame(picture))
            break;
    // Noted before finish, since a cancelled copy is finished in the same way and differs only in
    // the result returned.
    const bool wasCancelled = !progress.isVisible();
    if (!saver.finish())
        return kStillVideoFailed;
    return wasCancelled ? kStillVideoCancelled : kStillVideoFinished;
}
