#pragma once

// Video from photos: each photo, run through a filter list, fitted onto a black frame
// and held for a number of seconds at 30 frames per second. The writing runs on the
// GUI thread and processes events between frames, so that its progress dialog repaints
// and takes its "Cancel".

#include "utilities/growarray.h"
#include "utilities/tsstring.h"

#include <cstdint>
#include <vector>

class DialogWindow;
class ImageMod;
class ImageModColorProfile;
class IntImage;
class TSMediaSaver;

// Where a photo lies on the frame: its fitted size and top-left corner.
struct SlideshowPlacement
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Keeps the aspect ratio: a photo smaller both ways is first scaled to the frame's
// width, then a width or height beyond the frame is brought inside it; centred. An
// empty photo gives an empty placement.
SlideshowPlacement slideshowFit(int imageWidth, int imageHeight, int frameWidth, int frameHeight);

// The photos' order: 0 .. count - 1, or a uniform shuffle of it by a Mersenne Twister
// with the seed.
std::vector<int> slideshowOrder(int count, bool randomOrder, std::uint32_t seed);
// The low 32 bits of the system clock in 100-nanosecond ticks.
std::uint32_t slideshowSeed();

// The list's colour-profile filter (searched inside compounds too), or null.
const ImageModColorProfile* imageProfileFilter(const GrowArray<ImageMod*>& filters);
// Runs the transform of the profile's image profile over a rendered output, unless it
// holds none or is a display profile.
void applyImageProfile(IntImage& image, const ImageModColorProfile* profile);

struct SlideshowSettings
{
    int width = 1920; // lowered to even
    int height = 1080;
    float secondsPerImage = 5.0f;
    float quality = 0.0f; // 0..1
    int codec = 1;
};

constexpr int kSlideshowFinished = 0;
constexpr int kSlideshowCancelled = 1; // finished with the frames written so far
constexpr int kSlideshowFailed = 2;    // the saver refused; the file was not finished

// Opens the saver, writes every photo's frames and finishes the file. The progress
// dialog's text follows the frames ("Writing frame 3 of 300"); hiding it cancels. A
// photo that cannot be read, or is empty, gives black frames. A saver that does not
// open or refuses a frame ends the writing unfinished: nothing replaces the target.
int writeSlideshow(TSMediaSaver& saver, const TSString& path, const std::vector<TSString>& photos,
                   const std::vector<int>& order, const GrowArray<ImageMod*>& filters,
                   const SlideshowSettings& settings, DialogWindow& progress);
