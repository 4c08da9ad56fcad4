/*
 * Loads skin pictures at their logical size: 80 pixels cover 40 at ratio 2, and are resampled to
 * 40 at ratio 1.
 */
#include "screendevicepixelratio.h"

#include <QPixmap>

float screenDevicePixelRatio = 1.0f;

QPixmap skinPixmapForScreen(const char* path)
{
    QPixmap picture(path);
    if (screenDevicePixelRatio != 1.0f)
        picture.setDevicePixelRatio(screenDevicePixelRatio);
    else
        picture = picture.scaled(picture.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}
