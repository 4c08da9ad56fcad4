/*
 * Shows the sampled colour as split numbers with a large swatch, and the recent samples as lines
 * with small swatches. The setters only store data; updateLabels turns it into label text and
 * paintEvent draws the swatches from the same samples, so both must follow a change or numbers and
 * discs disagree. The labels are made once in the constructor and then reused, with spare recent
 * lines hidden.
 */
#include "tspixelinfowidget.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The decimals stand back from the whole numbers yet read on the dark tool panel.
constexpr const char* kValueStyle = "color:#9a9a9a;";

QLabel* makeLabel(QWidget* parent, int x, int y, const char* style)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (style)
        label->setStyleSheet(style);
    label->move(x, y);
    return label;
}

// The label just as wide as its text.
void setFittedText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->resize(label->fontMetrics().horizontalAdvance(text), label->sizeHint().height());
}

// Fractions are cut off, so 127.9 gives 127; results outside 0 to 255 are clamped and non-finite
// values become 0. The swatch is opaque whatever the sample's alpha.
QColor swatchColour(float r, float g, float b)
{
    const auto channel = [](float v) { return std::isfinite(v) ? std::clamp(static_cast<int>(v), 0, 255) : 0; };
    return QColor(channel(r), channel(g), channel(b), 255);
}

} // namespace

void splitInspectorValue(float value, QString& whole, QString& decimals)
{
    // Thousandths rounded half up, on the magnitude, so that -0.5 reads "-0." "500".
    const double v = std::isfinite(value) ? static_cast<double>(value) : 0.0;
    // Working in whole thousandths lets a rounding carry reach the whole part: 0.9996 becomes 1000
    // thousandths and reads "1." "000".
    const std::int64_t thousandths = static_cast<std::int64_t>(std::floor(std::fabs(v) * 1000.0 + 0.5));
    // A value that rounds to zero loses its sign: -0.0004 reads "0." "000".
    const bool negative = v < 0.0 && thousandths != 0;
    whole = QString(negative ? "-%1." : "%1.").arg(thousandths / 1000);
    decimals = QString("%1").arg(thousandths % 1000, 3, 10, QChar('0'));
}

TSPixelInfoWidget::TSPixelInfoWidget(QWidget* parent) : QWidget(parent)
{
    // With the default sizes the labels start at x = 10 + 46 + 10 = 66 and the rows lie 18 apart
    // from y = 10, which puts the position at 82 and the first recent line at 118.
    const int x = labelX();
    for (int i = 0; i < 4; ++i) {
        titleLabels[i] = makeLabel(this, x, marginY + i * lineHeight, nullptr);
        valueLabels[i] = makeLabel(this, x, marginY + i * lineHeight, kValueStyle);
    }
    positionLabel = makeLabel(this, x, marginY + 4 * lineHeight, nullptr);
    recentTitle = makeLabel(this, x, marginY + 5 * lineHeight, nullptr);
    setFittedText(recentTitle, "Recent Pixels:");
    for (int i = 0; i < recentLineCount; ++i)
        recentLabels.append(makeLabel(this, x + recentIndent, marginY + (6 + i) * lineHeight, kValueStyle));
    updateLabels();
}

void TSPixelInfoWidget::setCurrentSample(const PixelSample& sample)
{
    currentSample = sample;
}

void TSPixelInfoWidget::clearCurrentSample()
{
    // The old numbers stay in place, so readers must test valid first.
    currentSample.valid = false;
}

void TSPixelInfoWidget::setRecentSamples(const GrowArray<RecentSample>& samples)
{
    recentSamples = samples;
}

void TSPixelInfoWidget::updateLabels()
{
    // Done before the test of currentSample, because the recent lines are shown even without a
    // current sample.
    for (int i = 0; i < recentLabels.count; ++i) {
        QLabel* label = recentLabels[i];
        if (i >= recentSamples.count) {
            label->hide();
            continue;
        }
        const RecentSample& s = recentSamples[i];
        setFittedText(label, QString::asprintf("%.1f, %.1f, %.1f, %.1f", s.r, s.g, s.b, s.a));
        label->show();
    }
    static const char* const kNames[4] = {"Red:", "Green:", "Blue:", "Alpha:"};
    if (!currentSample.valid) {
        for (int i = 0; i < 4; ++i) {
            setFittedText(titleLabels[i], kNames[i]);
            setFittedText(valueLabels[i], QString());
        }
        setFittedText(positionLabel, "Position:");
        return;
    }
    const float values[4] = {currentSample.r, currentSample.g, currentSample.b, currentSample.a};
    for (int i = 0; i < 4; ++i) {
        QString whole;
        QString decimals;
        splitInspectorValue(values[i], whole, decimals);
        setFittedText(titleLabels[i], QString("%1 %2").arg(kNames[i], whole));
        setFittedText(valueLabels[i], decimals);
        // QRect::right() is one less than the real edge, hence the 1; the 2 is the gap. A title at
        // x = 66 that is 40 wide has right() = 105, so its decimals start at 108.
        valueLabels[i]->move(titleLabels[i]->geometry().right() + 1 + 2, titleLabels[i]->y());
    }
    // Positions are stored from 0 and shown from 1.
    setFittedText(positionLabel, QString("Position: %1, %2").arg(currentSample.x + 1).arg(currentSample.y + 1));
}

void TSPixelInfoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (currentSample.valid) {
        painter.setBrush(swatchColour(currentSample.r, currentSample.g, currentSample.b));
        painter.drawEllipse(QRect(marginX, marginY, largeSwatchSize, largeSwatchSize));
    }
    for (int i = 0; i < recentSamples.count && i < recentLabels.count; ++i) {
        const RecentSample& s = recentSamples[i];
        painter.setBrush(swatchColour(s.r, s.g, s.b));
        painter.drawEllipse(QRect(labelX() + recentSwatchOffset, recentLabels[i]->y(), smallSwatchSize, smallSwatchSize));
    }
}
