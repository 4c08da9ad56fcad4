/*
 * Shows a grid of previews, each rendering a reduced photo through the base filters plus one
 * offered filter, and reports the one clicked. showPreviews builds the shared base picture, engine
 * and filter copies, then the sections and their tiles; layoutSections places them, and
 * recheckTimerFired renders tiles near the visible area one at a time and releases distant ones.
 * Scrolling, resizing and folding a section lead to another recheck. The previews borrow the
 * shared objects, so clearPreviews must delete the previews first, and each way of closing runs
 * through it.
 */
#include "tspreviewchooser.h"

#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/processedimagestate.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/outputgeometry.h"
#include "screendevicepixelratio.h"
#include "stylesheets.h"
#include "tsimagewithprocessing.h"
#include "tspushbutton.h"
#include "tsscroller.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kRecheckInterval = 33; // ms
constexpr int kColumnGap = 24;
constexpr int kRowGap = 22;
constexpr int kSectionGap = 36;
constexpr int kCaptionGap = 7;

constexpr const char* kBackdropSheet = "background: none;"
                                       "border-image: none;"
                                       "border: 0 0 0 0;"
                                       "background-color: #000000;";
constexpr const char* kPlainSheet = "border-image: none;"
                                    "border: 0 0 0 0;"
                                    "background:none;";
// These strings are built at start-up in the order written, and the two below are made from this
// one, so it must stay above them.
const QString kLabelSheet = QString(kPlainSheet) + "font-weight: normal;";
const QString kTitleSheet = kLabelSheet + "font-size: 21px;" + "color: rgba(255, 255, 255, 100%);";
const QString kCaptionSheet = kLabelSheet + "font-size: 14px;" + "color: rgba(255, 255, 255, 75%);";

// The caller owns the copy. Those made in this file end up in baseFilters and profileClone, which
// clearPreviews deletes.
ImageMod* copyOf(const ImageMod& filter)
{
    ImageMod* copy = filter.clone();
    copy->copySettingsFrom(filter);
    return copy;
}

bool hasTag(const ImageMod* filter, int tag)
{
    return filter->tags.indexOf(tag) >= 0;
}

// The ratio of 2 makes a picture 40 pixels wide draw 20 units wide, so it stays sharp on dense
// screens.
QPixmap sectionPicture(const char* path)
{
    QPixmap picture(path);
    picture.setDevicePixelRatio(2);
    return picture;
}

} // namespace

// Shows the scroller only when the content is taller than the view, and moves the content to
// match. For a view of 600 and content of 1000 the range is 400 and the second argument is 0.6 *
// 400 = 240. The scroller is 7 wide and ends 2 short of the right edge, over the content, so the
// layout reserves no column for it.
void placeOverlayScroller(TSScroller* scroller, QWidget* content, int width, int height, int contentHeight)
{
    if (height < contentHeight) {
        const float range = static_cast<float>(contentHeight - height);
        scroller->setRange(range, static_cast<float>(height) / static_cast<float>(contentHeight) * range);
        scroller->setFixedSize(7, height);
        scroller->move(width - 9, 0);
        scroller->show();
        scroller->updateHandle();
        content->move(content->x(), -static_cast<int>(scroller->value));
    } else {
        scroller->hide();
        content->move(content->x(), 0);
    }
}

// The scroller is created after content under the same parent, which stacks it above the tiles.
TSPreviewChooser::TSPreviewChooser(QWidget* parent)
    : QWidget(parent),
      background(new QLabel(this)),
      content(new QWidget(background)),
      scroller(new TSScroller(background)),
      closeButton(new TSPushButton(this)),
      menuButton(new TSPushButton(this)),
      menu(new QMenu(this)),
      collapsePicture(sectionPicture(":/img/preview_chooser_collapse.png")),
      uncollapsePicture(sectionPicture(":/img/preview_chooser_uncollapse.png"))
{
    // Without a focus policy that takes the keyboard, Escape might not reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    background->setStyleSheet(kBackdropSheet);
    connect(scroller, &TSScroller::scrolled, this, &TSPreviewChooser::scrollerScrolled);
    scroller->hide();

    closeButton->setPixmaps(new QPixmap(":/img/mini_icon_close.png"), nullptr, true, false);
    closeButton->setFixedSize(buttonSize, buttonSize);
    closeButton->move(7, 7);
    connect(closeButton, &QPushButton::released, this, &TSPreviewChooser::closeButtonPressed);

    menuButton->setPixmaps(new QPixmap(":/img/mini_icon_menu.png"), nullptr, true, false);
    menuButton->setFixedSize(buttonSize, buttonSize);
    menuButton->move(7, 27);
    menu->setStyleSheet(QString::fromUtf8(floatingMenuStyleSheet().c_str()));
    connect(menuButton, &QPushButton::released, this,
            [this] { menu->popup(menuButton->mapToGlobal(menuButton->rect().center())); });

    recheckTimer.setInterval(kRecheckInterval);
    connect(&recheckTimer, &QTimer::timeout, this, &TSPreviewChooser::recheckTimerFired);
    hide();
}

// The base picture, engine and filter copies are not child widgets, so Qt would not free them. The
// previews that use them must also be gone before the child widgets are destroyed in the base
// destructor.
TSPreviewChooser::~TSPreviewChooser()
{
    clearPreviews();
}

// Builds the whole chooser anew; whatever an earlier call made is freed first. The base filters
// are copied, but the offered filters in inputSections are kept as the caller's pointers, so they
// must live until one is chosen or the chooser is cleared. Unpinned base filters take part only
// when keepAll is set.
void TSPreviewChooser::showPreviews(FloatImage* source, const GrowArray<PresetSection>& inputSections,
                                    const GrowArray<ImageMod*>& base, bool keepAll)
{
    clearPreviews();
    keepAllTiles = keepAll;
    sourcePicture = source;
    sectionSourceId = kPresetsTab;

    // Copies: the tray may free its filters (undo, closing the document) while the
    // chooser is open.
    GrowArray<ImageMod*> geometryList;
    // Holds copies that outlast this call, while geometryList holds the caller's own filters and
    // is used only within it.
    GrowArray<ImageMod*> renderList;
    for (ImageMod* filter : base) {
        if (!filter->pinned && !keepAllTiles)
            continue;
        // A border is left to the renders and a crop to the base picture, so neither is applied
        // twice; a filter with neither tag goes into both lists.
        if (!hasTag(filter, kTagBorder))
            geometryList.append(filter);
        if (!hasTag(filter, kTagCrop))
            renderList.append(copyOf(*filter));
    }
    baseFilters = sortFiltersByStage(renderList);
    if (colorProfileFilter)
        profileClone = static_cast<ImageModColorProfile*>(copyOf(*colorProfileFilter));

    const float ratio = screenDevicePixelRatio;
    engine = new ProcessedImageState(true, 256);
    // The 10 by 10 size is a placeholder that stays when there is no source, so the tiles still
    // have a picture to point to.
    basePicture = new FloatImage(10, 10, 3);
    basePicture->scale = 1.0f;
    // The picture is fitted in device pixels and the tile size is divided back into widget units
    // below: with a ratio of 2, a base picture 400 pixels wide gives tiles 200 wide.
    const int fit = saturateToInt(static_cast<float>(previewSize) * ratio);
    if (source)
        applyGeometryFilters(*source, *basePicture, sortFiltersByStage(geometryList), fit, fit, false, nullptr);
    const int previewWidth = static_cast<int>(static_cast<float>(basePicture->width) / ratio);
    const int previewHeight = static_cast<int>(static_cast<float>(basePicture->height) / ratio);

    menu->clear();
    for (const PresetSection& input : inputSections) {
        sections.emplace_back();
        // The menu action captures this index and not the section reference, so it stays valid
        // however the container grows.
        const int index = static_cast<int>(sections.size()) - 1;
        PreviewChooserSection& section = sections.back();
        section.enabled = input.expanded;
        section.title = input.name;

        section.titleLabel = new QLabel(QString::fromUtf8(input.name.c_str()), content);
        section.titleLabel->setStyleSheet(kTitleSheet);
        section.titleLabel->adjustSize();
        ownedWidgets.append(section.titleLabel);
        // Empty sections get no menu entry but still use up an index, so a menu position is not a
        // section index.
        if (input.filters.count > 0)
            connect(menu->addAction(QString::fromUtf8(input.name.c_str())), &QAction::triggered, this,
                    [this, index] { jumpToSection(index); });

        section.iconLabel = new QLabel(content);
        section.iconLabel->setStyleSheet(kPlainSheet);
        section.iconLabel->setPixmap(collapsePicture);
        section.iconLabel->setFixedSize(collapsePicture.size());
        ownedWidgets.append(section.iconLabel);

        // Created after the two labels so that it is stacked over them and takes their clicks;
        // layoutSections stretches it across both.
        section.headerButton = new TSPushButton(content);
        section.headerButton->setStyleSheet(kPlainSheet);
        section.headerButton->setFixedSize(section.titleLabel->size());
        connect(section.headerButton, &QPushButton::released, this, &TSPreviewChooser::sectionCollapsePressed);
        ownedWidgets.append(section.headerButton);

        for (ImageMod* filter : input.filters) {
            PreviewChooserItem item;
            item.filter = filter;
            item.preview = new TSImageWithProcessing(content);
            item.preview->sourceImage = basePicture;
            item.preview->engine = engine;
            item.preview->resize(previewWidth, previewHeight);
            item.caption = new QLabel(content);
            item.caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item.caption->setStyleSheet(kCaptionSheet);
            const QString title = QString::fromUtf8(filter->title().c_str());
            // The full title is set first so that adjustSize gives the label its height; then the
            // width is fixed and the text is shortened to fit.
            item.caption->setText(title);
            item.caption->adjustSize();
            item.caption->setFixedWidth(previewWidth);
            item.caption->setText(item.caption->fontMetrics().elidedText(title, Qt::ElideRight, previewWidth));
            ownedWidgets.append(item.caption);
            // Both lists hold the same pointers. clearPreviews deletes the previews through items
            // alone, so section.items must never be used to delete them as well.
            section.items.push_back(item);
            items.push_back(item);
        }
    }
    layoutSections();
    recheckTimerFired();
    recheckTimer.start(kRecheckInterval);
}

// Places every section from the top down and can be called again at any time, since it works only
// from the current size, the sections and the base picture. It ends with a recheck because tiles
// may have come into view or left it.
void TSPreviewChooser::layoutSections()
{
    const int W = width();
    const int H = height();
    background->setGeometry(0, 0, W, H);
    content->resize(W, content->height());

    int cw = previewSize;
    int ch = previewSize;
    // The longer side keeps previewSize and the other follows the shape of the picture: 300 by 200
    // gives a = 1.5, so ch becomes two thirds of previewSize.
    if (basePicture && basePicture->width > 0 && basePicture->height > 0) {
        const float a = static_cast<float>(basePicture->width) / static_cast<float>(basePicture->height);
        if (a >= 1.0f)
            ch = static_cast<int>(static_cast<float>(previewSize) / a);
        else
            cw = static_cast<int>(static_cast<float>(previewSize) * a);
    }
    // The plain division ignores the gaps, so columns are taken off until gaps and margins fit.
    // With W = 1000 and cw = 200 it starts at 5, needing 5 * 224 + 36 = 1156, and settles on 4,
    // needing 932.
    int columns = W / cw;
    while (columns > 1 && columns * (cw + kColumnGap) + 36 > W)
        --columns;
    // The last column has no gap after it. In the example the row is 4 * 224 - 24 = 872 wide,
    // which leaves margins of 64 on both sides.
    const int rowWidth = columns * (cw + kColumnGap) - kColumnGap;
    int leftMargin = 30;
    int rightMargin = 30;
    if (rowWidth < W) {
        leftMargin = (W - rowWidth) / 2;
        rightMargin = W - rowWidth - leftMargin;
    }

    int y = topMargin;
    bool anyShown = false;
    for (PreviewChooserSection& section : sections) {
        if (section.items.empty()) {
            section.titleLabel->hide();
            section.iconLabel->hide();
            section.headerButton->hide();
            continue;
        }
        anyShown = true;
        QLabel* title = section.titleLabel;
        QLabel* icon = section.iconLabel;
        title->move(leftMargin, y);
        title->show();
        icon->setPixmap(section.enabled ? collapsePicture : uncollapsePicture);
        icon->move(title->x() + title->width() + 6, y + (title->height() - icon->height()) / 2);
        icon->show();
        section.headerButton->setFixedWidth(icon->x() + icon->width() - title->x());
        section.headerButton->move(leftMargin, y);
        section.headerButton->show();
        const int first = y + title->height() + 28;

        if (section.enabled) {
            int rowY = first;
            int x = leftMargin;
            int bottom = first;
            for (PreviewChooserItem& item : section.items) {
                // Wraps when the tile would pass the right margin. In the example the fourth tile
                // ends at 736 + 200 = 936, exactly the limit, and stays; the fifth starts a new
                // row below the lowest caption so far.
                if (x + cw > W - rightMargin) {
                    rowY = bottom + kRowGap;
                    x = leftMargin;
                    bottom += kRowGap;
                }
                item.preview->move(x, rowY);
                item.caption->move(x, rowY + ch + kCaptionGap);
                item.preview->show();
                item.caption->show();
                bottom = std::max(bottom, item.caption->geometry().bottom());
                x += cw + kColumnGap;
            }
            y = bottom + kSectionGap;
        } else {
            for (PreviewChooserItem& item : section.items) {
                item.preview->hide();
                item.caption->hide();
                // The release has to happen here, because recheckTimerFired skips hidden previews
                // and would not get to them.
                if (item.preview->renderState() != TSImageWithProcessing::kNothingRendered)
                    item.preview->releaseDetached();
            }
            y = first + 4;
        }
    }
    // With no section shown the height is 0, which also hides the scroller.
    const int contentHeight = anyShown ? y : 0;
    content->resize(W, contentHeight);
    placeOverlayScroller(scroller, content, W, H, contentHeight);
    closeButton->raise();
    menuButton->raise();
    recheckTimerFired();
}

// Starts at most one render and one release per call, so work is spread over the timer ticks and
// the interface stays responsive. The early return leaves the timer as it is, so a running one
// looks again at the next tick; it stops once an idle pass finds nothing to do.
void TSPreviewChooser::recheckTimerFired()
{
    // A preview whose render was started but has not reached the engine yet counts as
    // busy too: the engine alone would look idle.
    if (!engine || engine->isBusy() || (fLastStarted && fLastStarted->hasJobsInFlight()))
        return;
    const int V = height();
    const int f = static_cast<int>(static_cast<float>(V) * 0.25f);
    bool started = false;
    bool released = false;
    for (PreviewChooserItem& item : items) {
        TSImageWithProcessing* preview = item.preview;
        if (preview->isHidden())
            continue;
        // The position within the visible area, since content is moved up by the scroll offset.
        const int t = preview->y() + content->y();
        const int h = preview->height();
        // The area counted as near reaches a quarter of the height beyond each edge: at a height
        // of 800, a tile whose top is at 950 is prepared ahead of scrolling, and one at 1000 is
        // not.
        const bool near = t + h > -f && t < V + f;
        const int state = preview->renderState();
        if (near && state == TSImageWithProcessing::kNothingRendered && !started && !preview->hasJobsInFlight()) {
            GrowArray<ImageMod*> list = baseFilters;
            // The tile's filter is sorted in with the base filters, so it runs at its own stage
            // rather than simply last.
            list.append(item.filter);
            preview->colorProfileFilter = profileClone;
            preview->startRender(sortFiltersByStage(list));
            fLastStarted = preview;
            started = true;
        } else if (!near && state == TSImageWithProcessing::kRendered && !released) {
            preview->releaseDetached();
            released = true;
        }
        if (started && released)
            break;
    }
    if (started || released)
        recheckTimer.start(kRecheckInterval);
    else
        recheckTimer.stop();
}

// The signal carries the section's title and new state to the owner before the tiles are laid out
// again.
void TSPreviewChooser::toggleSection(int index)
{
    if (index < 0 || index >= static_cast<int>(sections.size()))
        return;
    PreviewChooserSection& section = sections[static_cast<std::size_t>(index)];
    section.enabled = !section.enabled;
    emit sectionEnabled(sectionSourceId, section.title, section.enabled);
    layoutSections();
}

// sender() is only set while this runs as a slot, so it cannot be called directly; other code
// should use toggleSection.
void TSPreviewChooser::sectionCollapsePressed()
{
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].headerButton == sender()) {
            toggleSection(static_cast<int>(i));
            return;
        }
}

void TSPreviewChooser::jumpToSection(int index)
{
    if (index < 0 || index >= static_cast<int>(sections.size()))
        return;
    // Unfolding comes first because it lays everything out again, which can change the scroll
    // range read below.
    if (!sections[static_cast<std::size_t>(index)].enabled)
        toggleSection(index);
    // Subtracting topMargin leaves the title as far below the top edge as the first section has
    // when unscrolled.
    const float target = static_cast<float>(sections[static_cast<std::size_t>(index)].titleLabel->y() - topMargin);
    // A section near the end may not reach the top: a target of 860 with a maximum of 400 gives
    // 400. The inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    scroller->value = std::clamp(target, 0.0f, std::max(0.0f, scroller->maximum));
    scroller->updateHandle();
    // The value was written straight into the field, so the signal is emitted by hand to make
    // scrollerScrolled move the content.
    emit scroller->scrolled(scroller->value);
}

// The recheck is called directly because the timer may have stopped after the last idle pass, and
// newly visible tiles would stay blank.
void TSPreviewChooser::scrollerScrolled(float position)
{
    content->move(content->x(), -saturateToInt(position));
    recheckTimerFired();
}

// Can be called repeatedly, also when nothing has been built: the lists are emptied and the
// pointers set to null after deletion. fLastStarted is reset as well, since recheckTimerFired
// would otherwise read a deleted preview.
void TSPreviewChooser::clearPreviews()
{
    recheckTimer.stop();
    fLastStarted = nullptr;
    // Each preview waits for its own jobs before it goes; only then are the base
    // picture, the engine and the clones the jobs use freed.
    for (PreviewChooserItem& item : items)
        delete item.preview;
    items.clear();
    sections.clear();
    for (QWidget* widget : ownedWidgets)
        delete widget;
    ownedWidgets.clear();
    menu->clear();
    sourcePicture = nullptr;
    delete basePicture;
    basePicture = nullptr;
    delete engine;
    engine = nullptr;
    for (ImageMod* filter : baseFilters)
        delete filter;
    baseFilters.clear();
    delete profileClone;
    profileClone = nullptr;
}

void TSPreviewChooser::closeChooser()
{
    recheckTimer.stop();
    clearPreviews();
    if (parentWidget())
        parentWidget()->setFocus();
    hide();
}

void TSPreviewChooser::closeButtonPressed()
{
    closeChooser();
}

void TSPreviewChooser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSections();
    recheckTimerFired();
}

// Other keys are left accepted, as the base handler is not called, so they do not travel on to the
// parent.
void TSPreviewChooser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        closeButtonPressed();
}

void TSPreviewChooser::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel away from the user gives a positive delta but must lower the scroll value,
    // hence the minus sign.
    if (scroller->isVisible())
        scroller->addMomentum(static_cast<float>(-event->angleDelta().y()));
    // Accepted even when nothing can scroll, so that the widget behind the chooser does not react.
    event->accept();
}

void TSPreviewChooser::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (PreviewChooserItem& item : items) {
        TSImageWithProcessing* preview = item.preview;
        // mapTo includes the scroll offset. Tiles of folded sections keep their old place while
        // hidden, so they must be skipped or they would catch clicks.
        if (preview->isHidden() || !QRect(preview->mapTo(this, QPoint(0, 0)), preview->size()).contains(event->pos()))
            continue;
        // Read before clearPreviews, which empties items and leaves the reference item dangling;
        // for the same reason the loop must return rather than go on.
        ImageMod* chosen = item.filter;
        const bool keepAll = keepAllTiles;
        recheckTimer.stop();
        clearPreviews();
        if (parentWidget())
            parentWidget()->setFocus();
        hide();
        // Emitted last, when the chooser is already cleared and hidden, so a receiver may open it
        // again at once.
        emit previewChosen(chosen, keepAll);
        return;
    }
}
