/*
 * Builds tiles around small test filters and checks a tile from three sides: its fields and child
 * geometry, the signals it sends, and the pixels it paints. The filter holds the state and the
 * tile reflects it, so tests that write a flag into the filter or the tile call refresh or
 * updateStyle before looking. Clicks take the opposite way, from a button through the tile into
 * the filter. Picture tests compare two renderings or sample chosen pixels, which keeps them
 * independent of stored images.
 */
#include "traynode.h"

#include "trayfilters.h"
#include "tspushbutton.h"
#include "widgettesting.h"

#include <QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the tile's signals in order.
struct NodeLog
{
    // The connections keep the log's address and have no context object, so they last as long as
    // the node. The log must stay where it is while the node can still signal.
    explicit NodeLog(TrayNode& node)
    {
        // Makes one slot per signal. The inner lambda copies the name pointer, which points to a
        // string literal and so outlives this constructor; a sender other than the watched node is
        // logged as "other" and fails the comparison.
        const auto record = [this, &node](const char* name) {
            return [this, &node, name](TrayNode* sender) { events.push_back(sender == &node ? name : "other"); };
        };
        QObject::connect(&node, &TrayNode::nodeCloseRequested, record("close"));
        QObject::connect(&node, &TrayNode::nodeEnabledWillChange, record("will change"));
        QObject::connect(&node, &TrayNode::nodeEnabledChanged, record("changed"));
        QObject::connect(&node, &TrayNode::nodePressed, record("pressed"));
        QObject::connect(&node, &TrayNode::nodeDoubleClicked, record("double"));
        QObject::connect(&node, &TrayNode::nodeRightClicked, record("right"));
        QObject::connect(&node, &TrayNode::nodeReleased, record("released"));
    }
    Events events;
};

// The integer weights add up to 1000, so the result stays in 0 to 255: white gives 255 x 1000 /
// 1000 = 255.
int luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// How far the tile's title pixels lie from the same tile without a title: the largest
// luma difference, and its sign (+1 lighter, -1 darker).
struct TitleInk
{
    // Both stay 0 when the title leaves no trace in the picture, which fails the checks for a sign
    // of +1 or -1.
    int strongest = 0;
    int sign = 0;
};

// Renders one node twice, with and without its text, so that card, buttons and selection colour
// cancel out and the title alone is left in the difference. A new node is built for each call and
// takes up the filter's present state.
TitleInk titleInk(ImageMod& filter, bool selected)
{
    TrayNode node(&filter, nullptr);
    node.fSelected = selected;
    node.refresh();
    const QImage titled = node.grab().toImage();
    node.fNameLabel->fText = "";
    const QImage blank = node.grab().toImage();
    TitleInk ink;
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x) {
            // Positive where the title makes the pixel lighter, negative where it makes it darker.
            const int d = luma(titled.pixel(x, y)) - luma(blank.pixel(x, y));
            // The sign belongs to the strongest pixel, not to an average, so weak pixels at the
            // edges of the letters cannot turn it.
            if (std::abs(d) > ink.strongest) {
                ink.strongest = std::abs(d);
                ink.sign = d > 0 ? 1 : -1;
            }
        }
    return ink;
}

TEST(TrayNodeTest, SizeAndButtonsFollowTheKind)
{
    struct Case
    {
        int kind;
        TileKind tileKind;
        int width;
    };
    const Case cases[] = {
        { kKindPlain, TileKind::Plain, 92 },
        { kKindBorder, TileKind::Plain, 92 },
        { kKindFilmLook, TileKind::Look, 92 },
        { kKindCompound, TileKind::Compound, 100 },
        { kKindSelector, TileKind::Selector, 99 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TrayTestFilter filter("Filter", kStageAdjustments, c.kind);
        TrayNode node(&filter, nullptr);
        EXPECT_EQ(node.fKind, c.tileKind);
        EXPECT_EQ(node.size(), QSize(c.width, 65));
        EXPECT_EQ(node.fBackgroundLabel->size(), node.size());
        EXPECT_EQ(node.fCloseButton->geometry(), QRect(7, 8, 13, 13));
        // The buttons keep to the 92-pixel card whatever the tile's width: 71 + 13 leaves 8 pixels
        // to the card's right edge, also on a tile 99 or 100 wide.
        EXPECT_EQ(node.fDisableButton->geometry(), QRect(71, 8, 13, 13));
        EXPECT_EQ(node.fPinButton->geometry(), QRect(56, 8, 13, 13));
        // Half the extra width in whole pixels: 0 for 92, 4 for 100, and 3 for 99, where 7 / 2 is
        // rounded down.
        EXPECT_EQ(node.fNameLabel->fInset, (c.width - 92) / 2);
        EXPECT_FALSE(node.fSelected);
    }
}

// A filter that cannot be closed or disabled.
class FixedFilter : public TrayTestFilter
{
public:
    FixedFilter()
        : TrayTestFilter("Fixed")
    { }
    bool canClose() const override { return false; }
    bool canDisable() const override { return false; }
};

TEST(TrayNodeTest, ButtonsShowTheFilterState)
{
    FixedFilter fixed;
    TrayNode fixedNode(&fixed, nullptr);
    // isHidden tells whether the button itself was hidden. isVisible would be false for every
    // button here, because the node is not on screen.
    EXPECT_TRUE(fixedNode.fCloseButton->isHidden());
    EXPECT_TRUE(fixedNode.fDisableButton->isHidden());
    EXPECT_FALSE(fixedNode.fPinButton->isHidden());

    TrayTestFilter filter("Exposure");
    TrayNode node(&filter, nullptr);
    EXPECT_FALSE(node.fCloseButton->isHidden());
    EXPECT_FLOAT_EQ(node.fNameLabel->fOpacity, 1.0f);
    EXPECT_FALSE(node.fDisableButton->isChecked());
    EXPECT_TRUE(node.fDisableButton->styleSheet().contains(":hover"));
    EXPECT_TRUE(node.fPinButton->styleSheet().contains(":hover"));

    // Disabled: a dimmed title, the button checked and without a hover picture.
    filter.enabled = false;
    filter.pinned = true;
    // The flags were written straight into the filter, so the tile has to be told to read them
    // again.
    node.refresh();
    EXPECT_FLOAT_EQ(node.fNameLabel->fOpacity, 0.2f);
    EXPECT_TRUE(node.fDisableButton->isChecked());
    EXPECT_FALSE(node.fDisableButton->styleSheet().contains(":hover"));
    EXPECT_TRUE(node.fPinButton->isChecked());
    EXPECT_FALSE(node.fPinButton->styleSheet().contains(":hover"));
    EXPECT_EQ(node.fNameLabel->fText.c_str(), std::string("Exposure"));
}

TEST(TrayNodeTest, ButtonClicks)
{
    TrayTestFilter filter("Exposure");
    TrayNode node(&filter, nullptr);
    NodeLog log(node);
    // Starts with the value expected later, so this flag alone would not show that the signal
    // came; the logged "will change" does.
    bool enabledBetween = true;
    QObject::connect(&node, &TrayNode::nodeEnabledWillChange, [&] { enabledBetween = filter.enabled; });

    QTest::mouseClick(node.fDisableButton, Qt::LeftButton);
    EXPECT_EQ(log.events, (Events { "will change", "changed" }));
    EXPECT_TRUE(enabledBetween); // the tray records the state before the change
    EXPECT_FALSE(filter.enabled);
    EXPECT_TRUE(node.fDisableButton->isChecked());
    EXPECT_FLOAT_EQ(node.fNameLabel->fOpacity, 0.2f);

    log.events.clear();
    QTest::mouseClick(node.fPinButton, Qt::LeftButton);
    EXPECT_TRUE(filter.pinned);
    EXPECT_TRUE(node.fPinButton->isChecked());
    EXPECT_TRUE(log.events.empty()); // no signal, no undo entry
    QTest::mouseClick(node.fPinButton, Qt::LeftButton);
    EXPECT_FALSE(filter.pinned);
    EXPECT_FALSE(node.fPinButton->isChecked());

    // The two pin clicks logged nothing, so "close" is the sole entry. The tile just asks to be
    // closed; removing it is left to the receiver.
    QTest::mouseClick(node.fCloseButton, Qt::LeftButton);
    EXPECT_EQ(log.events, (Events { "close" }));
}

TEST(TrayNodeTest, PressesGrabTheMouseExceptTheRightOne)
{
    QWidget window;
    window.resize(200, 100);
    TrayTestFilter filter("Exposure");
    auto* node = new TrayNode(&filter, &window);
    // A widget has to be visible to grab the mouse, so the window is shown before the first press.
    window.show();
    NodeLog log(*node);

    QTest::mousePress(node, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseRelease(node, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    // The release is reported for the right button too, with no "pressed" before it, so a receiver
    // must cope with a release that ends no press.
    EXPECT_EQ(log.events, (Events { "right", "released" }));

    log.events.clear();
    QTest::mousePress(node, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(QWidget::mouseGrabber(), node);
    // Kept in global coordinates, so the press position still holds when the tile itself moves
    // under the cursor.
    EXPECT_EQ(node->fPressPosition, node->mapToGlobal(QPoint(40, 40)));
    QTest::mouseRelease(node, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseDClick(node, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    // The double click adds a single "double" here, without a second "pressed" or "released".
    EXPECT_EQ(log.events, (Events { "pressed", "released", "double" }));

    // A tile hidden while it holds the mouse lets it go.
    QTest::mousePress(node, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    node->hide();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(TrayNodeTest, OneLineTitlesSitHigherThanTwoLineOnes)
{
    // The title is centred in the tile less 10 at each side, 16 at the top and 12 at
    // the bottom, or 7 when it wraps; a compound's and a mask's shift left by half the
    // extra width, over the card.
    struct Case
    {
        const char* title;
        int kind;
        int bottom;
    };
    const Case cases[] = {
        { "Exposure", kKindPlain, 12 },
        { "Black and White", kKindPlain, 7 },
        // The lines are counted at the tile's whole width: one there, two in the box.
        { "Color Wheels", kKindPlain, 12 },
        { "Group", kKindCompound, 12 },
        { "Luminance Mask", kKindSelector, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TrayTestFilter filter(c.title, kStageAdjustments, c.kind);
        TrayNode node(&filter, nullptr);
        TrayNodeLabel& label = *node.fNameLabel;
        ASSERT_EQ(label.size(), node.size());
        QImage expected(label.size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels; without the fill the comparison below would depend on
        // what was in memory.
        expected.fill(Qt::transparent);
        {
            // The inner block destroys the painter, and so ends the painting, before the picture
            // is compared.
            QPainter painter(&expected);
            painter.setFont(label.font());
            painter.setPen(Qt::black);
            // A plain tile gives a box 72 wide, from 10 to 82. A compound, 100 wide with an inset
            // of 4, gives one from 6 to 86, whose centre is again x 46, the middle of the card.
            const QRect box = label.rect().translated(-label.fInset, 0).adjusted(10, 16, -10, -c.bottom);
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(c.title));
        }
        EXPECT_EQ(paintedPixels(label), expected);
    }
}

TEST(TrayNodeTest, LongTitlesShrinkToFitBetweenTheButtonsAndTheEdges)
{
    // Three lines at the tile's own size, or a word wider than the box.
    for (const char* title : { "Shadows and Highlights", "Colorization" }) {
        SCOPED_TRACE(title);
        TrayTestFilter filter(title);
        TrayNode node(&filter, nullptr);
        const QFontMetrics metrics(node.fNameLabel->font());
        // 72 is the card's 92 less 10 at each side. The height of 100 is only room for the layout
        // and does not limit the lines.
        const QRect needed = metrics.boundingRect(QRect(0, 0, 72, 100), Qt::TextWordWrap, title);
        // Makes sure the title really does not fit at the label's own font size; otherwise the
        // bounds below would say nothing about shrinking.
        ASSERT_TRUE(needed.height() > 2 * metrics.height() || needed.width() > 72);
        const QRect ink = paintedBounds(paintedPixels(*node.fNameLabel));
        EXPECT_GE(ink.top(), 8 + 13); // below the buttons
        EXPECT_LE(ink.bottom(), 65 - 7);
        EXPECT_GE(ink.left(), 10);
        EXPECT_LE(ink.right(), 92 - 10);
    }
}

TEST(TrayNodeTest, SkinsTellTheKindsAndTheSelectionApart)
{
    // The filter has an empty name, so the sampled pixel shows the card and no letter of a title.
    const auto centre = [](int kind, bool selected) {
        TrayTestFilter filter("", kStageAdjustments, kind);
        TrayNode node(&filter, nullptr);
        node.fSelected = selected;
        node.updateStyle();
        return node.grab().toImage().pixel(46, 45);
    };
    const QRgb plain = centre(kKindPlain, false);
    const QRgb look = centre(kKindFilmLook, false);
    EXPECT_LT(std::abs(qRed(plain) - qBlue(plain)), 8); // grey
    EXPECT_GT(qRed(look), qBlue(look) + 10); // warm
    for (int kind : { kKindPlain, kKindFilmLook, kKindCompound, kKindSelector }) {
        const QRgb selected = centre(kind, true);
        EXPECT_GT(qBlue(selected), qRed(selected) + 60) << kind; // the blue of selection
        EXPECT_EQ(selected, centre(kKindPlain, true)) << kind;
    }

    // The extra width shows a second card behind a compound and the mask beside a mask.
    const auto edge = [](int kind) {
        // Samples 3 pixels from the right edge, x 97 on a compound and 96 on a mask, both beyond
        // the 92 pixels of the card.
        TrayTestFilter filter("", kStageAdjustments, kind);
        TrayNode node(&filter, nullptr);
        return node.grab().toImage().pixel(node.width() - 3, 50);
    };
    EXPECT_GT(qAlpha(edge(kKindCompound)), 200);
    EXPECT_GT(qAlpha(edge(kKindSelector)), 200);
    EXPECT_NE(edge(kKindCompound), edge(kKindSelector));
}

TEST(TrayNodeTest, TitlesAreDarkOnPlainTilesAndLightWhenSelected)
{
    // The window's sheet makes text white; the tiles keep their own colours.
    const ScopedApplicationSheet sheet;
    TrayTestFilter filter("Exposure");
    const TitleInk plain = titleInk(filter, false);
    const TitleInk selected = titleInk(filter, true);
    EXPECT_EQ(plain.sign, -1);
    EXPECT_GT(plain.strongest, 120);
    EXPECT_EQ(selected.sign, 1);
    EXPECT_GT(selected.strongest, 80);

    filter.enabled = false;
    // At an opacity of 0.2 about a fifth of the contrast is left. A title with a difference of 200
    // would drop to about 40, under the limit of 50 that a quarter allows.
    const TitleInk dimmed = titleInk(filter, false);
    EXPECT_GT(dimmed.strongest, 0);
    EXPECT_LE(dimmed.strongest, plain.strongest / 4);
}

} // namespace
