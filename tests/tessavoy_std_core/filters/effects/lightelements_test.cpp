#include "filters/effects/lightelements.h"

#include "media/multiimageloadersaver.h"

#include "effectstestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

using namespace effectstest;

namespace {

// A square element image of one brightness in red.
ByteImage flatElement(int size, int red)
{
    ByteImage element = filled<ByteImage>(size, size, 3, 0.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            setSample(element, x, y, 0, static_cast<float>(red));
    return element;
}

LightElement greyLight(float x, float y)
{
    LightElement light;
    light.x = x;
    light.y = y;
    light.opacity = 1.0f;
    light.saturation = 0.0f;
    return light;
}

template <typename Image>
void draw(Image& target, ByteImage element, const LightElement& light, const FilterRenderContext* ctx = nullptr)
{
    std::mutex lock;
    drawLightElement(target, element, light, ctx, lock);
}

// Full weight, recording every pixel it is asked about.
class RecordingMask : public ImageModSelector
{
public:
    RecordingMask() : ImageModSelector(GrowString("Recording Mask"), GrowString("")) {}
    ImageMod* clone() const override { return new RecordingMask; }
    float maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion*) const override
    {
        return record(image.width, image.height, x, y);
    }
    float maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion*) const override
    {
        return record(image.width, image.height, x, y);
    }
    float record(int width, int height, int x, int y) const
    {
        ++asked;
        if (x < 0 || y < 0 || x >= width || y >= height)
            ++outside;
        return 0.5f;
    }
    mutable int asked = 0;
    mutable int outside = 0;
};

template <typename Image>
class LightElementDrawing : public testing::Test
{
};
TYPED_TEST_SUITE(LightElementDrawing, ImageTypes);

} // namespace

TEST(LightHash, ReferenceValuesAndWrappingSeeds)
{
    EXPECT_EQ(noiseHash(0), 1376312589);
    EXPECT_EQ(noiseHash(1), 1757122681);
    EXPECT_EQ(noiseHash(-1), 777496993);
    EXPECT_NEAR(noiseHashUnit(0), 0.6409f, 0.0001f);
    for (int n : {INT_MIN, -46639, 7, 435267, INT_MAX}) {
        EXPECT_GE(noiseHash(n), 0) << n;
        EXPECT_GE(noiseHashUnit(n), 0.0f) << n;
        EXPECT_LE(noiseHashUnit(n), 1.0f) << n;
    }
    EXPECT_EQ(seedSum(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(seedSum(-5, 3), -2);
    EXPECT_EQ(seedOf(2147483647.0 * 23513.0 - 410.0), static_cast<int>(static_cast<unsigned>(2147483647LL * 23513 - 410)));
    EXPECT_EQ(seedOf(1.41 * 2 + 1527), 1529);

    struct Case
    {
        float value;
        int whole;
        float fraction;
    };
    for (const Case c : {Case{2.75f, 2, 0.75f}, Case{-2444.999f, -2444, -0.999f}, Case{NAN, 0, 0.0f},
                         Case{1e30f, INT_MAX, 0.0f}, Case{-INFINITY, -INT_MAX, 0.0f}}) {
        const LightVariation v(c.value);
        EXPECT_EQ(v.whole, c.whole) << c.value;
        EXPECT_NEAR(v.fraction, c.fraction, 1e-3f) << c.value;
    }
}

TEST(LightColorPull, TurnsAlongTheShorterArc)
{
    const LightColorPull black(ColorRGBA(0, 0, 0, 255));
    EXPECT_FALSE(black.on);
    float hue = 10.0f;
    float saturation = 0.3f;
    black.apply(hue, saturation);
    EXPECT_EQ(hue, 10.0f);
    EXPECT_EQ(saturation, 0.3f);

    // Bright pure blue (hue 240, value 1) takes the element's hue and saturation all the
    // way, across 0 from 10 degrees.
    const LightColorPull blue(ColorRGBA(0, 0, 255, 255));
    EXPECT_TRUE(blue.on);
    blue.apply(hue, saturation);
    EXPECT_FLOAT_EQ(hue, 240.0f);
    EXPECT_FLOAT_EQ(saturation, 1.0f);

    // A half-bright red pulls 300 halfway toward 360, the nearer way round.
    const LightColorPull darkRed(ColorRGBA(127.5f, 0, 0, 255));
    hue = 300.0f;
    saturation = 0.0f;
    darkRed.apply(hue, saturation);
    EXPECT_NEAR(hue, 330.0f, 1e-3f);
    EXPECT_NEAR(saturation, 0.5f, 1e-6f);
    hue = 100.0f; // within 180 of 0: straight toward it
    darkRed.apply(hue, saturation);
    EXPECT_NEAR(hue, 50.0f, 1e-3f);
}

// The shading of one element pixel: the brightness recoloured by hue and saturation,
// times the strength, cut by the clipping circle.
TEST(LightElementShading, ColourStrengthAndClip)
{
    ByteImage target = filled<ByteImage>(9, 9, 3, 0.0f);
    LightElement light = greyLight(4, 4);
    light.hue = 120.0f; // green
    light.saturation = 1.0f;
    light.opacity = 0.5f;
    draw(target, flatElement(9, 200), light);
    // V = 200 / 255: green at trunc(V x 255) = 200, times 0.5.
    EXPECT_EQ(sampleAt(target, 4, 4, 0), 0.0f);
    EXPECT_EQ(sampleAt(target, 4, 4, 1), 100.0f);
    EXPECT_EQ(sampleAt(target, 4, 4, 2), 0.0f);

    // The hue turns with the squared distance from the centre: at a corner of the 9 x 9
    // element by 32 / 81 x 120 degrees, from 300 to 347.4 (red with some blue).
    ByteImage turning = filled<ByteImage>(9, 9, 3, 0.0f);
    light.hue = 300.0f;
    light.hueRate = 120.0f;
    light.opacity = 1.0f;
    draw(turning, flatElement(9, 200), light);
    EXPECT_EQ(sampleAt(turning, 0, 0, 0), 200.0f);
    EXPECT_EQ(sampleAt(turning, 0, 0, 1), 0.0f);
    EXPECT_NEAR(sampleAt(turning, 0, 0, 2), 42.0f, 1.0f);
    EXPECT_EQ(sampleAt(turning, 4, 4, 2), 200.0f); // magenta at the centre
    EXPECT_EQ(sampleAt(turning, 4, 4, 0), 200.0f);

    // Saturation 0 is grey whatever the hue.
    ByteImage grey = filled<ByteImage>(9, 9, 3, 0.0f);
    light.saturation = 0.0f;
    light.opacity = 1.0f;
    draw(grey, flatElement(9, 200), light);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sampleAt(grey, 2, 6, k), 200.0f);

    // The clipping circle: full inside 2, nothing beyond 4, linear in squared distance.
    ByteImage clipped = filled<ByteImage>(9, 9, 3, 0.0f);
    light.ringClip = true;
    light.ringX = 4.0f;
    light.ringY = 4.0f;
    light.innerRadius = 2.0f;
    light.outerRadius = 4.0f;
    draw(clipped, flatElement(9, 200), light);
    EXPECT_EQ(sampleAt(clipped, 4, 4), 200.0f);
    EXPECT_EQ(sampleAt(clipped, 6, 4), 200.0f);
    EXPECT_EQ(sampleAt(clipped, 7, 4), 116.0f); // d2 = 9: 200 x (1 - 5/12)
    EXPECT_EQ(sampleAt(clipped, 8, 4), 0.0f);   // d2 = 16, the outer edge
    EXPECT_EQ(sampleAt(clipped, 8, 8), 0.0f);   // d2 = 32, beyond it
}

TYPED_TEST(LightElementDrawing, HalfOutsideAddsItsInsideHalfAndAsksInsideOnly)
{
    TypeParam target = filled<TypeParam>(20, 10, 3, 10.0f);
    RecordingMask mask;
    const FilterRenderContext ctx = contextWith(nullptr, &mask);
    draw(target, flatElement(10, 100), greyLight(0, 5), &ctx);
    // Columns -5 .. 4 and rows 0 .. 9 receive the element; half of it lands.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(sampleAt(target, x, y), x < 5 ? 60.0f : 10.0f) << x << "," << y;
    EXPECT_EQ(mask.outside, 0);
    EXPECT_GE(mask.asked, 50);

    // Wholly outside, or at no place at all: nothing changes, nothing is asked.
    const TypeParam before = target;
    RecordingMask untouched;
    const FilterRenderContext far = contextWith(nullptr, &untouched);
    for (const float x : {-6.0f, 26.0f, 1e30f, -1e30f, NAN})
        draw(target, flatElement(10, 100), greyLight(x, 5), &far);
    EXPECT_TRUE(identical(target, before));
    EXPECT_EQ(untouched.asked, 0);
}

TYPED_TEST(LightElementDrawing, SumsSaturateOrClampAndAlphaStays)
{
    TypeParam target = filled<TypeParam>(6, 6, 4, 250.0f);
    runLightPass(target, 1, [&](int, std::mutex& lock) {
        ByteImage element = flatElement(4, 20);
        drawLightElement(target, element, greyLight(3, 3), nullptr, lock);
    });
    EXPECT_EQ(sampleAt(target, 3, 3, 0), 255.0f); // 250 + 20
    EXPECT_EQ(sampleAt(target, 0, 0, 0), 250.0f);
    EXPECT_EQ(sampleAt(target, 3, 3, 3), 250.0f); // alpha kept
}

// Float sums go beyond 255 during the pass; the pass then clamps the whole picture,
// samples that were out of range before included.
TEST(LightPass, FloatPictureComesOutClamped)
{
    FloatImage during = filled<FloatImage>(6, 6, 3, 250.0f);
    draw(during, flatElement(4, 20), greyLight(3, 3));
    EXPECT_EQ(sampleAt(during, 3, 3), 270.0f);

    FloatImage target = filled<FloatImage>(6, 6, 3, 250.0f);
    setSample(target, 0, 0, 0, 300.0f);
    setSample(target, 5, 5, 1, -4.0f);
    runLightPass(target, 0, [](int, std::mutex&) {});
    EXPECT_EQ(sampleAt(target, 0, 0, 0), 255.0f);
    EXPECT_EQ(sampleAt(target, 5, 5, 1), 0.0f);
    EXPECT_EQ(sampleAt(target, 2, 2, 2), 250.0f);
}

TEST(LightElementImages, SizeZeroDrawsNothing)
{
    const ByteImage texture = filled<ByteImage>(10, 10, 3, 200.0f);
    EXPECT_EQ(pictureElementImage(texture, 0), nullptr);
    EXPECT_EQ(discElementImage(0, 0, 0, 1.0f, 0.0f), nullptr);
    EXPECT_EQ(pictureElementImage(ByteImage(), 20), nullptr); // no picture: no element
    EXPECT_FALSE(lightElementLands(100, 100, 50, 50, 0));
    EXPECT_TRUE(lightElementLands(100, 100, 50, 50, 1));
}

// The disc is squashed along the flare line (cos a, -sin a), y pointing down.
TEST(LightElementImages, DiscSquashedAlongTheAngle)
{
    const auto red = [](const ByteImage& image, int dx, int dy) { return sampleAt(image, 20 + dx, 20 + dy); };
    const std::unique_ptr<ByteImage> round(discElementImage(41, 10, 16, 1.0f, 0.0f));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(red(*round, 0, 0), 190.0f);
    EXPECT_EQ(red(*round, 10, 0), 190.0f);
    EXPECT_EQ(red(*round, 0, 10), 190.0f);
    EXPECT_EQ(sampleAt(*round, 20, 20, 1), 0.0f);

    // Angle 0: the flare runs along x, so a squash of 0.5 halves the width only.
    const std::unique_ptr<ByteImage> flat(discElementImage(41, 10, 16, 0.5f, 0.0f));
    EXPECT_EQ(red(*flat, 5, 0), 190.0f);
    EXPECT_EQ(red(*flat, 8, 0), 0.0f);
    EXPECT_EQ(red(*flat, 0, 10), 190.0f);
    // Angle 90: along -y.
    const std::unique_ptr<ByteImage> upright(discElementImage(41, 10, 16, 0.5f, 90.0f));
    EXPECT_EQ(red(*upright, 0, 8), 0.0f);
    EXPECT_EQ(red(*upright, 10, 0), 190.0f);
    // Angle 45: up and to the right is squashed, down and to the right is not.
    const std::unique_ptr<ByteImage> turned(discElementImage(41, 10, 16, 0.5f, 45.0f));
    EXPECT_EQ(red(*turned, 6, -6), 0.0f);
    EXPECT_EQ(red(*turned, 6, 6), 190.0f);
}

// The generated aperture, as both filters decode it.
TEST(AperturePicture, LayoutTheLightsRelyOn)
{
    const ByteImage& picture = lensFlareTexture();
    ASSERT_EQ(picture.width, 1000);
    ASSERT_EQ(picture.height, 1000);
    ASSERT_EQ(picture.channels, 3);
    const auto level = [&](int x, int y) { return sampleAt(picture, x, y); };

    double sumX = 0, sumY = 0, count = 0;
    int greenOrBlue = 0;
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x) {
            greenOrBlue += sampleAt(picture, x, y, 1) != 0 || sampleAt(picture, x, y, 2) != 0;
            if (level(x, y) >= 100) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    EXPECT_EQ(greenOrBlue, 0);
    EXPECT_NEAR(sumX / count, 494, 3);
    EXPECT_NEAR(sumY / count, 488, 3);

    // From the centre down to the middle of a side and up to a corner: the first
    // distance at which the level falls below 100.
    const auto reach = [&](int dy) {
        int d = 0;
        while (level(494, 488 + dy * d) >= 100)
            ++d;
        return d;
    };
    EXPECT_NEAR(reach(1), 375, 10);
    EXPECT_NEAR(reach(-1), 409, 10);
    EXPECT_NEAR(level(494, 488), 184, 4);
    float rim = 0;
    for (int d = 330; d < 375; ++d)
        rim = std::max(rim, level(494, 488 + d));
    EXPECT_NEAR(rim, 202, 4);
    EXPECT_NEAR(level(494, 488 + 375 + 50), 20, 4);
    EXPECT_NEAR(level(494, 488 + 375 + 100), 3, 2);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(level(i, 0), 0);
        EXPECT_EQ(level(i, 999), 0);
        EXPECT_EQ(level(0, i), 0);
        EXPECT_EQ(level(999, i), 0);
    }

    // The bokeh's own copy holds the same picture; an element of it is the whole frame.
    EXPECT_NE(&bokehTexture(), &picture);
    EXPECT_TRUE(identical(bokehTexture(), picture));
    const std::unique_ptr<ByteImage> element(pictureElementImage(picture, 100));
    ASSERT_NE(element, nullptr);
    int across = 0; // the widest row of the shape
    for (int y = 0; y < 100; ++y) {
        int row = 0;
        for (int x = 0; x < 100; ++x)
            row += sampleAt(*element, x, y) >= 100;
        across = std::max(across, row);
    }
    EXPECT_NEAR(across, 82, 3);
}

// A picture that cannot be decoded leaves the cache empty, and it is not tried again
// even once the file would decode.
TEST(AperturePicture, FailedDecodeIsNotRetried)
{
    testsupport::TempFolder folder;
    const std::string path = folder.file("aperture.png");
    std::mutex lock;
    LightTextureCache cache(lock, path.c_str());
    EXPECT_EQ(cache.picture().buffer, nullptr);

    MultiImageLoaderSaver saver;
    ASSERT_TRUE(saver.saveByteImage(GrowString(path.c_str()), filled<ByteImage>(8, 8, 3, 90.0f), 100));
    EXPECT_EQ(cache.picture().buffer, nullptr);
    EXPECT_EQ(pictureElementImage(cache.picture(), 20), nullptr);

    LightTextureCache fresh(lock, path.c_str());
    EXPECT_EQ(fresh.picture().width, 8);
}
