#pragma once

// A stand-in for the program's still loader that serves pictures by path and counts
// each load, installed for one test.

#include "media/imageloadersaver.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growstring.h"

#include <map>
#include <string>
#include <vector>

namespace lookstest {

class PictureLoader : public ImageLoaderSaver
{
public:
    std::map<std::string, const ByteImage*> pictures; // not owned
    std::vector<std::string> loads;                   // every path asked for, in order

    bool loadFloatImage(const GrowString&, FloatImage&, bool) override { return false; }
    bool loadByteImage(const GrowString& path, ByteImage& image, bool) override
    {
        loads.push_back(path.c_str());
        const auto found = pictures.find(path.c_str());
        if (found == pictures.end())
            return false;
        const ByteImage& picture = *found->second;
        // Like the real loader: the picture's size, the target's channels (alpha 255 added).
        image.resize(picture.width, picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                for (int k = 0; k < image.channels; ++k)
                    image.row(y)[x * image.channels + k] =
                        k < picture.channels ? picture.row(y)[x * picture.channels + k] : 255;
        return true;
    }
    bool saveFloatImage(const GrowString&, const FloatImage&, float) override { return false; }
    bool saveByteImage(const GrowString&, const ByteImage&, float) override { return false; }

    int loadsOf(const std::string& path) const
    {
        int n = 0;
        for (const std::string& p : loads)
            n += p == path;
        return n;
    }
};

// Installs a loader for the scope and puts the previous one back.
class ScopedLoader
{
public:
    explicit ScopedLoader(ImageLoaderSaver* loader)
        : previous(globalImageLoaderSaver)
    {
        globalImageLoaderSaver = loader;
    }
    ~ScopedLoader() { globalImageLoaderSaver = previous; }
    ScopedLoader(const ScopedLoader&) = delete;
    ScopedLoader& operator=(const ScopedLoader&) = delete;

private:
    ImageLoaderSaver* previous;
};

} // namespace lookstest
