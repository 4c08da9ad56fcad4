/*
 * Tests how a byte picture is loaded, filled and converted from float samples. Loading goes
 * through the global pointer globalImageLoaderSaver, so a test that needs a loader installs a stub
 * there for its own scope, and the test that expects none needs the pointer to be null again by
 * then. The stub keeps the arguments of its last call, which shows what the ByteImage constructor
 * passes on as well as what it makes of the answer.
 */
#include "media/imageloadersaver.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growstring.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// A loader that records its call and fills the target with a 3 x 2 picture of 77.
class RecordingLoader : public ImageLoaderSaver
{
public:
    // When false, loadByteImage fails, but only after it has counted and recorded the call.
    bool answer = true;
    std::string path;
    bool flag = false;
    int calls = 0;

    bool loadFloatImage(const GrowString&, FloatImage&, bool) override { return false; }
    bool loadByteImage(const GrowString& p, ByteImage& image, bool f) override
    {
        ++calls;
        path = p.c_str();
        flag = f;
        if (!answer)
            return false;
        // A size unlike the 10 x 10 placeholder tells the tests which of the two pictures they
        // got.
        image.resize(3, 2);
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = 77;
        return true;
    }
    bool saveFloatImage(const GrowString&, const FloatImage&, float) override { return false; }
    bool saveByteImage(const GrowString&, const ByteImage&, float) override { return false; }
};

// Installs a loader for one test and always removes it again.
class WithLoader
{
public:
    // The loader is not owned and must outlive this object. The destructor writes null, not the
    // earlier pointer, so these scopes must not be nested.
    explicit WithLoader(ImageLoaderSaver* loader) { globalImageLoaderSaver = loader; }
    ~WithLoader() { globalImageLoaderSaver = nullptr; }
};

TEST(ByteImageTest, WithoutALoaderThePictureIsRedAndNotLoaded)
{
    ASSERT_EQ(globalImageLoaderSaver, nullptr);
    // Starts as true, so that the false below must have been written by the constructor.
    bool success = true;
    const ByteImage image("/no/such/picture.png", &success, 4, false);
    EXPECT_FALSE(success);
    ASSERT_EQ(image.width, 10);
    ASSERT_EQ(image.height, 10);
    EXPECT_EQ(image.channels, 4);
    EXPECT_EQ(image.colorChannels, 3);
    // Samples are interleaved: with four channels, pixel 1 begins at buffer[4].
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(image.buffer[i * 4 + 0], 255);
        EXPECT_EQ(image.buffer[i * 4 + 1], 0);
        EXPECT_EQ(image.buffer[i * 4 + 2], 0);
        EXPECT_EQ(image.buffer[i * 4 + 3], 255);
    }
    const ByteImage noFlag(nullptr); // no success pointer, no path: still the placeholder
    EXPECT_EQ(noFlag.width, 10);
    EXPECT_EQ(noFlag.channels, 3);
}

TEST(ByteImageTest, LoadsThroughTheGlobalLoader)
{
    RecordingLoader loader;
    WithLoader installed(&loader);

    bool success = false;
    const ByteImage image("pictures/a.tli", &success, 3, true);
    EXPECT_TRUE(success);
    EXPECT_EQ(loader.path, "pictures/a.tli");
    EXPECT_TRUE(loader.flag);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.buffer[5], 77);

    loader.answer = false;
    const ByteImage failed(nullptr, &success, 1, false);
    EXPECT_FALSE(success);
    EXPECT_EQ(loader.path, ""); // a null path arrives as the empty text
    EXPECT_EQ(failed.width, 10);
    EXPECT_EQ(failed.channels, 1);
    EXPECT_EQ(loader.calls, 2);
}

TEST(ByteImageTest, FillWritesRedAndOpaqueAlpha)
{
    struct Case {
        float value;
        uint8_t red;
    };
    // The fraction is cut off (12.9 gives 12), 300 and -4 stop at the ends of the byte range, and
    // NaN gives 0.
    for (const Case c : {Case{12.9f, 12}, Case{300.0f, 255}, Case{-4.0f, 0},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        ByteImage image(3, 2, 4);
        image.fill(c.value);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(image.buffer[i * 4], c.red) << c.value;
            EXPECT_EQ(image.buffer[i * 4 + 2], 0);
            EXPECT_EQ(image.buffer[i * 4 + 3], 255);
        }
    }
    ByteImage grey(2, 2, 1);
    grey.buffer[0] = 9;
    grey.fill(255.0f); // fewer than three channels: unchanged
    EXPECT_EQ(grey.buffer[0], 9);
}

TEST(ByteImageTest, FromFloatTruncatesAndSaturates)
{
    const float in[] = {0.0f, 12.99f, 254.9f, 255.0f, 256.0f, 1000.0f, -0.5f, -3.0f,
                        std::numeric_limits<float>::quiet_NaN()};
    const uint8_t out[] = {0, 12, 254, 255, 255, 255, 0, 0, 0};
    const int n = static_cast<int>(sizeof(in) / sizeof(in[0]));
    FloatImage image(n, 1, 1);
    for (int i = 0; i < n; ++i)
        image.buffer[i] = in[i];
    // Set to show that the conversion carries the margin along with the samples.
    image.marginRight = 3;
    ByteImage bytes;
    EXPECT_TRUE(bytes.assignFromFloat(image));
    ASSERT_EQ(bytes.channels, 1);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(bytes.buffer[i], out[i]) << in[i];
    EXPECT_EQ(bytes.marginRight, 3);

    const ByteImage copy(bytes);
    EXPECT_EQ(copy.buffer[2], 254);
    // The copy must have its own buffer, not share the samples.
    EXPECT_NE(copy.buffer, bytes.buffer);
}

} // namespace
