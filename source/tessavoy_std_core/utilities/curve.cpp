#include "utilities/curve.h"

#include "platform/numbertext.h"
#include "utilities/tokenscanner.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSubdivisionPasses = 11;
constexpr std::size_t kPointsPerSegment = std::size_t(1) << kSubdivisionPasses; // 2048

// Segments of the working points subdivided together. The subdivision is local: a
// final point between working points k and k+1 depends only on points k-1 .. k+2, so
// subdividing a window one point wider on each side gives exactly the values of
// subdividing the whole list, while the memory stays bounded for any point count.
constexpr int kSegmentsPerWindow = 64;

CurvePoint midpoint(const CurvePoint& a, const CurvePoint& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// One pass of cubic B-spline subdivision with pinned ends: m points give 2m - 1.
void subdivisionPass(const std::vector<CurvePoint>& in, std::vector<CurvePoint>& out)
{
    const std::size_t m = in.size();
    out.resize(2 * m - 1);
    const CurvePoint* from = in.data();
    CurvePoint* to = out.data();
    for (std::size_t i = 0; i + 1 < m; ++i) {
        to[2 * i] = from[i];
        to[2 * i + 1] = midpoint(from[i], from[i + 1]);
    }
    for (std::size_t i = 1; i + 1 < m; ++i) {
        const CurvePoint& before = to[2 * i - 1];
        const CurvePoint& after = to[2 * i + 1];
        to[2 * i].x = (after.x + before.x) * 0.25f + from[i].x * 0.5f;
        to[2 * i].y = (after.y + before.y) * 0.25f + from[i].y * 0.5f;
    }
    to[2 * m - 2] = from[m - 1];
}

// The polyline through the subdivided working points, read front to back. Indices
// passed to at() never decrease; windows are subdivided as the reader reaches them.
class SubdividedPolyline
{
public:
    explicit SubdividedPolyline(const std::vector<CurvePoint>& working) : control(working)
    {
        if (control.size() < 3) {
            window = control; // two points or one: the straight segment itself
            windowEnd = window.size() - 1;
        } else {
            loadWindow(0);
        }
    }

    const CurvePoint& at(std::size_t index)
    {
        while (index > windowEnd)
            loadWindow(nextSegment);
        return window.data()[windowOffset + (index - windowFirst)];
    }

private:
    // Subdivides the segments from `segment` on and keeps their points, the point at
    // the window's first segment start included so that neighbouring windows overlap.
    void loadWindow(int segment)
    {
        const int segments = static_cast<int>(control.size()) - 1;
        const int last = std::min(segments, segment + kSegmentsPerWindow);
        const int from = std::max(0, segment - 1);
        const int to = std::min(segments, last + 1);
        const std::size_t finalSize = static_cast<std::size_t>(to - from) * kPointsPerSegment + 1;
        window.reserve(finalSize);
        scratch.reserve(finalSize);
        window.assign(control.begin() + from, control.begin() + to + 1);
        for (int pass = 0; pass < kSubdivisionPasses; ++pass) {
            subdivisionPass(window, scratch);
            window.swap(scratch);
        }
        windowOffset = static_cast<std::size_t>(segment - from) * kPointsPerSegment;
        windowFirst = static_cast<std::size_t>(segment) * kPointsPerSegment;
        windowEnd = static_cast<std::size_t>(last) * kPointsPerSegment;
        nextSegment = last;
    }

    const std::vector<CurvePoint>& control;
    std::vector<CurvePoint> window;
    std::vector<CurvePoint> scratch;
    std::size_t windowOffset = 0; // position of windowFirst inside `window`
    std::size_t windowFirst = 0;  // first final index held
    std::size_t windowEnd = 0;    // last final index held
    int nextSegment = 0;
};

// The tables last built on this thread, by the working points they were built from.
// Cloning a filter rebuilds its default curves and reading a document rebuilds the
// curves it read, each time to the same table; the subdivision is the costly part.
constexpr int kCachedTables = 8;
constexpr std::size_t kMaxCachedPoints = 128;

struct CachedTable
{
    std::size_t count = 0; // 0: an empty slot
    CurvePoint working[kMaxCachedPoints];
    float table[kCurveTableSize];
};

struct TableCache
{
    std::vector<CachedTable> slots = std::vector<CachedTable>(kCachedTables);
    std::size_t next = 0;

    // Bits are compared, not values: -0 and 0 may give different tables.
    const CachedTable* find(const std::vector<CurvePoint>& working) const
    {
        for (const CachedTable& slot : slots)
            if (slot.count == working.size()
                && std::memcmp(slot.working, working.data(), working.size() * sizeof(CurvePoint)) == 0)
                return &slot;
        return nullptr;
    }

    void store(const std::vector<CurvePoint>& working, const float* table)
    {
        if (working.size() > kMaxCachedPoints)
            return;
        CachedTable& slot = slots[next];
        next = (next + 1) % slots.size();
        slot.count = working.size();
        std::copy(working.begin(), working.end(), slot.working);
        std::copy(table, table + kCurveTableSize, slot.table);
    }
};

TableCache& tableCache()
{
    thread_local TableCache cache;
    return cache;
}

} // namespace

Curve::Curve(int count)
{
    points.append(CurvePoint());
    const float step = 1.0f / static_cast<float>(count + 1);
    for (int i = 1; i <= count; ++i) {
        const float v = step * static_cast<float>(i);
        points.append({v, v});
    }
    points.append({1.0f, 1.0f});
    smooth();
}

Curve::Curve() : Curve(0) {}

Curve::Curve(GrowString text)
{
    setFromString(text);
}

void Curve::setFromString(GrowString text)
{
    points.clear();
    bool haveX = false;
    float x = 0.0f;
    TokenScanner tokens(text);
    for (double number; tokens.next(number);) {
        const float value = static_cast<float>(number);
        if (haveX)
            points.append({x, value});
        else
            x = value;
        haveX = !haveX;
    }
    if (points.count == 0)
        points.append(CurvePoint());
    if (points.count < 2)
        points.append({1.0f, 1.0f});
    points[0].x = 0.0f;
    points[points.count - 1].x = 1.0f;
    smooth();
}

GrowString Curve::toPointText() const
{
    // Built in one buffer: appending to a GrowString copies it each time.
    std::string text;
    char pair[128];
    for (const CurvePoint& p : points) {
        formatC(pair, sizeof pair, "%f %f ", static_cast<double>(p.x), static_cast<double>(p.y));
        text += pair;
    }
    return GrowString(text.c_str());
}

void Curve::insertPoint(int index)
{
    // A negative index has no place in the list; it changes nothing.
    if (index >= 0) {
        points.insertAt(index, CurvePoint());
        if (index > 0 && index < points.count - 1)
            points[index] = midpoint(points[index - 1], points[index + 1]);
    }
    smooth();
}

void Curve::removePoint(int index)
{
    if (index >= 0 && index < points.count)
        points.removeAt(index);
    smooth();
}

void Curve::setPoint(int index, CurvePoint p)
{
    if (index >= 0) {
        // Slots past the count may still hold removed points; the gap reads as (0, 0).
        while (points.count < index)
            points.append(CurvePoint());
        points.setAt(index, p);
    }
    smooth();
}

bool Curve::operator==(const Curve& other) const
{
    if (points.count != other.points.count || hueOffset != other.hueOffset)
        return false;
    for (int i = 0; i < points.count; ++i)
        if (points[i].x != other.points[i].x || points[i].y != other.points[i].y)
            return false;
    return true;
}

void Curve::smooth()
{
    if (table.capacity < kCurveTableSize) {
        table.clear();
        table.items = new float[kCurveTableSize];
        table.capacity = kCurveTableSize;
    }
    table.count = kCurveTableSize;
    const int n = points.count;
    if (n == 0) {
        // Nothing to smooth; keep the table complete so that readers stay in bounds.
        std::fill(table.begin(), table.end(), 0.0f);
        return;
    }

    if (cyclic && n > 1) {
        const float y = (points[n - 1].y + points[0].y) * 0.5f;
        points[0].y = y;
        points[n - 1].y = y;
    }

    std::vector<CurvePoint> working;
    working.reserve(static_cast<std::size_t>(n) + 4);
    if (cyclic && n > 2) {
        // Two wrapped points on each side carry the curve across its ends.
        const float first = points[0].x;
        const float last = points[n - 1].x;
        for (int k : {n - 3, n - 2})
            working.push_back({first - (last - points[k].x), points[k].y});
        working.insert(working.end(), points.begin(), points.end());
        for (int k : {1, 2})
            working.push_back({(points[k].x - first) + last, points[k].y});
    } else {
        working.assign(points.begin(), points.end());
    }

    TableCache& cache = tableCache();
    if (const CachedTable* cached = cache.find(working)) {
        std::copy(cached->table, cached->table + kCurveTableSize, table.begin());
        return;
    }

    const CurvePoint front = working.front();
    const CurvePoint back = working.back();
    SubdividedPolyline polyline(working);
    const float step = 1.0f / 2047.0f;
    std::size_t segment = 0;
    for (int j = 0; j < kCurveTableSize; ++j) {
        const float x = static_cast<float>(j) * step;
        float y;
        if (!(front.x < x)) {
            y = front.y;
        } else if (x >= back.x) {
            y = back.y;
        } else {
            while (x > polyline.at(segment + 1).x)
                ++segment;
            const CurvePoint a = polyline.at(segment);
            const CurvePoint b = polyline.at(segment + 1);
            const float t = a.x == b.x ? 0.0f : (x - a.x) / (b.x - a.x);
            y = (1.0f - t) * a.y + t * b.y;
        }
        table[j] = y;
    }
    cache.store(working, table.items);
}
