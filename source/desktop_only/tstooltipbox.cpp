/*
 * Stacks a picture, a title and a text in a box laid out by hand, and renders the picture through
 * a list of filters. showInfo stores the texts, then either renders one still through the caller's
 * filters or clones them and starts the frame loop; both ways go through renderPreview, which
 * fills scaledSource, result and displayImage in turn and reuses them for the next picture.
 * layoutContents reads the flags and label sizes those calls leave behind, so it has to come after
 * showInfo. Showing the box lays it out again and restarts the timer; hiding it stops the timer
 * but keeps the clones.
 */
#include "tstooltipbox.h"

#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/outputgeometry.h"
#include "screendevicepixelratio.h"
#include "utilities/floatimage.h"
#include "utilities/qtimageconverters.h"
#include "utilities/sampleconvert.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shorter frames would keep the GUI thread rendering without a pause.
constexpr int kShortestFrameInterval = 10;

constexpr const char* kPlainLabelSheet = "border-image: none;"
                                         "border: 0 0 0 0;"
                                         "background:none;;";

} // namespace

TSToolTipBox::TSToolTipBox(QWidget* parent)
    : QWidget(parent),
      textLabel(new QLabel(this)),
      titleLabel(new QLabel(this)),
      previewLabel(new QLabel(this)),
      backgroundLabel(new QLabel(this)),
      renderState(new ProcessedImageState(true, 128))
{
    setFocusPolicy(Qt::NoFocus);
    for (QLabel* label : {backgroundLabel, titleLabel, textLabel})
        label->setStyleSheet(kPlainLabelSheet);
    backgroundLabel->setStyleSheet("border-image: url(:/img/generic_tool_bg.png) 24 24 24 24;"
                                   "border-top: 12px transparent;"
                                   "border-bottom: 12px transparent;"
                                   "border-right: 12px transparent;"
                                   "border-left: 12px transparent;"
                                   "background:none;;");
    textLabel->setWordWrap(true);
    textLabel->setMargin(0);
    textLabel->setIndent(10);
    textLabel->hide();
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setMargin(0);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setMargin(0);
    previewLabel->setIndent(0);
    previewLabel->setContentsMargins(0, 0, 0, 0);
    previewLabel->hide();

    // The labels are placed by hand; the layout only holds the box together.
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();

    animationTimer.setSingleShot(true);
    animationTimer.setInterval(frameInterval);
    connect(&animationTimer, &QTimer::timeout, this, &TSToolTipBox::animationTimerFired);

    move(0, 10);
    hide();
    setMinimumSize(200, 200);
}

// The labels and the layout go with Qt's parent tree; the objects deleted here have no such
// parent.
TSToolTipBox::~TSToolTipBox()
{
    animationTimer.stop();
    deleteClones();
    delete renderState;
    delete scaledSource;
    delete result;
    delete displayImage;
}

void TSToolTipBox::deleteClones()
{
    // animatedClones only points into filterClones, so it is cleared without deleting; deleting
    // through both lists would free a clone twice.
    for (ImageMod* clone : filterClones)
        delete clone;
    filterClones.clear();
    animatedClones.clear();
}

void TSToolTipBox::showInfo(const GrowString& newTitle, const GrowString& newText,
                            const GrowArray<ImageMod*>* filters, ImageMod* animated)
{
    // A shot left over from the last animation would call renderPreview with the emptied clone
    // list and draw over a new still picture.
    animationTimer.stop();
    frameNumber = 0;
    deleteClones();
    title = newTitle;
    text = newText;
    hasPreview = false;

    // Decided before the markup is added, since the span would make an empty title look filled.
    hasTitle = !(title == GrowString(""));
    // The title is plain text: escaped, so that "a<b" reads as it is written.
    const QString escaped = QString::fromUtf8(title.c_str()).toHtmlEscaped();
    title = GrowString("<span style=\" font-size:15px; font-weight:bold;\">") +
            GrowString(escaped.toUtf8().constData()) + GrowString("</span>");
    titleLabel->setText(QString::fromUtf8(title.c_str()));

    hasText = !(text == GrowString(""));
    textLabel->setStyleSheet("font-size:12px;");
    textLabel->setText(QString::fromUtf8(text.c_str()));

    if (!sourceImage || !filters)
        return;
    if (!animated) {
        renderPreview(*filters);
        return;
    }
    // Frames are set on clones, so playing leaves the caller's filters untouched and later shots
    // do not need the caller's list. If animated is not in the list, animatedClones stays empty:
    // one still is rendered and the timer does not start.
    for (ImageMod* filter : *filters) {
        ImageMod* copy = filter->clone();
        copy->copySettingsFrom(*filter);
        filterClones.append(copy);
        if (filter == animated)
            animatedClones.append(copy);
    }
    const float interval = animated->frameDuration() * 1000.0f;
    // Times 1000 for the timer's milliseconds: a duration of 0.1 gives 100, while 0.002 gives 2
    // and is raised to 10.
    frameInterval = std::max(kShortestFrameInterval, saturateToInt(interval));
    // The first frame is rendered at once, so that the picture's size is known when layoutContents
    // runs.
    animationTimerFired();
}

void TSToolTipBox::animationTimerFired()
{
    animationTimer.stop();
    for (ImageMod* clone : animatedClones)
        clone->animateToFrame(frameNumber);
    ++frameNumber;
    renderPreview(filterClones);
    // Started after the render, so a slow frame delays the next one instead of letting shots pile
    // up.
    if (animatedClones.count > 0)
        animationTimer.start(frameInterval);
}

void TSToolTipBox::renderPreview(const GrowArray<ImageMod*>& filters)
{
    if (!sourceImage)
        return;
    // The picture is rendered in device pixels and shown at its logical size: with a ratio of 2
    // the limit of 350 x 300 becomes 700 x 600, and the label gets half the result's size.
    const float r = screenDevicePixelRatio;
    if (!scaledSource)
        scaledSource = new FloatImage(10, 10, sourceImage->channels);
    applyGeometryFilters(*sourceImage, *scaledSource, filters, saturateToInt(float(maxPreviewWidth) * r),
                         saturateToInt(float(maxPreviewHeight) * r), false, nullptr);
    if (!result)
        result = new FloatImage(scaledSource->width, scaledSource->height, scaledSource->channels);
    renderState->start(filters, scaledSource, result, 0, nullptr);
    if (displayProfile)
        displayProfile->transformForDisplay(*result);

    // A QImage keeps its size, so a new one is made when the result's size changes; frames of
    // equal size share it.
    if (displayImage && displayImage->size() != QSize(result->width, result->height)) {
        delete displayImage;
        displayImage = nullptr;
    }
    if (!displayImage)
        displayImage = new QImage(result->width, result->height, QImage::Format_ARGB32);
    floatImageToQImage(*result, *displayImage);
    displayImage->setDevicePixelRatio(r);

    previewLabel->setFixedSize(saturateToInt(result->width / r), saturateToInt(result->height / r));
    previewLabel->setPixmap(QPixmap::fromImage(*displayImage));
    hasPreview = true;
}

// With margin 10 and gap 20, a picture 200 high ends at y 210 and the title starts at 220. If the
// title is 30 high the text starts at 260, and 40 of text plus the gap make the box 320 high.
void TSToolTipBox::layoutContents()
{
    int w = boxWidth;
    const int m = margin;
    if (hasPreview)
        w = std::max(w, previewLabel->width() + 2 * m);
    if (hasTitle)
        w = std::max(w, titleLabel->width() + 2 * m);
    setFixedWidth(w);
    const int inner = w - 2 * m;
    int y = m;

    if (hasPreview) {
        previewLabel->move((w - previewLabel->width()) / 2, m);
        previewLabel->show();
        y = m + previewLabel->height();
    } else {
        previewLabel->hide();
    }

    // A word-wrapped label as high as its text needs at the inner width.
    auto stack = [&](QLabel* label) {
        label->setFixedWidth(inner);
        label->resize(inner, label->heightForWidth(inner));
        label->move(m, y);
        label->show();
        y += label->height();
    };
    if (hasTitle) {
        y += m;
        stack(titleLabel);
    } else {
        titleLabel->hide();
    }
    if (hasText) {
        // Text standing alone starts at y = gap, which matches the space left below it.
        y += !hasTitle && !hasPreview ? gap - m : m;
        stack(textLabel);
    } else {
        textLabel->hide();
    }

    y += gap;
    backgroundLabel->setFixedSize(w, y);
    setFixedHeight(y);
    // The background fills the whole box and was created after the other labels, so it would cover
    // them if they were not raised.
    previewLabel->raise();
    titleLabel->raise();
    textLabel->raise();
}

void TSToolTipBox::onClicked()
{
    emit buttonPressed(this);
}

void TSToolTipBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // hideEvent hides the labels one by one, so they have to be shown again here.
    layoutContents();
    if (animatedClones.count > 0)
        animationTimer.start(frameInterval);
}

void TSToolTipBox::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    textLabel->hide();
    titleLabel->hide();
    previewLabel->hide();
    animationTimer.stop();
}
