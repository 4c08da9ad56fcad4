#pragma once

// Video from a still and an audio file: the picture held for the whole audio track of
// another file, one frame per second, the picture track always ahead of the audio.
// Runs on the GUI thread with a progress dialog whose hiding cancels; a cancelled
// copy still finishes the file with the audio copied so far.

#include "utilities/tsstring.h"

class DialogWindow;
class IntImage;
class TSMediaLoader;
class TSMediaSaver;

// The longest side of the output, in pixels.
constexpr int kStillVideoSizeLimit = 3840;

// Brings a size inside the limit keeping its aspect ratio (width first, then height).
void limitVideoSize(int& width, int& height);

// The percentage shown before an audio chunk is written: trunc(A × 100 / D); 0 when
// the duration is not positive.
int audioCopyPercent(double audioSeconds, double durationSeconds);

// Whether the output would replace the audio source or the document's own file.
bool stillVideoOutputIsRefused(const TSString& output, const TSString& audioSource, const TSString& documentPath);

constexpr int kStillVideoFinished = 0;
constexpr int kStillVideoCancelled = 1; // finished with the audio copied so far
constexpr int kStillVideoFailed = 2;    // not finished

// The loader is open on the audio source. Writes the picture (already W × H, even)
// and copies the audio.
int writeStillWithAudio(TSMediaSaver& saver, TSMediaLoader& loader, const TSString& path, const IntImage& picture,
                        float quality, int codec, DialogWindow& progress);
