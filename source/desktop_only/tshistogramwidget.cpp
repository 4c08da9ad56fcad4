/*
 * Gathers an image's tones into a graph on the render worker and paints it on the GUI thread.
 * fMutex guards the bins, the picture, the type and the stored size, and computeGraph holds it for
 * the whole computation, so a paint may wait. Histograms are kept as bins and drawn into
 * fGraphImage at paint time; waveforms and the chart are drawn there by the worker, and painting
 * only scales them. The GUI thread stores the widget's size for the worker, and graphComputed
 * brings the repaint back to the GUI thread.
 */
#include "tshistogramwidget.h"

#include "platform/parallel.h"
#include "utilities/floatimage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kBins = 256;

// The weights add up to 1, so a grey keeps its value and white stays at 255.
double luma(double r, double g, double b)
{
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// The red, green and blue of a pixel; one- and two-channel pictures read as grey.
struct Rgb
{
    float r, g, b;
};

Rgb pixelAt(const float* p, int channels)
{
    if (channels > 2)
        return Rgb{p[0], p[1], p[2]};
    return Rgb{p[0], p[0], p[0]};
}

// Waveforms and the chart place a sample that is not a number at 0.
float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

Rgb finitePixel(const float* p, int channels)
{
    const Rgb rgb = pixelAt(p, channels);
    return Rgb{finiteOrZero(rgb.r), finiteOrZero(rgb.g), finiteOrZero(rgb.b)};
}

double pixelLuma(const Rgb& p, int channels)
{
    return channels > 2 ? luma(p.r, p.g, p.b) : p.r;
}

// The bin of a value, truncated toward zero; -1 when it lies outside 0..255 (or is
// not a number).
int binOf(double v)
{
    // Tested before the conversion, so NaN and huge values never reach the cast. -0.6 truncates
    // into bin 0 and 255.9 into bin 255, while -1 and 256 are dropped.
    return v > -1.0 && v < 256.0 ? static_cast<int>(v) : -1;
}

// Graph row of a value: the top row for 255, values held to 0..255.
int waveformRow(double v)
{
    // Needs a number, since clamp lets NaN through; the callers pass values from finitePixel.
    return 255 - static_cast<int>(std::clamp(v, 0.0, 255.0));
}

int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

// Hue in degrees from 0 up to 360, with 0 for greys. (1, 0.5, 0) gives 60 * 0.5 = 30; (1, 0, 0.5)
// gives -30, which wraps to 330.
double chartHue(double r, double g, double b)
{
    const double maxValue = std::max(r, std::max(g, b));
    const double minValue = std::min(r, std::min(g, b));
    const double d = maxValue - minValue;
    if (d == 0.0)
        return 0.0;
    double hue;
    if (r == maxValue)
        hue = 60.0 * (g - b) / d;
    else if (g == maxValue)
        hue = 120.0 + 60.0 * (b - r) / d;
    else
        hue = 240.0 + 60.0 * (r - g) / d;
    if (!std::isfinite(hue))
        return 0.0;
    hue = std::fmod(hue, 360.0);
    return hue < 0.0 ? hue + 360.0 : hue;
}

// Mixes 40% of the pixel's colour into the old one and moves alpha halfway to 255, so repeated
// hits grow denser. From a transparent pixel, a red of 255 gives 102, and alpha runs 0, 127, 191,
// 223.
std::uint32_t blendHit(std::uint32_t old, const Rgb& p)
{
    const auto mix = [](std::uint32_t oldChannel, float value) {
        return static_cast<std::uint32_t>(
            clampByte(static_cast<int>(std::clamp(0.6 * oldChannel + 0.4 * value, -1.0, 256.0))));
    };
    const std::uint32_t alpha = static_cast<std::uint32_t>(255.0 - (255.0 - (old >> 24)) * 0.5);
    return (alpha << 24) | (mix((old >> 16) & 0xFF, p.r) << 16) | (mix((old >> 8) & 0xFF, p.g) << 8) |
           mix(old & 0xFF, p.b);
}

void prepareGraphImage(QImage& image, int width, int height)
{
    if (image.width() != width || image.height() != height)
        image = QImage(width, height, QImage::Format_ARGB32);
    // Needed for a new image as well as a reused one: QImage leaves fresh pixels uninitialised,
    // and the waveform and chart build on what is already there.
    image.fill(Qt::transparent);
}

} // namespace

TSHistogramWidget::TSHistogramWidget(QWidget* parent)
    : QWidget(parent)
    , fGridPen(QColor(255, 255, 255, 35), 0)
{
    fGridPen.setCosmetic(true);
    // Queued because the signal is emitted on the worker, while QWidget::update must run on the
    // GUI thread.
    connect(this, &TSHistogramWidget::graphComputed, this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    storeSize();
}

void TSHistogramWidget::storeSize()
{
    // The worker reads these copies, as a widget's geometry belongs to the GUI thread.
    std::lock_guard<std::mutex> lock(fMutex);
    fWidth = width();
    fHeight = height();
    fPixelRatio = std::max(1, devicePixelRatio());
}

void TSHistogramWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    storeSize();
}

void TSHistogramWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pixel ratio may differ from the one stored at construction once the widget is on its
    // screen.
    storeSize();
}

void TSHistogramWidget::setGraphType(int type)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fGraphType = type;
    }
    // Asks for a repaint only; the bins stay those of the last computeGraph until it runs again.
    // The lock is released first.
    update();
}

int TSHistogramWidget::graphType()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fGraphType;
}

TSHistogramWidget::Bins TSHistogramWidget::bins()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fBins;
}

QImage TSHistogramWidget::graphImage()
{
    std::lock_guard<std::mutex> lock(fMutex);
    // A deep copy made under the lock, so the caller's image shares no pixels with the one the
    // worker writes.
    return fGraphImage.copy();
}

// ---- Computing (the render worker) ------------------------------------------------------

void TSHistogramWidget::computeGraph(const FloatImage* image)
{
    // A null image only drops the data flag: bins and picture stay, and no repaint is requested.
    if (!image) {
        fHasData = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Clears all four lists, not just those about to be filled, so drawHistograms skips the
        // lists that the current type does not use.
        fBins.luminance.clear();
        fBins.red.clear();
        fBins.green.clear();
        fBins.blue.clear();
        fBins.scaleCount = 0;
        if (image->buffer && image->width > 0 && image->height > 0 && image->channels > 0) {
            switch (fGraphType) {
            case kLuminanceHistogram: computeHistograms(*image, false); break;
            case kRgbHistogram: computeHistograms(*image, true); break;
            case kLuminanceWaveform: computeWaveform(*image, false); break;
            case kRgbWaveform: computeWaveform(*image, true); break;
            case kChrominanceChart: computeChart(*image); break;
            default: break;
            }
        }
        fHasData = true;
    }
    // Emitted after the lock is released, so a directly connected slot can call bins() or
    // graphImage() without deadlock.
    emit graphComputed();
}

// Runs with fMutex held by computeGraph, as do the other two compute methods. Each channel is
// binned on its own, so a pixel with red 300 and green 10 still counts in green.
void TSHistogramWidget::computeHistograms(const FloatImage& image, bool rgb)
{
    const int channels = image.channels;
    GrowArray<int>* lists[3] = {&fBins.red, &fBins.green, &fBins.blue};
    if (rgb) {
        for (GrowArray<int>* list : lists)
            for (int i = 0; i < kBins; ++i)
                list->append(0);
    } else {
        for (int i = 0; i < kBins; ++i)
            fBins.luminance.append(0);
    }
    // Taken after the appends, which may move the storage. Lists the mode does not use are empty
    // and their pointers are not followed.
    int* luminance = fBins.luminance.items;
    int* red = fBins.red.items;
    int* green = fBins.green.items;
    int* blue = fBins.blue.items;
    for (int y = 0; y < image.height; ++y) {
        const float* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels) {
            const Rgb v = pixelAt(p, channels);
            if (rgb) {
                if (const int b = binOf(v.r); b >= 0)
                    ++red[b];
                if (const int b = binOf(v.g); b >= 0)
                    ++green[b];
                if (const int b = binOf(v.b); b >= 0)
                    ++blue[b];
            } else if (const int b = binOf(pixelLuma(v, channels)); b >= 0) {
                ++luminance[b];
            }
        }
    }
    // The count that reaches the top of the graph, about four times the average per level. 1920 x
    // 1080 gives 2073600 / 255 = 8131, times 4 = 32524. The product is 64-bit to avoid overflow;
    // the division comes first, so fewer than 255 pixels give 0.
    fBins.scaleCount = static_cast<int>(static_cast<std::int64_t>(image.width) * image.height / 255 * 4);
}

// Counts hits directly in the picture, with one row per level and one column per logical pixel;
// paintEvent stretches the 256 rows to the widget's height.
void TSHistogramWidget::computeWaveform(const FloatImage& image, bool rgb)
{
    const int graphWidth = fWidth;
    if (graphWidth < 1)
        return;
    prepareGraphImage(fGraphImage, graphWidth, 256);
    const int channels = image.channels;
    // One picture column per graph column; a graph one column wide reads column 0.
    const float step = graphWidth > 1 ? static_cast<float>(image.width - 1) / static_cast<float>(graphWidth - 1) : 0.0f;
    GrowArray<int> columns;
    // Worked out once for all rows. A picture 1001 wide on a graph 101 wide has a step of 10, so
    // graph column 3 reads picture column 30. The min stops float rounding from passing the last
    // column.
    for (int k = 0; k < graphWidth; ++k)
        columns.append(std::min(image.width - 1, static_cast<int>(step * static_cast<float>(k))));
    for (int y = 0; y < image.height; ++y) {
        const float* row = image.row(y);
        for (int k = 0; k < graphWidth; ++k) {
            const Rgb v = finitePixel(row + static_cast<std::size_t>(columns[k]) * channels, channels);
            if (!rgb) {
                auto* hit = reinterpret_cast<QRgb*>(fGraphImage.scanLine(waveformRow(pixelLuma(v, channels)))) + k;
                // Each hit adds 20 to the grey, so a spot is white after 13 hits. Red stands for
                // the level because all three channels are equal here.
                const int level = clampByte(qRed(*hit) + 20);
                *hit = qRgba(level, level, level, 255);
                continue;
            }
            const float values[3] = {v.r, v.g, v.b};
            for (int c = 0; c < 3; ++c) {
                auto* hit = reinterpret_cast<QRgb*>(fGraphImage.scanLine(waveformRow(values[c]))) + k;
                int rgbValues[3] = {qRed(*hit), qGreen(*hit), qBlue(*hit)};
                // The first hit lifts a channel from 0 to 20 and later ones add 10. The other two
                // channels are kept, so spots where all three curves meet turn grey, then white.
                rgbValues[c] = std::clamp(rgbValues[c] + 10, 20, 255);
                *hit = qRgba(rgbValues[0], rgbValues[1], rgbValues[2], 255);
            }
        }
    }
}

// Plots each pixel by hue across and by colour strength upwards, in device pixels; greys fall on
// the bottom row.
void TSHistogramWidget::computeChart(const FloatImage& image)
{
    const int graphWidth = fWidth * fPixelRatio;
    const int graphHeight = fHeight * fPixelRatio;
    if (graphWidth < 1 || graphHeight < 1)
        return;
    prepareGraphImage(fGraphImage, graphWidth, graphHeight);
    const int channels = image.channels;
    const double columnsPerDegree = graphWidth / 360.0;
    // Fetched once before the threads start, because the non-const accessors of QImage may detach
    // the shared pixels. The stride is in 32-bit pixels to match the pointer.
    auto* graph = reinterpret_cast<std::uint32_t*>(fGraphImage.bits());
    const std::size_t stride = static_cast<std::size_t>(fGraphImage.bytesPerLine() / 4);
    parallelFor(0, image.height, [&](int y) {
        const float* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels) {
            const Rgb v = finitePixel(p, channels);
            const double hue = chartHue(v.r / 255.0, v.g / 255.0, v.b / 255.0);
            const double t = pixelLuma(v, channels);
            // The factors equal 0.5 / (1 - 0.114) and 0.5 / (1 - 0.299), so pure blue or pure red
            // of 255 gives 127.5. The sign is dropped, as the column already shows the hue.
            const double bd = std::fabs((v.b - t) * 0.5643340857787811);
            const double rd = std::fabs((v.r - t) * 0.7132667617689015);
            // Red sits in the middle, cyan at both edges.
            const double turned = hue > 180.0 ? hue - 180.0 : hue + 180.0;
            // Capped before the cast, which is undefined for values beyond int. On a graph 720
            // wide, hue 0 lands in column 360, and hue 180 turns to 360 and is held to column 719.
            const int column = std::clamp(static_cast<int>(std::min(columnsPerDegree * turned, 1e9)), 0,
                                          graphWidth - 1);
            // The last factor is about 1 / 255. Pure red has a distance of 127.5, doubled to 255,
            // so it reaches the full graphHeight - 1 and lands on the top row.
            const double height = std::max(2.0 * bd, 2.0 * rd) * (graphHeight - 1) * 0.003921569;
            const int n = std::clamp(static_cast<int>(std::min(height, 1e9)), 0, graphHeight - 1);
            const int row = graphHeight - 1 - n;
            // Rows run at once on several threads: each hit is one compare-and-swap.
            std::atomic_ref<std::uint32_t> hit(graph[static_cast<std::size_t>(row) * stride + column]);
            std::uint32_t old = hit.load(std::memory_order_relaxed);
            // On failure the exchange reloads old, so the blend is redone on the newer pixel and
            // no hit is lost. Relaxed order suffices because no other data depends on a pixel.
            // Blending depends on the order of hits, so colours may differ slightly between runs.
            while (!hit.compare_exchange_weak(old, blendHit(old, v), std::memory_order_relaxed))
                ;
        }
    });
}

// ---- Painting (the GUI thread) ----------------------------------------------------------

namespace {

void drawFrame(QPainter& painter, const QPen& pen, int w, int h)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
}

// A waveform has its levels on the vertical axis with 255 at the top, so 16 lies at 255 - 16 = 239
// and 235 at 20. Otherwise levels run from left to right and the same two become upright lines at
// 16 and 235.
void drawGrid(QPainter& painter, const QPen& pen, int w, int h, bool waveform)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    const int a = w - 1;
    const int b = h - 1;
    const auto horizontal = [&](double y) { painter.drawLine(0, static_cast<int>(y), a, static_cast<int>(y)); };
    const auto vertical = [&](double x) { painter.drawLine(static_cast<int>(x), 0, static_cast<int>(x), b); };
    if (waveform) {
        // The levels 16 and 235 of video range.
        horizontal(b * 239.0 / 255.0);
        horizontal(b * 20.0 / 255.0);
    }
    for (const double f : {0.25, 0.5, 0.75})
        horizontal(b * f);
    if (!waveform) {
        vertical(a * 16.0 / 255.0);
        vertical(a * 235.0 / 255.0);
    }
    for (const double f : {0.25, 0.5, 0.75})
        vertical(a * f);
}

// Points are fractions of the widget, with y measured down from the top, so the curves stretch
// with it: (0.5, 0) is the middle of the top edge.
void drawPath(QPainter& painter, const QColor& colour, int w, int h, std::initializer_list<QPointF> points)
{
    const double l = w - 1;
    const double m = h - 1;
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        const QPointF at(p.x() * l, p.y() * m);
        if (first)
            path.moveTo(at);
        else
            path.lineTo(at);
        first = false;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1.3));
    painter.drawPath(path);
}

} // namespace

// Overwrites fGraphImage, so it needs fMutex, which paintEvent holds. The bins are untouched and
// can be drawn again at any size.
void TSHistogramWidget::drawHistograms(int width, int height)
{
    prepareGraphImage(fGraphImage, width, height);
    QPainter painter(&fGraphImage);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto polygon = [&](const GrowArray<int>& bins, const QColor& brush, const QColor& pen) {
        // Skips lists left empty for this type; a single bin would also make the x division below
        // divide by zero.
        if (bins.count < 2)
            return;
        QPolygonF shape;
        shape << QPointF(0, height);
        for (int i = 0; i < bins.count; ++i) {
            double y = height - static_cast<double>(bins[i]) / fBins.scaleCount * height;
            // With height 100 and scaleCount 400, a count of 100 gives y = 75. Taller bins are cut
            // at the top, and empty ones stay on the last row. A scaleCount of 0 yields NaN or
            // minus infinity, and both become 0.
            y = std::isnan(y) || y < 0.0 ? 0.0 : std::min(y, static_cast<double>(height - 1));
            shape << QPointF(static_cast<double>(i) / (bins.count - 1) * (width - 1), y);
        }
        shape << QPointF(width - 1, height);
        painter.setBrush(brush);
        painter.setPen(QPen(pen, 1.2));
        painter.drawPolygon(shape, Qt::OddEvenFill);
    };
    if (fGraphType == kLuminanceHistogram) {
        polygon(fBins.luminance, QColor(160, 160, 160), QColor(200, 200, 200));
    } else {
        // The fills are opaque, so the order matters: green covers blue, and red covers both.
        polygon(fBins.blue, QColor(0, 0, 200), QColor(0, 0, 255));
        polygon(fBins.green, QColor(0, 200, 0), QColor(0, 255, 0));
        polygon(fBins.red, QColor(200, 0, 0), QColor(255, 0, 0));
    }
}

void TSHistogramWidget::paintEvent(QPaintEvent*)
{
    // Held for the whole paint, since the worker may otherwise redraw fGraphImage while it is
    // being read.
    std::lock_guard<std::mutex> lock(fMutex);
    const int p = std::max(1, devicePixelRatio());
    const int graphWidth = width() * p;
    const int graphHeight = height() * p;
    const int w = graphWidth / p;
    const int h = graphHeight / p;
    if (w < 1 || h < 1)
        return;
    const QRect logical(0, 0, w, h);
    QPainter painter(this);
    const bool hasData = fHasData;
    switch (fGraphType) {
    case kLuminanceHistogram:
    case kRgbHistogram:
        drawHistograms(graphWidth, graphHeight);
        drawFrame(painter, fGridPen, w, h);
        drawGrid(painter, fGridPen, w, h, false);
        // Drawn after the grid, so the filled shapes cover its lines. The picture is in device
        // pixels and is fitted to the logical rectangle.
        if (hasData)
            painter.drawImage(logical, fGraphImage);
        break;
    case kLuminanceWaveform:
    case kRgbWaveform:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (hasData && !fGraphImage.isNull())
            painter.drawImage(logical, fGraphImage);
        // Here the frame and grid come after the picture, so the level lines stay visible over the
        // trace.
        drawFrame(painter, fGridPen, w, h);
        drawGrid(painter, fGridPen, w, h, true);
        break;
    case kChrominanceChart:
        if (hasData && !fGraphImage.isNull())
            painter.drawImage(logical, fGraphImage);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The guide curves go over the chart, as its hits can become nearly opaque and would hide
        // them.
        drawPath(painter, QColor(255, 255, 255, 160), w, h,
                 {{0, 0}, {0.07361111, 0.37}, {0.16666667, 0}, {0.31111111, 0.295}, {0.33333333, 0.16667},
                  {0.5, 0}, {0.57361111, 0.37}, {0.66666667, 0}, {0.81111111, 0.295}, {0.83333333, 0.16667},
                  {1, 0}});
        drawPath(painter, QColor(255, 255, 255, 60), w, h,
                 {{0, 0.22}, {0.208, 0.297}, {0.35, 0.29}, {0.5, 0.185}, {0.677, 0.234}, {0.832, 0.327}, {1, 0.22}});
        drawFrame(painter, fGridPen, w, h);
        break;
    default: break;
    }
}
