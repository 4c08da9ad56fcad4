#pragma once

// Helpers of the widget tests: what a widget paints, on a transparent canvas, a log of
// the tile-control signals in the order they came, pointer events delivered straight
// to a widget, and answers to modal dialogs.

#include "applicationstartup.h"
#include "dialogwindow.h"
#include "stylesheets.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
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

// Every emission of a signal with its arguments, whatever their types (a QSignalSpy
// needs them registered with the meta-type system).
template <typename Sender, typename... Args>
struct SignalLog
{
    SignalLog(Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, [this](Args... args) { calls.emplace_back(args...); });
    }
    size_t count() const { return calls.size(); }
    std::vector<std::tuple<std::decay_t<Args>...>> calls;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
    Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void moveMouse(QWidget* widget, QPoint pos, Qt::MouseButtons held = Qt::NoButton)
{
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, held);
}

inline void sendWheel(QWidget* widget, QPoint pos, int angleDelta)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

inline void sendEnterLeave(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// The bounding box of the pixels that differ, empty when none does.
inline QRect differingPixels(const QImage& a, const QImage& b)
{
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline QImage grabImage(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The program's own palette while it lives (the tests otherwise run with Qt's light
// default): what a window shows where no style sheet colours it.
class ProgramPalette
{
public:
    ProgramPalette() : saved_(QApplication::palette()) { QApplication::setPalette(themePalette(saved_)); }
    ~ProgramPalette() { QApplication::setPalette(saved_); }
    ProgramPalette(const ProgramPalette&) = delete;
    ProgramPalette& operator=(const ProgramPalette&) = delete;

private:
    QPalette saved_;
};

// The WCAG relative luminance of an sRGB colour: 0 for black, 1 for white.
inline double relativeLuminance(QRgb colour)
{
    const auto linear = [](int sample) {
        const double c = sample / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// The WCAG contrast ratio of two colours, 1 (the same) to 21 (black on white).
inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well text reads in an area of a grab: the area's most common colour is taken as
// the background, and the pixel that stands out most from it as the colour of the
// glyphs' cores (the antialiased rims lie between the two). 1 when the area is plain.
inline double textContrast(const QImage& image, QRect area)
{
    area &= image.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty())
        return 1.0;
    QRgb background = counts.begin()->first;
    for (const auto& [colour, count] : counts)
        if (count > counts[background])
            background = colour;
    double best = 1.0;
    for (const auto& [colour, count] : counts)
        best = std::max(best, contrastRatio(colour, background));
    return best;
}

// The lowest text contrast among the enabled, visible labels with text of a window, as
// the window shows them; the label is named in the message of a failed expectation.
inline double lowestLabelContrast(QWidget& window, QString* weakest = nullptr)
{
    const QImage shot = grabImage(window);
    double lowest = 21.0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || !label->isEnabled() || label->text().trimmed().isEmpty())
            continue;
        const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
        const double contrast = textContrast(shot, area);
        if (contrast < lowest) {
            lowest = contrast;
            if (weakest)
                *weakest = label->text();
        }
    }
    return lowest;
}

// Answers the next modal dialog of a kind: once it is up, the action gets it and closes
// it (accepting or rejecting), so that the call that ran it returns.
template <typename Dialog>
void answerNextModal(std::function<void(Dialog*)> action)
{
    QTimer* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (Dialog* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start(1);
}

// What a message dialog showed.
struct ShownDialog
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Accepts the next message dialog and records what it showed.
inline void acceptNextDialog(ShownDialog& shown)
{
    answerNextModal<DialogWindow>([&shown](DialogWindow* dialog) {
        shown.title = dialog->windowTitle();
        shown.text = dialog->form.dialogText->text();
        shown.format = dialog->form.dialogText->textFormat();
        dialog->accept();
    });
}

// Answers the modal windows of a wizard in turn: each step gets the next window that
// comes up and closes it. The titles of the windows answered are kept in order.
class ModalScript
{
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible() || window == last_.data() || next_ >= steps_.size())
                return;
            last_ = window;
            titles.push_back(window->windowTitle().toStdString());
            steps_[next_++](window);
        });
        poll_.start(1);
    }
    bool finished() const { return next_ == steps_.size(); }

    std::vector<std::string> titles;

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer poll_;
};

// Steps of a script: accepting (the default button of a message) or rejecting the window.
inline void acceptWindow(QWidget* window)
{
    QMetaObject::invokeMethod(window, "accept");
}
inline void rejectWindow(QWidget* window)
{
    QMetaObject::invokeMethod(window, "reject");
}

// Answers modal windows by their titles, each title's answers in turn. A window whose
// title has no answer left is left alone: the progress dialog may come and go between
// two polls when nobody waits for it. The titles answered are kept in order.
class AnswersByTitle
{
public:
    using Step = ModalScript::Step;

    explicit AnswersByTitle(std::vector<std::pair<std::string, Step>> steps)
    {
        for (auto& [title, step] : steps)
            pending_[title].push_back(std::move(step));
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible() || window == last_.data())
                return;
            const std::string title = window->windowTitle().toStdString();
            auto found = pending_.find(title);
            if (found == pending_.end() || found->second.empty())
                return;
            last_ = window;
            titles.push_back(title);
            Step step = std::move(found->second.front());
            found->second.erase(found->second.begin());
            step(window);
        });
        poll_.start(1);
    }
    bool finished() const
    {
        for (const auto& [title, steps] : pending_)
            if (!steps.empty())
                return false;
        return true;
    }

    std::vector<std::string> titles;

private:
    std::map<std::string, std::vector<Step>> pending_;
    QPointer<QWidget> last_;
    QTimer poll_;
};

// Steps of a script answering a file dialog: several names in one folder, or one path.
inline ModalScript::Step chooseFiles(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    return [=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(folder.string()));
        QString typed;
        for (const std::string& name : names)
            typed += "\"" + QString::fromStdString(name) + "\" ";
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

inline ModalScript::Step chooseFile(const std::string& path)
{
    return [=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// The program's own application style sheet, for as long as it lives.
struct ScopedApplicationSheet
{
    ScopedApplicationSheet() { qApp->setStyleSheet(QString::fromUtf8(applicationStyleSheet().c_str())); }
    ~ScopedApplicationSheet() { qApp->setStyleSheet(QString()); }
    ScopedApplicationSheet(const ScopedApplicationSheet&) = delete;
    ScopedApplicationSheet& operator=(const ScopedApplicationSheet&) = delete;
};
