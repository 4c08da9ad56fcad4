#pragma once

// TSToolTipBox: the rich hover box beside the side panel, and the description boxes of
// the tile controls. On one skinned background it stacks a small picture of the current
// photo rendered through the given filters, a bold title and a description. When the
// hovered filter is animated the picture plays: a single-shot timer renders the next frame
// after each one, while the box is shown.
//
// The owner sets sourceImage (and displayProfile) first, then calls showInfo, then
// layoutContents, places the box and shows it. Rendering runs on the GUI thread, through
// the box's own render state.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QTimer>
#include <QWidget>

class FloatImage;
class ImageMod;
class ImageModColorProfile;
class ProcessedImageState;
class QImage;
class QLabel;

class TSToolTipBox : public QWidget
{
    Q_OBJECT

public:
    explicit TSToolTipBox(QWidget* parent);
    ~TSToolTipBox() override;

    // Replaces everything shown. With a source image and filters the picture is rendered
    // through them; with an animated filter (the list's entry that has animators) through
    // clones of them, one frame per timer shot. The title is shown as plain text in bold,
    // the text as given (it may hold line-break markup).
    void showInfo(const GrowString& title, const GrowString& text, const GrowArray<ImageMod*>* filters,
                  ImageMod* animated);
    // Sizes the box to its parts and stacks them: picture, title, text.
    void layoutContents();
    // Renders one still picture of the source through the filters.
    void renderPreview(const GrowArray<ImageMod*>& filters);
    // The logical size the picture may take; the owner sizes its source from it.
    int previewWidth() const { return maxPreviewWidth; }
    int previewHeight() const { return maxPreviewHeight; }

    QLabel* textLabel;
    QLabel* titleLabel;
    QLabel* previewLabel;
    QLabel* backgroundLabel;
    ProcessedImageState* renderState;            // owned; the owner may clear its cache
    FloatImage* sourceImage = nullptr;           // not owned; null: no picture
    GrowString title;                            // as shown (HTML)
    GrowString text;
    int boxWidth = 350;
    int margin = 10;
    int gap = 20;
    int maxPreviewWidth = 350;
    int maxPreviewHeight = 300;
    int frameInterval = 100; // ms
    int frameNumber = 0;
    FloatImage* scaledSource = nullptr; // owned: the source through the geometry filters
    FloatImage* result = nullptr;       // owned
    QImage* displayImage = nullptr;     // owned
    GrowArray<ImageMod*> filterClones;  // owned
    GrowArray<ImageMod*> animatedClones; // entries of filterClones
    ImageModColorProfile* displayProfile = nullptr; // not owned; null: no conversion
    bool hasText = false;
    bool hasPreview = false;
    bool hasTitle = false;
    QTimer animationTimer;

signals:
    void buttonPressed(QWidget* widget);

public slots:
    void onClicked();
    void animationTimerFired();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void deleteClones();
};
