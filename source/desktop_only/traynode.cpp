/*
 * Builds one tray tile, paints its title and turns clicks on it into signals that carry the tile.
 * refresh() reads the title, the allowed buttons and the enabled and pinned flags from the filter,
 * then has the update methods rewrite the style sheets; fSelected comes from the tray instead.
 * Pinning changes the filter silently, disabling changes it between two signals, and closing
 * merely asks the tray. A left or middle press grabs the mouse, so the tile must let go again on
 * release or when it is hidden.
 */
#include "traynode.h"

#include "filters/engine/imagemod.h"
#include "tspushbutton.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kButtonSize = 13;
// The shrinking loop in paintEvent stops at this size even when the title still does not fit.
constexpr int kSmallestTitlePixels = 9;

QString sheetText(const GrowString& text)
{
    return QString::fromUtf8(text.c_str());
}

// The sheet of a tile button: its picture, the picture while checked and, when given,
// the picture under the pointer.
GrowString buttonSheet(const char* normal, const char* checked, const char* hover)
{
    GrowString sheet("QPushButton {");
    sheet += "background:none;;";
    sheet += GrowString("border-image: url(:/img/") + normal + ".png);";
    sheet += "border: 0px;";
    sheet += "}";
    if (checked) {
        sheet += "QPushButton:checked {";
        sheet += GrowString("border-image: url(:/img/") + checked + ".png);";
        sheet += "}";
    }
    // The checked and hover rules weigh the same in a Qt style sheet, so the later one wins. A
    // checked pin or disable button is therefore given no hover picture, or the pointer would hide
    // its checked state.
    if (hover) {
        sheet += "QPushButton:hover {";
        sheet += GrowString("border-image: url(:/img/") + hover + ".png);";
        sheet += "}";
    }
    return sheet;
}

// A selected look shows the selection, not the look.
const char* skinPicture(TileKind kind, bool selected)
{
    switch (kind) {
    case TileKind::Compound:
        return selected ? "traynodesel_combo_cin" : "traynode_combo";
    case TileKind::Selector:
        return selected ? "traynode_selector_sel_cin" : "traynode_selector";
    case TileKind::Look:
        return selected ? "traynodesel_cin" : "traynode_camera";
    default:
        return selected ? "traynodesel_cin" : "traynode";
    }
}

TSPushButton* tileButton(QWidget* tile, int x)
{
    auto* button = new TSPushButton(tile);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    button->move(x, 8);
    return button;
}

} // namespace

TrayNodeLabel::TrayNodeLabel(QWidget* parent, int inset)
    : QLabel(parent)
    , fText("")
    , fInset(inset)
{ }

void TrayNodeLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is not called: the title is fText, not the label's text, so a change
    // of fText or fOpacity shows after an update().
    QPainter painter(this);
    painter.setOpacity(fOpacity);
    painter.setPen(palette().color(foregroundRole()));
    const QString text = QString::fromUtf8(fText.c_str());
    // The label covers the whole tile, extra width included. A compound tile is 100 wide with an
    // inset of 4, so the centre moves from 50 to 46, the middle of the 92 wide card.
    QRect r = rect().translated(-fInset, 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont titleFont = font();
    const QRect measured = QFontMetrics(titleFont).boundingRect(r, flags, text);
    // A title of two lines or more may come closer to the tile's bottom edge.
    r.adjust(10, 16, -10, measured.height() >= 20 ? -7 : -12);
    // Our sans runs wider than the one the sheets name: a title that would need three
    // lines, and run into the buttons, or that has a word wider than the box, which
    // would be cut, is set smaller until it fits.
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        const QRect needed = metrics.boundingRect(r, flags, text);
        return needed.height() <= 2 * metrics.height() && needed.width() <= r.width();
    };
    // QFontInfo gives the real pixel size even when the font was set in points, where
    // QFont::pixelSize() would return -1. A 12 pixel title is tried at 12, 11 and 10 and is left
    // at 9 if none of these fits.
    for (int pixels = QFontInfo(titleFont).pixelSize(); pixels > kSmallestTitlePixels && !fits(titleFont);)
        titleFont.setPixelSize(--pixels);
    painter.setFont(titleFont);
    painter.drawText(r, flags, text);
}

TrayNode::TrayNode(ImageMod* filter, QWidget* parent)
    : QWidget(parent)
    , fFilter(filter)
    , fKind(kindOf(*filter))
{
    // The kind, and with it the width, is settled here; refresh() does not work it out again.
    const int e = extraWidth(fKind);
    const int width = kTileWidth + e;
    setFixedSize(width, kTileHeight);
    setContentsMargins(0, 0, e, 0);

    fBackgroundLabel = new QLabel(this);
    fBackgroundLabel->setContentsMargins(0, 0, 0, 0);
    fBackgroundLabel->setFixedSize(width, kTileHeight);
    fBackgroundLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fNameLabel = new TrayNodeLabel(this, e / 2);
    fNameLabel->setGeometry(rect());

    fCloseButton = tileButton(this, 7);
    fCloseButton->setStyleSheet(sheetText(buttonSheet("traynodeclosebutton", nullptr, "traynodeclosebuttondown")));
    // Subtracting the extra width keeps the buttons on the card: the disable button lands at 92 -
    // 13 - 8 = 71 on a plain tile and at 100 - 13 - 8 - 8 = 71 on a compound one, with the pin
    // button at 56.
    fDisableButton = tileButton(this, width - kButtonSize - e - 8);
    fDisableButton->setCheckable(true);
    fPinButton = tileButton(this, fDisableButton->x() - 15);
    fPinButton->setCheckable(true);

    connect(fPinButton, &QPushButton::released, this, &TrayNode::pinButtonPressed);
    connect(fDisableButton, &QPushButton::released, this, &TrayNode::disableButtonPressed);
    connect(fCloseButton, &QPushButton::released, this, &TrayNode::closeButtonPressed);
    setMouseTracking(true);
    refresh();
}

TileKind TrayNode::kindOf(const ImageMod& filter)
{
    switch (filter.kind()) {
    case kKindCompound:
        return TileKind::Compound;
    case kKindFilmLook:
        return TileKind::Look;
    case kKindSelector:
        return TileKind::Selector;
    default:
        return TileKind::Plain;
    }
}

int TrayNode::extraWidth(TileKind kind)
{
    switch (kind) {
    case TileKind::Compound:
        return 8;
    case TileKind::Selector:
        return 7;
    default:
        return 0;
    }
}

void TrayNode::refresh()
{
    fNameLabel->fText = fFilter->title();
    fCloseButton->setVisible(fFilter->canClose());
    fDisableButton->setVisible(fFilter->canDisable());
    updateDisableButton();
    updateStyle();
    updatePinButton();
    fNameLabel->update();
}

void TrayNode::updateStyle()
{
    const GrowString image
        = GrowString("border-image: url(:/img/") + skinPicture(fKind, fSelected) + ".png) 20 40 20 40;";
    GrowString sheet("");
    if (fSelected) {
        sheet += image;
        sheet += "color:#ffffff;";
        sheet += "background:none;";
    } else {
        sheet += "QWidget {";
        sheet += image;
        sheet += "background:none;";
        sheet += "color:#000000;";
        sheet += "}";
    }
    fBackgroundLabel->setStyleSheet(sheetText(sheet));
    // The title is the background's sibling, so it takes the same text colour itself;
    // the window's sheet would otherwise draw it white on the light tiles.
    fNameLabel->setStyleSheet(fSelected ? "color:#ffffff;background:none;" : "color:#000000;background:none;");
}

void TrayNode::updatePinButton()
{
    const bool pinned = fFilter->pinned;
    fPinButton->setStyleSheet(sheetText(
        buttonSheet("traynodepinbutton", "traynodepinbuttondown", pinned ? nullptr : "traynodepinbuttonhigh")));
    // A checkable button toggles itself when clicked; setting the state here ties it to the
    // filter's flag again.
    fPinButton->setChecked(pinned);
}

void TrayNode::updateDisableButton()
{
    // The button is checked while the filter is off, the reverse of the enabled flag.
    const bool disabled = !fFilter->enabled;
    fNameLabel->fOpacity = disabled ? 0.2f : 1.0f;
    fNameLabel->update();
    fDisableButton->setStyleSheet(sheetText(buttonSheet(
        "traynodedisablebutton", "traynodeenablebutton", disabled ? nullptr : "traynodedisablebuttonhigh")));
    fDisableButton->setChecked(disabled);
}

void TrayNode::pinButtonPressed()
{
    fFilter->pinned = !fFilter->pinned;
    updatePinButton();
}

void TrayNode::disableButtonPressed()
{
    // Sent before the flag flips, so that the undo snapshot the tray takes in response still holds
    // the old state.
    emit nodeEnabledWillChange(this);
    fFilter->enabled = !fFilter->enabled;
    updateDisableButton();
    emit nodeEnabledChanged(this);
}

void TrayNode::closeButtonPressed()
{
    emit nodeCloseRequested(this);
}

void TrayNode::mousePressEvent(QMouseEvent* event)
{
    // An accepted press stops here. Passed on, it would reach the tray's own mousePressEvent,
    // which clears the selection.
    event->accept();
    if (event->button() == Qt::RightButton) {
        emit nodeRightClicked(this);
        return;
    }
    fPressPosition = event->globalPos();
    // The grab keeps a drag coming to this tile when the pointer leaves it. The tile has no move
    // handler, so Qt passes the moves up to the tray, which does the dragging.
    grabMouse();
    emit nodePressed(this);
}

void TrayNode::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    releaseMouse();
    emit nodeReleased(this);
}

void TrayNode::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default handler would treat the double click as another press, with a second grab and
    // nodePressed; this override avoids both.
    event->accept();
    emit nodeDoubleClicked(this);
}

void TrayNode::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fNameLabel->setGeometry(rect());
}

void TrayNode::hideEvent(QHideEvent* event)
{
    if (mouseGrabber() == this)
        releaseMouse();
    QWidget::hideEvent(event);
}
