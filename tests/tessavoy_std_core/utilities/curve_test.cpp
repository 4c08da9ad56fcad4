/*
 * Checks how a Curve is read from text, built, edited, copied, compared and looked up. A curve
 * holds a list of points and a table of 2048 entries made from them by repeated subdivision;
 * lookups read the table, not the points. The editing methods rebuild the table themselves, while
 * a test that writes to the points or the cyclic flag directly must call smooth() before the table
 * follows. referenceTable computes the same table in the simplest way, as a yardstick for curves
 * with many points.
 */
#include "utilities/curve.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<CurvePoint> pointsOf(const Curve& c)
{
    return std::vector<CurvePoint>(c.points.begin(), c.points.end());
}

std::string describe(const std::vector<CurvePoint>& points)
{
    std::ostringstream s;
    for (const CurvePoint& p : points)
        s << '(' << p.x << ", " << p.y << ") ";
    return s.str();
}

void expectPoints(const Curve& c, const std::vector<CurvePoint>& expected)
{
    const std::vector<CurvePoint> actual = pointsOf(c);
    // Stops this helper before the loop could index past the shorter list. It returns only from
    // the helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << describe(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i << ": " << describe(actual);
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i << ": " << describe(actual);
    }
}

Curve curveFrom(const char* text, bool cyclic = false)
{
    // With round brackets this line would declare a function c with a parameter named text; the
    // braces make it an object.
    Curve c{GrowString(text)};
    if (cyclic) {
        // The text holds points only, so the curve is first built as an open one. Setting the flag
        // does not change the table, hence the call to smooth().
        c.cyclic = true;
        c.smooth();
    }
    return c;
}

// Switches LC_NUMERIC to a comma-decimal locale for one test, if one is installed.
class CommaLocale
{
public:
    CommaLocale()
    {
        // The returned text may be overwritten by the next setlocale call, so it is copied before
        // the switch.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        saved = previous ? previous : "C";
        // The second locale is tried only when the first is not installed. A failed call leaves
        // the current locale in place.
        active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    bool active = false;

private:
    std::string saved;
};

// The whole subdivided list at once, the plain way; the curve subdivides in windows.
std::vector<float> referenceTable(std::vector<CurvePoint> w)
{
    // Each pass turns n points into 2n - 1, so three points become 5, then 9, and 4097 after 11
    // passes. Two points are left alone, which keeps a straight line exact.
    for (int pass = 0; pass < 11 && w.size() >= 3; ++pass) {
        std::vector<CurvePoint> out(2 * w.size() - 1);
        for (size_t i = 0; i + 1 < w.size(); ++i) {
            // Old points go to the even slots and the midpoints between neighbours to the odd
            // ones.
            out[2 * i] = w[i];
            out[2 * i + 1] = {(w[i].x + w[i + 1].x) * 0.5f, (w[i].y + w[i + 1].y) * 0.5f};
        }
        // Inner points move to (previous + 6 * own + next) / 8, written here by way of the new
        // midpoints. Heights 0, 0.8, 1 move the middle one to (0 + 4.8 + 1) / 8 = 0.725. The first
        // and last points stay where they are. Results are compared exactly later, so the order of
        // the float operations matters.
        for (size_t i = 1; i + 1 < w.size(); ++i) {
            out[2 * i].x = (out[2 * i + 1].x + out[2 * i - 1].x) * 0.25f + w[i].x * 0.5f;
            out[2 * i].y = (out[2 * i + 1].y + out[2 * i - 1].y) * 0.25f + w[i].y * 0.5f;
        }
        // The first loop stops one short of the end, so the last point has to be copied by hand.
        out.back() = w.back();
        w.swap(out);
    }
    std::vector<float> table;
    size_t s = 0;
    for (int j = 0; j < 2048; ++j) {
        const float x = static_cast<float>(j) * (1.0f / 2047.0f);
        if (!(w.front().x < x)) {
            table.push_back(w.front().y);
        } else if (x >= w.back().x) {
            table.push_back(w.back().y);
        } else {
            // s is never reset, because x only grows with j. The scan cannot run off the list: x
            // is below the last point's x in this branch.
            while (x > w[s + 1].x)
                ++s;
            // Two points with the same x would divide by zero, so the left one's height is taken.
            const float t = w[s].x == w[s + 1].x ? 0.0f : (x - w[s].x) / (w[s + 1].x - w[s].x);
            table.push_back((1.0f - t) * w[s].y + t * w[s + 1].y);
        }
    }
    return table;
}

} // namespace

TEST(CurveTable, WorkedCurvesGiveTheirTablesToFourPlaces)
{
    struct Case
    {
        const char* text;
        bool cyclic;
        float entries[6]; // at 0, 512, 1023, 1024, 1535, 2047
    };
    // An inner point pulls the curve without lying on it. With even spacing the curve settles at
    // (previous + 4 * own + next) / 6 there: for 0, 0.8, 1 that is 4.2 / 6 = 0.7 at x = 0.5. A
    // cyclic curve treats its ends the same way: 0.5 between two neighbours of 1 gives 4 / 6 =
    // 0.6667.
    const Case cases[] = {
        {"0 0 1 1", false, {0, 0.2501f, 0.4998f, 0.5002f, 0.7499f, 1}},
        {"0 0 .5 .8 1 1", false, {0, 0.3877f, 0.6998f, 0.7002f, 0.8874f, 1}},
        {"0 0 .25 .25 .5 .5 .75 .75 1 1", false, {0, 0.2501f, 0.4998f, 0.5002f, 0.7499f, 1}},
        {"0 .5 .5 1 1 .5", true, {0.6667f, 0.7501f, 0.8333f, 0.8333f, 0.7501f, 0.6667f}},
        {"0 .2 0.33333334 .9 0.6666667 .1 1 .6", true, {0.4333f, 0.6842f, 0.4962f, 0.4955f, 0.2529f, 0.4333f}},
        {"0 .3 1 .7", true, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    // Entry j stands for x = j / 2047, so no entry falls on 0.5: 1023 and 1024 lie on either side,
    // at 0.4998 and 0.5002.
    const int at[6] = {0, 512, 1023, 1024, 1535, 2047};
    for (const Case& c : cases) {
        const Curve curve = curveFrom(c.text, c.cyclic);
        ASSERT_EQ(curve.table.count, 2048) << c.text;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(curve.table[at[k]], c.entries[k], 0.00005f) << c.text << " entry " << at[k];
    }
}

TEST(CurveTable, TwoPointsGiveTheExactStraightLine)
{
    const Curve identity;
    for (int j = 0; j < 2048; ++j)
        ASSERT_EQ(identity.table[j], static_cast<float>(j) * (1.0f / 2047.0f)) << j;
    EXPECT_EQ(identity.table[2047], 1.0f);
}

TEST(CurveTable, CyclicCurveWritesTheMeanOfItsEndsIntoThePoints)
{
    const Curve c = curveFrom("0 .2 0.33333334 .9 0.6666667 .1 1 .6", true);
    // The ends 0.2 and 0.6 both become 0.4. Smoothing a cyclic curve thus changes its points as
    // well as its table.
    EXPECT_FLOAT_EQ(c.points[0].y, 0.4f);
    EXPECT_FLOAT_EQ(c.points[3].y, 0.4f);
    EXPECT_EQ(c.table[0], c.table[2047]); // the right end runs on into the left one
}

// Curves longer than one subdivision window must give exactly the values of
// subdividing all points at once, across every window border.
TEST(CurveTable, ManyPointsMatchTheWholeListSubdivision)
{
    for (int n : {3, 65, 66, 67, 130, 300}) {
        for (bool cyclic : {false, true}) {
            // The constructor takes the number of inner points, so n - 2 gives n points in all.
            Curve c(n - 2);
            // Scatters the heights in a repeatable way: point 1 gets 0.919 and point 2 gets 0.838.
            for (int i = 1; i < n - 1; ++i)
                c.points[i].y = static_cast<float>((i * 7919) % 1000) * 0.001f;
            // The last height is 1, so the ends differ and the cyclic case has a mean to form,
            // 0.625.
            c.points[0].y = 0.25f;
            c.cyclic = cyclic;
            c.smooth();

            // Read after smooth(), because the reference must start from the end heights that the
            // cyclic case has just rewritten.
            std::vector<CurvePoint> w = pointsOf(c);
            // A cyclic curve is extended by two points on each side, one turn away. With three
            // points at 0, 0.5, 1 the list becomes -1, -0.5, 0, 0.5, 1, 1.5, 2. The end point
            // itself is left out of the copies, since it coincides with the other end. p keeps the
            // original list, as the insertion shifts the indices of w.
            if (cyclic && n > 2) {
                const float first = w.front().x, last = w.back().x;
                const std::vector<CurvePoint> p = w;
                w.insert(w.begin(), {{first - (last - p[n - 3].x), p[n - 3].y}, {first - (last - p[n - 2].x), p[n - 2].y}});
                w.push_back({(p[1].x - first) + last, p[1].y});
                w.push_back({(p[2].x - first) + last, p[2].y});
            }
            const std::vector<float> expected = referenceTable(w);
            ASSERT_EQ(c.table.count, 2048);
            for (int j = 0; j < 2048; ++j)
                ASSERT_EQ(c.table[j], expected[j]) << n << " points, cyclic " << cyclic << ", entry " << j;
        }
    }
}

TEST(CurveTable, PointsOutOfOrderStillFillEveryEntry)
{
    // The x values run back from 0.8 to 0.2. No particular shape is expected, only a full table of
    // finite numbers.
    const Curve c = curveFrom("0 0 .8 1 .2 0 .5 .5 1 1");
    ASSERT_EQ(c.table.count, 2048);
    for (int j = 0; j < 2048; ++j)
        ASSERT_TRUE(std::isfinite(c.table[j])) << j;
}

// A curve rebuilt from points built before must get the very table a first build gives,
// whether it is built again at once or long after; a zero's sign is part of the points.
TEST(CurveTable, RebuildsOfTheSamePointsGiveTheSameBits)
{
    const Curve negativeZero = curveFrom("0 -0 .5 .3 1 1");
    const Curve positiveZero = curveFrom("0 0 .5 .3 1 1");
    // Compared by sign bit, since -0 and 0 are equal to the == operator.
    EXPECT_TRUE(std::signbit(negativeZero.table[0]));
    EXPECT_FALSE(std::signbit(positiveZero.table[0]));

    const char* text = "0 .2 .3 .7 .6 .4 1 .9";
    for (bool cyclic : {false, true}) {
        const Curve first = curveFrom(text, cyclic);
        const Curve atOnce = curveFrom(text, cyclic);
        for (int i = 1; i <= 20; ++i)
            Curve other(i); // many other curves in between
        const Curve later = curveFrom(text, cyclic);
        // memcmp compares the bits, so it also tells -0 from 0.
        for (const Curve* c : {&atOnce, &later})
            ASSERT_EQ(std::memcmp(c->table.items, first.table.items, sizeof(float) * 2048), 0) << "cyclic " << cyclic;
    }
}

TEST(CurveText, MalformedTextsDegradeToUsablePoints)
{
    struct Case
    {
        const char* text;
        std::vector<CurvePoint> points;
    };
    // Tokens are taken in pairs and a leftover one is dropped; a word that is no number counts as
    // 0, so "abc 1" gives the point 0, 1. The first x is then set to 0 and the last to 1, and a
    // missing end point is added as 1, 1. That is how ".5 .7" becomes 0, 0.7 and 1, 1.
    const Case cases[] = {
        {"", {{0, 0}, {1, 1}}},
        {"   \t\n ", {{0, 0}, {1, 1}}},
        {".5 .7", {{0, 0.7f}, {1, 1}}},
        {"0 0 .5", {{0, 0}, {1, 1}}},
        {"0.2 0.2 0.8 0.8", {{0, 0.2f}, {1, 0.8f}}},
        {"0 0 abc 1 1 1", {{0, 0}, {0, 1}, {1, 1}}},
        {"0\t0\n.5 .25  1 1", {{0, 0}, {0.5f, 0.25f}, {1, 1}}},
        {"0 0 .4kg .6x 1 1", {{0, 0}, {0.4f, 0.6f}, {1, 1}}},
        {"0 0 \"0.5 0.5\" 1 1", {{0, 0}, {1, 1}}}, // a quoted group is one token, not a number
        {"0,5 0,25", {{0, 0}, {1, 1}}},            // comma decimals read only their integer part
        {"7", {{0, 0}, {1, 1}}},
        {"3 -2 .5 9", {{0, -2}, {1, 9}}}, // ends pinned in x, y neither clamped nor sorted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Curve curve{GrowString(c.text)};
        expectPoints(curve, c.points);
        EXPECT_EQ(curve.table.count, 2048);
        EXPECT_FALSE(curve.cyclic);
        EXPECT_EQ(curve.hueOffset, 180.0f);
    }
}

TEST(CurveText, SetFromStringReplacesEveryPoint)
{
    // Starts with seven points, so that any left over from before would show.
    Curve c(5);
    c.setFromString(GrowString("0 1 1 0"));
    expectPoints(c, {{0, 1}, {1, 0}});
    EXPECT_EQ(c.table[0], 1.0f);
    EXPECT_EQ(c.table[2047], 0.0f);
}

TEST(CurveText, NumbersUseAPointUnderACommaLocale)
{
    // Stays alive to the end of the test, so that both reading and writing run under the comma
    // locale.
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "no comma-decimal locale installed";
    const Curve c{GrowString("0 0.25 0.5 0.75 1 1")};
    expectPoints(c, {{0, 0.25f}, {0.5f, 0.75f}, {1, 1}});
    EXPECT_STREQ(c.toPointText().c_str(), "0.000000 0.250000 0.500000 0.750000 1.000000 1.000000 ");
}

TEST(CurveText, WrittenPointsReadBackEqual)
{
    // These numbers have at most six decimals, which is what the text keeps, so they read back
    // equal. One such as 0.33333334 would not.
    const Curve c = curveFrom("0 0.717105 0.367692 0.523026 1 0.5");
    const GrowString text = c.toPointText();
    EXPECT_STREQ(text.c_str(), "0.000000 0.717105 0.367692 0.523026 1.000000 0.500000 ");
    const Curve back(text);
    EXPECT_TRUE(back == c);
    EXPECT_STREQ(Curve().toPointText().c_str(), "0.000000 0.000000 1.000000 1.000000 ");
}

TEST(CurveLookup, EndsAndNonNumbersReadTheEndEntries)
{
    const Curve c = curveFrom("0 .3 .5 .2 1 .9");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        {nan, c.table[0]}, {-0.1f, c.table[0]}, {0.0f, c.table[0]}, {-inf, c.table[0]},
        {1.0f, c.table[2047]}, {1.5f, c.table[2047]}, {inf, c.table[2047]},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.lookup(k.x), k.expected) << k.x;
    EXPECT_EQ(c.lookup(nan), 0.3f);
}

TEST(CurveLookup, InterpolatesBetweenNeighbouringEntries)
{
    const Curve identity;
    EXPECT_FLOAT_EQ(identity.lookup(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(identity.lookup(0.25f), 0.25f);

    const Curve c = curveFrom("0 0 .5 .8 1 1");
    // Lies a quarter of the way from entry 700 to 701, so the weights are about 0.75 and 0.25. s
    // is computed again from x because the float division and product need not give back exactly
    // 700.25.
    const float x = 700.25f / 2047.0f;
    const float s = x * 2047.0f;
    EXPECT_FLOAT_EQ(c.lookup(x), (s - 700.0f) * c.table[701] + (701.0f - s) * c.table[700]);
    // The largest float below 1 falls just short of entry 2047 and must still blend the last two
    // entries without reading beyond them.
    EXPECT_NEAR(c.lookup(0.99999994f), c.table[2047], 1e-4f);
}

TEST(CurveConstruction, CountConstructorSpacesPointsOnTheDiagonal)
{
    const Curve c(3);
    expectPoints(c, {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}});
    const Curve odd(2);
    const float third = 1.0f / 3.0f;
    expectPoints(odd, {{0, 0}, {third, third}, {third * 2.0f, third * 2.0f}, {1, 1}});
    EXPECT_EQ(c.hueOffset, 180.0f);
    EXPECT_FALSE(c.cyclic);
    EXPECT_TRUE(Curve() == Curve(0));
    expectPoints(Curve(), {{0, 0}, {1, 1}});
}

TEST(CurveConstruction, CopiesTakeTheTableAsItIs)
{
    Curve c = curveFrom("0 0 .5 .8 1 1");
    c.cyclic = true;
    c.hueOffset = 30.0f;
    c.table[100] = 42.0f; // stale on purpose: a copy must not rebuild
    const Curve copy(c);
    EXPECT_EQ(copy.table[100], 42.0f);
    EXPECT_TRUE(copy.cyclic);
    EXPECT_EQ(copy.hueOffset, 30.0f);
    // Each curve needs its own storage, or editing one would change the other.
    EXPECT_NE(copy.table.items, c.table.items);
    EXPECT_NE(copy.points.items, c.points.items);
    Curve assigned;
    assigned = c;
    EXPECT_EQ(assigned.table[100], 42.0f);
    expectPoints(assigned, pointsOf(c));
}

TEST(CurveEditing, InsertPointTakesTheMidpointOnlyBetweenTwoNeighbours)
{
    Curve c = curveFrom("0 0 .5 .8 1 1");
    c.insertPoint(1);
    expectPoints(c, {{0, 0}, {0.25f, 0.4f}, {0.5f, 0.8f}, {1, 1}});

    // Index 0 has no left neighbour, so a zero point goes in instead of a midpoint. The same
    // happens below at index 2, just past the last point, and the list is not sorted afterwards.
    c.insertPoint(0);
    expectPoints(c, {{0, 0}, {0, 0}, {0.25f, 0.4f}, {0.5f, 0.8f}, {1, 1}});

    Curve end;
    end.insertPoint(2);
    expectPoints(end, {{0, 0}, {1, 1}, {0, 0}});
    EXPECT_EQ(end.table.count, 2048);
}

TEST(CurveEditing, RemovePointRebuildsEvenWhenNothingIsRemoved)
{
    Curve c = curveFrom("0 0 .5 .8 1 1");
    const std::vector<float> before(c.table.begin(), c.table.end());
    // Just past the end, far past it, and negative: none removes a point. The -7 planted in the
    // table has to vanish each time, which proves the rebuild.
    for (int index : {3, 99, -1}) {
        c.table[512] = -7.0f;
        c.removePoint(index);
        expectPoints(c, {{0, 0}, {0.5f, 0.8f}, {1, 1}});
        EXPECT_EQ(c.table[512], before[512]) << index;
    }
    c.removePoint(1);
    expectPoints(c, {{0, 0}, {1, 1}});
    EXPECT_TRUE(c == Curve());
    EXPECT_FLOAT_EQ(c.table[1024], 1024.0f / 2047.0f);
}

TEST(CurveEditing, SetPointExtendsWithZeroPoints)
{
    Curve c;
    c.setPoint(1, {1.0f, 0.5f});
    expectPoints(c, {{0, 0}, {1, 0.5f}});
    EXPECT_EQ(c.table[2047], 0.5f);

    // Only points 0 and 1 exist, so 2 and 3 are filled with zeros. The negative index further down
    // is ignored.
    c.setPoint(4, {1.0f, 1.0f});
    expectPoints(c, {{0, 0}, {1, 0.5f}, {0, 0}, {0, 0}, {1, 1}});
    EXPECT_EQ(c.table.count, 2048);

    c.setPoint(-1, {9.0f, 9.0f});
    EXPECT_EQ(c.points.count, 5);

    // Storage left behind by removed points must not bring them back.
    Curve shrunk{GrowString("0 0 .25 .3 .5 .6 .75 .8 1 1")};
    // The later point goes first so that the second index still fits. Slot 3 held 0.75, 0.8 before
    // and must read as zeros when setPoint grows the list again.
    shrunk.removePoint(4);
    shrunk.removePoint(3);
    shrunk.setPoint(4, {1.0f, 1.0f});
    expectPoints(shrunk, {{0, 0}, {0.25f, 0.3f}, {0.5f, 0.6f}, {0, 0}, {1, 1}});
}

TEST(CurveEditing, EmptyPointListKeepsAFullTable)
{
    Curve c;
    c.removePoint(1);
    c.removePoint(0);
    EXPECT_EQ(c.points.count, 0);
    ASSERT_EQ(c.table.count, 2048);
    // With no points left, the table still has its full length and reads 0.
    EXPECT_EQ(c.lookup(0.5f), 0.0f);
    c.insertPoint(0);
    expectPoints(c, {{0, 0}});
    EXPECT_EQ(c.table.count, 2048);
}

TEST(CurveCompare, EqualityLooksAtPointsAndHueOffsetOnly)
{
    const Curve base = curveFrom("0 0 .5 .8 1 1");
    Curve cyclic = base;
    cyclic.cyclic = true;
    cyclic.table[3] = 99.0f;
    // Equal curves may therefore give different lookups, because neither the cyclic flag nor the
    // table is compared.
    EXPECT_TRUE(base == cyclic);

    Curve shifted = base;
    shifted.hueOffset = 90.0f;
    Curve moved = base;
    moved.points[1].y = 0.81f;
    Curve movedX = base;
    movedX.points[1].x = 0.51f;
    Curve longer = base;
    longer.insertPoint(1);
    for (const Curve* other : {&shifted, &moved, &movedX, &longer}) {
        EXPECT_FALSE(base == *other);
        EXPECT_TRUE(base != *other);
    }
}

TEST(CurveText, LongPointTextsAreReadInOnePass)
{
    // 80,000 points in about 1.3 MB of text, as a hostile document may hold them.
    constexpr int kPoints = 80000;
    std::string text;
    // Point i gets x = i * 0.00001, so point 40000 is at 0.4. The last would be at 0.79999, but is
    // moved to 1 as the end point.
    for (int i = 0; i < kPoints; ++i)
        text += std::to_string(i) + "e-5 0.25  ";
    Curve curve{GrowString(text.c_str())};
    ASSERT_EQ(curve.points.count, kPoints);
    EXPECT_EQ(curve.points[0].x, 0.0f);
    EXPECT_EQ(curve.points[40000].x, 0.4f);
    EXPECT_EQ(curve.points[40000].y, 0.25f);
    EXPECT_EQ(curve.points[kPoints - 1].x, 1.0f);
    EXPECT_EQ(curve.table[1000], 0.25f);

    const GrowString written = curve.toPointText();
    // Five decimals in x and two in y fit within the six that are written, so nothing is lost on
    // the way back.
    Curve back(written);
    EXPECT_EQ(back, curve);
}
