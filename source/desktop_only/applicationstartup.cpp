/*
 * Brings the desktop program up, runs its event loop and takes it down again. The screen is
 * measured first with a temporary application object, because the resulting scale factor must be
 * in the environment before the real one is constructed. Palette, style, library path and message
 * handler follow, and only then is the main window built, given the file from the command line
 * and, in plug-in mode, its request reader. Teardown order matters too: the window goes while the
 * application object still exists. The small helpers take plain arguments, so they work without a
 * running application.
 */
#include "applicationstartup.h"

#include "bundledfonts.h"
#include "customapplication.h"
#include "mainwindow.h"
#include "traywidget.h"
#include "screendevicepixelratio.h"
#include "stylesheets.h"

#include "media/multiimageloadersaver.h"
#include "platform/filesystem.h"
#include "platform/numbertext.h"
#include "platform/r3dsdk.h"
#include "utilities/xmlpreferences.h"

#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// P / (V × R); no screen (or a nonsensical one) must not hand Qt a factor of "inf" or "0".
float scaleFactor(int logicalHeight, int physicalHeight, int pixelRatio)
{
    // With heights 1080 and 1620 and ratio 1 this gives 1.5; with 1080, 2160 and ratio 2 it gives
    // 1. A zero height makes the division infinite or NaN, which the return line turns into 1.
    const float denominator = static_cast<float>(logicalHeight) * static_cast<float>(pixelRatio);
    const float scale = static_cast<float>(physicalHeight) / denominator;
    return denominator > 0.0f && std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// The scale factor Qt should add to its own (integer) device pixel ratio, measured with
// a throwaway application object. A factor the user set is kept.
void setScaleFactor(int& argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return;
    // These values stand when there is no primary screen; the zero height then yields a factor of
    // 1.
    int logical = 0;
    int physical = 0;
    int ratio = 1;
    {
        // The inner scope destroys this object before the caller constructs the real one, since Qt
        // allows a single application object at a time.
        QApplication measuring(argc, argv);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            logical = screen->geometry().height();
            physical = static_cast<int>(std::lround(logical * screen->devicePixelRatio()));
        }
        ratio = QApplication::desktop()->devicePixelRatio();
    }
    std::fputs(formatC("resolution numbers are %i %i %f %f\n", logical, physical,
                       static_cast<double>(scaleFactor(logical, physical, ratio)), static_cast<double>(ratio))
                   .c_str(),
               stdout);
    // Qt reads this variable while an application object is being constructed, so it affects the
    // next one and not the one just measured.
    qputenv("QT_SCALE_FACTOR", scaleFactorText(logical, physical, ratio).c_str());
}

// Blends each channel by weight and drops the fraction; the result is opaque. Weights should add
// up to 1, or the colour gets lighter or darker and may leave 0..255.
QColor mix(const QColor& a, double wa, const QColor& b, double wb)
{
    return QColor(static_cast<int>(a.red() * wa + b.red() * wb), static_cast<int>(a.green() * wa + b.green() * wb),
                  static_cast<int>(a.blue() * wa + b.blue() * wb));
}

} // namespace

// May be called from a worker thread. Without an application object the message goes to stderr; on
// the application's thread the dialog is shown directly; from another thread it is queued and the
// caller continues without waiting.
void showLoaderMessage(const char* title, const char* message)
{
    // Copied into QStrings because a queued dialog may run after the caller's character buffers
    // are gone.
    const QString shownTitle = QString::fromUtf8(title);
    const QString text = QString::fromUtf8(message);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", title, message);
        return;
    }
    const auto show = [shownTitle, text] { MainWindow::showPlainTextDialog(nullptr, shownTitle, text, "OK", ""); };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

// The factor as Qt's environment variable takes it: %g drops trailing zeros, so 1.5 becomes "1.5"
// and the fallback becomes "1".
std::string scaleFactorText(int logicalHeight, int physicalHeight, int pixelRatio)
{
    return formatC("%g", static_cast<double>(scaleFactor(logicalHeight, physicalHeight, pixelRatio)));
}

ThemeColors buildThemeColors()
{
    ThemeColors c;
    c.base1 = QColor(60, 60, 60);
    c.base2 = QColor(40, 40, 40);
    c.base3 = QColor(80, 80, 80);
    c.base4 = QColor(0, 0, 0);
    c.base5 = QColor(100, 100, 100);
    // The order counts, as derived2 uses derived1: (80 + 60) / 2 = 70, then 40 × 0.2 + 70 × 0.8 =
    // 64.
    c.derived1 = mix(c.base3, 0.5, c.base1, 0.5);
    c.derived2 = mix(c.base2, 0.2, c.derived1, 0.8);
    c.derived3 = mix(c.base2, 0.65, c.base1, 0.35);
    c.derived4 = mix(c.base3, 0.65, c.base1, 0.35);
    return c;
}

// Overrides roles in the palette it is given; roles not named here keep their incoming colours.
QPalette themePalette(QPalette palette)
{
    const ThemeColors c = buildThemeColors();
    const struct
    {
        QPalette::ColorRole role;
        QColor color;
    } roles[] = {{QPalette::Window, c.base1},          {QPalette::WindowText, c.base4},
                 {QPalette::Base, c.derived1},         {QPalette::AlternateBase, c.derived2},
                 {QPalette::Text, c.base4},            {QPalette::Link, c.base4},
                 {QPalette::LinkVisited, c.base4},     {QPalette::BrightText, c.base4},
                 {QPalette::HighlightedText, c.base4}, {QPalette::Highlight, c.base5},
                 {QPalette::ButtonText, c.base4},      {QPalette::Button, c.base3}};
    for (const auto& entry : roles)
        palette.setColor(entry.role, entry.color);
    // Must follow the loop: setting a role without a group covers the disabled group as well, and
    // would overwrite this colour.
    palette.setBrush(QPalette::Disabled, QPalette::Text, QBrush(c.base2));
    palette.setColor(QPalette::Light, c.base3);
    palette.setColor(QPalette::Midlight, c.derived4);
    palette.setColor(QPalette::Mid, c.base1);
    palette.setColor(QPalette::Dark, c.derived3);
    palette.setColor(QPalette::Shadow, c.base2);
    return palette;
}

bool pluginModeRequested(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "-pluginmode") == 0)
            return true;
    return false;
}

// Looks at the first argument alone and returns an empty string unless it names an existing file
// that is not a folder. A leading "-pluginmode" is therefore normally ignored here.
QString startupFilePath(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return QString();
    const QString path = QString::fromUtf8(argv[1]).replace('\\', '/');
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    return file.exists() && !file.isDir() ? path : QString();
}

// Looks beside the program's folder: for /opt/app/bin it gives /opt/app/PlugIns if that is a
// folder, otherwise /opt/app.
QString pluginLibraryFolder(const QString& programFolder)
{
    QDir folder(programFolder);
    folder.cdUp();
    const QString plugins = folder.absoluteFilePath("PlugIns");
    return QFileInfo(plugins).isDir() ? QDir::cleanPath(plugins) : QDir::cleanPath(folder.absolutePath());
}

// Returns the event loop's exit code. Qt keeps the reference to argc, so it and argv must outlive
// this call. The optional callback runs once the window is set up, before the loop starts.
int runApplication(int& argc, char** argv, const std::function<void(MainWindow&)>& started)
{
    // A save past the file-size limit fails with its reason and leaves nothing behind,
    // rather than killing the program part-way.
    ignoreFileSizeLimitSignal();
    appPreferences();
    // Takes effect only if set before an application object exists, including the measuring one.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    setScaleFactor(argc, argv);

    CustomApplication app(argc, argv);
    // The application object takes the number format from the environment; every file
    // format of the program writes numbers with a point.
    std::setlocale(LC_NUMERIC, "C");
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenDevicePixelRatio = static_cast<float>(screen->devicePixelRatio());

    QStyle* fusion = QStyleFactory::create("fusion");
    registerBundledFonts();
    QApplication::setPalette(themePalette(QApplication::palette()));
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(fusion);
    const QString styleSheet = QString::fromUtf8(applicationStyleSheet().c_str());
    QCoreApplication::processEvents();

    const QString programFolder = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(pluginLibraryFolder(programFolder));
    startR3dSdk(QDir(programFolder).absolutePath().toUtf8().constData());

    for (int i = 0; i < argc; ++i)
        std::printf("arg %i %s\n", i, argv[i]);
    const bool pluginMode = pluginModeRequested(argc, argv);

    // Installed before the window so that loader messages from opening the startup file already
    // reach the user.
    setImageLoaderMessageHandler(showLoaderMessage);
    auto window = std::make_unique<MainWindow>(nullptr, styleSheet, pluginMode);
    // A borrowed pointer; the unique_ptr keeps ownership, so this must be cleared before the
    // window is destroyed.
    app.fMainWindow = window.get();
    window->hide();
    const QString file = startupFilePath(argc, argv);
    if (!file.isEmpty())
        window->openMediaFile(file);
    // Plug-in requests arrive over standard input.
    if (pluginMode)
        window->startPluginReader();
    // Queued so that it waits for event processing instead of running inside startup. The method
    // is looked up by name at run time, so renaming it would still compile.
    QMetaObject::invokeMethod(window.get(), "startupWindowClosed", Qt::QueuedConnection, Q_ARG(int, 0));
    if (started)
        started(*window);

    const int result = app.exec();

    // The window and its documents' workers go before the application object, and
    // before the exit line, which must be the host's last line from us.
    app.fMainWindow = nullptr;
    window.reset();
    clearTrayClipboard();
    setImageLoaderMessageHandler(nullptr);
    if (pluginMode)
        std::printf("pluginexited\n");
    // Output to a pipe is normally buffered, so this hands the exit line to the host before the
    // SDK is stopped.
    std::fflush(stdout);
    stopR3dSdk();
    return result;
}
