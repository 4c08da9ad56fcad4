/*
 * Turns facts about a photo or clip into label and text lines and builds the dialog that shows
 * them. mediaInfoLines formats the facts, and makeMediaInfoDialog makes one MultiData row per line
 * and passes plain pointers to the form, while the dialog keeps the rows alive. The button row
 * leads through openLocationSearch to mapSearchAddress, which builds the address to open.
 */
#include "mediainfodialog.h"

#include "qtmultidatawidget.h"
#include "stylesheets.h"
#include "webaddresses.h"

#include "utilities/tsstring.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::string printed(const char* format, double value)
{
    // Room for "%f" of any float: the largest has 39 digits before the point, so 46 characters
    // with the six decimals.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string twoDigits(int value)
{
    // Pads a single digit only; 7 becomes "07", while 125 minutes stay "125".
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

// The dialog owns the rows its form points to.
class MediaInfoDialog : public QDialog
{
public:
    using QDialog::QDialog;
    // Destroyed before the QDialog base deletes the child form, so the form must not read its rows
    // while it is being destroyed.
    std::vector<std::unique_ptr<MultiData>> rows;
};

} // namespace

std::vector<MediaInfoLine> mediaInfoLines(const MediaInfoFacts& facts)
{
    std::vector<MediaInfoLine> lines;
    lines.push_back({"File Path:", facts.path.c_str()});
    lines.push_back({"Full Size:", std::to_string(facts.width) + "x" + std::to_string(facts.height)});
    if (facts.isVideo) {
        if (std::isfinite(facts.frameRate)) {
            std::string rate = printed("%f", facts.frameRate);
            // Cuts six decimals to three without rounding: 29.97 as a float prints as "29.969999"
            // and shows as "29.969 FPS".
            lines.push_back({"Frame Rate:", rate.substr(0, rate.size() - 3) + " FPS"});
        }
        if (facts.duration.timescale > 0 && facts.duration.value >= 0) {
            // Whole seconds, the fraction dropped: 45000 / 600 gives 75, shown as "01:15". There
            // is no hour part, so 3725 s shows as "62:05".
            int seconds = int(double(facts.duration.value) / double(facts.duration.timescale));
            lines.push_back({"Duration:", twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60)});
        }
    }
    if (facts.bitDepth > 0)
        lines.push_back({"Bit Depth:", std::to_string(facts.bitDepth)});
    const MediaInfo& info = facts.info;
    if (!info.fDateTaken.empty())
        lines.push_back({"Date Taken:", info.fDateTaken});
    if (info.fExposureNumerator != 0)
        lines.push_back({"Shutter Speed:", std::to_string(info.fExposureNumerator) + "/" +
                                               std::to_string(info.fExposureDenominator)});
    if (info.fFNumber != 0.0f) {
        TSString number = printed("%f", info.fFNumber);
        number.stripTrailingZeros();
        lines.push_back({"Aperture:", "f/" + number});
    }
    if (!info.fCamera.empty())
        lines.push_back({"Camera Model:", info.fCamera});
    if (!info.fLocation.empty())
        lines.push_back({"Show Location", "", true});
    return lines;
}

QString mapSearchAddress(const std::string& location)
{
    // Blanks become "+" before the encoding, which is told to leave "+" alone: "New York, NY" ends
    // as "New+York%2C+NY".
    QByteArray query = QByteArray::fromStdString(location).replace(' ', '+');
    return QString::fromLatin1(kMapSearchWebAddress) + QString::fromLatin1(QUrl::toPercentEncoding(query, "+"));
}

void openLocationSearch(MediaInfo info)
{
    QTimer::singleShot(500, QCoreApplication::instance(), [location = info.fLocation] {
        QDesktopServices::openUrl(QUrl(mapSearchAddress(location), QUrl::StrictMode));
    });
}

QDialog* makeMediaInfoDialog(QWidget* parent, const std::vector<MediaInfoLine>& lines, const MediaInfo& info,
                             const GrowString& windowStyleSheet)
{
    auto* dialog = new MediaInfoDialog(parent);
    dialog->setWindowTitle("Media Info");
    auto* layout = new QVBoxLayout(dialog);

    std::vector<MultiData*> rowPointers;
    for (const MediaInfoLine& line : lines) {
        auto row = std::make_unique<MultiData>(line.label);
        // The action copies the information, since the caller's reference may be gone when the
        // button is pressed.
        if (line.button)
            row->setButtonAction([info] { openLocationSearch(info); });
        else
            row->setText(line.text);
        rowPointers.push_back(row.get());
        dialog->rows.push_back(std::move(row));
    }

    const GrowString buttonSheet = pushButtonStyleSheet(false);
    auto* form = new qtMultiDataWidget(dialog, rowPointers);
    // A QLabel guesses its format by default and would render a path containing tags as rich text.
    // The search covers captions and text rows, so it has to follow the form's construction.
    for (QLabel* label : form->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    form->setStyleSheet(QString::fromUtf8((windowStyleSheet + buttonSheet).c_str()));
    layout->addWidget(form);

    auto* done = new QPushButton("Done", dialog);
    done->setObjectName("doneButton");
    done->setStyleSheet(QString::fromUtf8(buttonSheet.c_str()));
    done->adjustSize();
    // Taken after the sheet is set, because the sheet changes the size hint.
    done->setFixedSize(done->sizeHint());
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignHCenter | Qt::AlignBottom);

    layout->setContentsMargins(15, 25, 15, 25);
    dialog->setMinimumWidth(300);
    return dialog;
}
