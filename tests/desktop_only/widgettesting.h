#pragma once

// Helpers of the widget tests: what a widget paints, on a transparent canvas, and a log
// of the tile-control signals in the order they came.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

// The widget's own painting and its children, without a window background.
inline QImage paintedPixels(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The smallest rectangle holding every pixel that is not fully transparent.
inline QRect paintedBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Records "start" for editingStarted and "change" for the change signal of a control,
// checking that each carries the control itself.
template <typename Control>
struct EditLog
{
    template <typename Signal>
    EditLog(Control& control, Signal changed)
    {
        QObject::connect(&control, &Control::editingStarted, [this, &control](QWidget* sender) {
            events.push_back(sender == &control ? "start" : "start from another");
        });
        QObject::connect(&control, changed, [this, &control](QWidget* sender) {
            events.push_back(sender == &control ? "change" : "change from another");
        });
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;
