/*
 * Checks the media info dialog in two stages: first the lines of label and text that
 * mediaInfoLines makes from plain facts, with no window involved, then the dialog built from such
 * lines. The line tests start from photo(), change single facts and compare the whole flattened
 * list, so order and left-out lines count too. The dialog test clicks real buttons, with a
 * UrlCatcher registered for https links so that no browser opens.
 */
#include "mediainfodialog.h"

#include "qtmultidatawidget.h"
#include "webaddresses.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Turns the lines into pairs that can be compared as a whole. A button line gets "<button>" in
// place of its text, so whatever text it carries is not compared.
Lines flattened(const std::vector<MediaInfoLine>& lines)
{
    Lines out;
    for (const MediaInfoLine& line : lines)
        out.emplace_back(line.label, line.button ? "<button>" : line.text);
    return out;
}

MediaInfoFacts photo()
{
    MediaInfoFacts facts;
    facts.path = "/photos/a b.jpg";
    facts.width = 6000;
    facts.height = 4000;
    facts.bitDepth = 8;
    return facts;
}

TEST(MediaInfoLines, APhotoWithoutMetadataHasPathSizeAndDepthOnly)
{
    EXPECT_EQ(flattened(mediaInfoLines(photo())),
              (Lines{{"File Path:", "/photos/a b.jpg"}, {"Full Size:", "6000x4000"}, {"Bit Depth:", "8"}}));
}

TEST(MediaInfoLines, CaptureDataOfAPhoto)
{
    MediaInfoFacts facts = photo();
    // A depth of 0 counts as unknown and drops the "Bit Depth:" line.
    facts.bitDepth = 0;
    facts.info.fDateTaken = "2026/12/24 10:11:12";
    facts.info.fExposureNumerator = 1;
    facts.info.fExposureDenominator = 250;
    facts.info.fFNumber = 5.6f;
    facts.info.fCamera = "Maker Model";
    facts.info.fLocation = "48.85825 N 2.2945 E";
    EXPECT_EQ(flattened(mediaInfoLines(facts)),
              (Lines{{"File Path:", "/photos/a b.jpg"},
                     {"Full Size:", "6000x4000"},
                     {"Date Taken:", "2026/12/24 10:11:12"},
                     {"Shutter Speed:", "1/250"},
                     {"Aperture:", "f/5.6"},
                     {"Camera Model:", "Maker Model"},
                     {"Show Location", "<button>"}}));

    facts.info.fFNumber = 8.0f;
    // Index 4 is the aperture, after path, size, date and shutter speed. A whole f-number is
    // written without decimals, "f/8" and not "f/8.0".
    EXPECT_EQ(mediaInfoLines(facts)[4].text, "f/8");
}

TEST(MediaInfoLines, FrameRateAndDurationOfAVideo)
{
    struct Case
    {
        float rate;
        VideoLoaderSaverTime duration;
        Lines expected; // the lines after "Full Size:"
    };
    // The duration is value / timescale in whole seconds, cut and not rounded: 1856 / 10 = 185.6
    // gives 185 s, "03:05". Minutes run on past the hour: 3725 s is 62 * 60 + 5, "62:05". A rate
    // that is not finite or a duration that makes no sense drops its own line only, so the NaN
    // case keeps 60 / 30 = 2 s.
    const Case cases[] = {
        {25.0f, {3725, 1}, {{"Frame Rate:", "25.000 FPS"}, {"Duration:", "62:05"}}},
        {29.97003f, {1856, 10}, {{"Frame Rate:", "29.970 FPS"}, {"Duration:", "03:05"}}},
        {30.0f, {5, 0}, {{"Frame Rate:", "30.000 FPS"}}},        // no timescale
        {30.0f, {-30, 30}, {{"Frame Rate:", "30.000 FPS"}}},     // negative
        {std::numeric_limits<float>::quiet_NaN(), {60, 30}, {{"Duration:", "00:02"}}},
        {std::numeric_limits<float>::infinity(), {60, -30}, {}},
    };
    for (const Case& c : cases) {
        MediaInfoFacts facts = photo();
        facts.bitDepth = 0;
        facts.isVideo = true;
        facts.frameRate = c.rate;
        facts.duration = c.duration;
        Lines lines = flattened(mediaInfoLines(facts));
        // Skips the path and size lines. The depth was set to 0 above so that no depth line comes
        // between them and the expected ones.
        EXPECT_EQ(Lines(lines.begin() + 2, lines.end()), c.expected) << c.rate << " " << c.duration.value;
    }
}

// Receives what the dialog asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, "open", so it has to be a slot known to the
    // meta-object; that is why the .moc file is included at the end.
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(MediaInfoDialog, ShowLocationOpensTheMapSearchHalfASecondLater)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");

    // Each space becomes its own plus sign, so two give "++", and &, =, < and > are
    // percent-encoded so that they cannot act as address syntax.
    EXPECT_EQ(mapSearchAddress("48.8 N  2.29 E&x=<1>"),
              QString(kMapSearchWebAddress) + "48.8+N++2.29+E%26x%3D%3C1%3E");
    EXPECT_TRUE(QString(kMapSearchWebAddress).endsWith("/maps/search/"));

    MediaInfoFacts facts = photo();
    facts.path = "<b>bold</b>.jpg";
    facts.info.fLocation = "48.85825 N 2.2945 E";
    QWidget parent;
    QDialog* dialog = makeMediaInfoDialog(&parent, mediaInfoLines(facts), facts.info, "");
    dialog->show();
    EXPECT_GE(dialog->width(), 300);

    // Names from outside are shown as they are.
    auto* form = dialog->findChild<qtMultiDataWidget*>();
    ASSERT_NE(form, nullptr);
    auto* pathText = qobject_cast<QLabel*>(form->rows[0].widgets[0]);
    ASSERT_NE(pathText, nullptr);
    // With QLabel's default format the tags in this name would be taken as markup and the label
    // would show a bold word instead of the file name.
    EXPECT_EQ(pathText->textFormat(), Qt::PlainText);
    EXPECT_EQ(pathText->text(), "<b>bold</b>.jpg");

    QPushButton* show = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "Show Location")
            show = button;
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Events were handled once after the click, so an address opened at once would already have
    // been caught.
    EXPECT_TRUE(catcher.opened.empty()); // not before the wait

    QElapsedTimer waited;
    waited.start();
    // Polls for up to five seconds, so a slow machine does not fail the test; qWait runs the event
    // loop, which the delayed opening needs.
    while (catcher.opened.empty() && waited.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(catcher.opened.size(), 1u);
    EXPECT_EQ(catcher.opened[0].toString(QUrl::FullyEncoded),
              QString(kMapSearchWebAddress) + "48.85825+N+2.2945+E");

    auto* done = dialog->findChild<QPushButton*>("doneButton");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    // The result has to be read before the dialog is deleted below.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    delete dialog;
    QDesktopServices::unsetUrlHandler("https");
}

} // namespace

#include "mediainfodialog_test.moc"
