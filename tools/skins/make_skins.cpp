// Draws the skin pictures of the table in skinpictures.cpp, at build time:
//   make_skins <image folder>
// writes every picture as <image folder>/<name>.png and removes the pictures of the
// folder that are no longer in the table; the resource bundle embeds the folder.
//
//   make_skins --contact-sheet <file.png>
// draws every picture as it looks at screen ratio 1 and at ratio 2 (nine-slice pictures
// stretched as a widget would show them) on a checkerboard, in pages <file>-1.png, ...,
// to look at them all together.

#include "skinpictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

bool writePictures(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_skins: cannot make %s\n", qPrintable(folder));
        return false;
    }
    QStringList written;
    for (const SkinPicture& picture : skinPictures()) {
        const QString name = QString(picture.name) + ".png";
        const QString path = QDir(folder).absoluteFilePath(name);
        if (!skinPictureFile(picture).save(path, "PNG")) {
            std::fprintf(stderr, "make_skins: cannot write %s\n", qPrintable(path));
            return false;
        }
        written.append(name);
    }
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!written.contains(name))
            QFile::remove(QDir(folder).absoluteFilePath(name));
    return true;
}

// How a picture looks on screen at the ratio: pixmaps and plain border images at their
// logical size, nine-slice pictures stretched over a sample widget.
void drawAsShown(QPainter& p, const SkinPicture& picture, const QImage& image, const QRectF& target, int ratio)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    const SkinInsets& s = picture.slices;
    if (picture.slicing == SkinSlicing::NineSlice) {
        // Border widths in logical pixels are the cuts over the picture's scale.
        const double k = double(ratio) / picture.scale;
        const QMargins cuts(s.left, s.top, s.right, s.bottom);
        const QMargins widths(int(s.left * k), int(s.top * k), int(s.right * k), int(s.bottom * k));
        qDrawBorderPixmap(&p, target.toRect(), widths, pixmap, pixmap.rect(), cuts);
        return;
    }
    QRect source = pixmap.rect();
    if (picture.slicing == SkinSlicing::MiddleOnly)
        source = source.adjusted(s.left, s.top, -s.right, -s.bottom);
    p.drawPixmap(target, pixmap, source);
}

// The sheet is written in pages of at most this height: <file>-1.png, <file>-2.png, ...
constexpr int kPageHeight = 1100;

bool writeContactSheet(const QString& path)
{
    const int sheetWidth = 1600;
    const int gap = 16;
    const int label = 18;
    struct Cell
    {
        const SkinPicture* picture;
        QSizeF logical; // as shown at ratio 1
        bool both;      // the ratio-2 view beside it (small pictures)
        QRect place;
        int page;
    };
    std::vector<Cell> cells;
    int x = gap, y = gap, rowHeight = 0, page = 0;
    for (const SkinPicture& picture : skinPictures()) {
        QSizeF logical(picture.logicalWidth(), picture.logicalHeight());
        if (picture.slicing == SkinSlicing::NineSlice)
            logical = QSizeF(std::max(logical.width() * 1.6, 120.0), std::max(logical.height() * 1.3, 40.0));
        if (picture.slicing == SkinSlicing::MiddleOnly) {
            const SkinInsets& s = picture.slices;
            logical = QSizeF(double(picture.width - s.left - s.right) / picture.scale,
                             double(picture.height - s.top - s.bottom) / picture.scale);
        }
        const bool both = logical.width() <= 300 && logical.height() <= 300;
        if (!both)
            logical.scale(QSizeF(400, 300), Qt::KeepAspectRatio);
        const int w = int(std::max(both ? logical.width() * 3 + gap : logical.width(), 150.0));
        const int h = int(both ? logical.height() * 2 : logical.height()) + label;
        if (x + w > sheetWidth - gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (y + h > kPageHeight - gap) {
            ++page;
            x = gap;
            y = gap;
            rowHeight = 0;
        }
        cells.push_back({&picture, logical, both, QRect(x, y, w, h), page});
        x += w + gap;
        rowHeight = std::max(rowHeight, h);
    }
    for (int current = 0; current <= page; ++current) {
        QImage sheet(sheetWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(58, 58, 58));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        for (const Cell& cell : cells) {
            if (cell.page != current)
                continue;
            const QImage image = renderSkinPicture(*cell.picture);
            // A checkerboard under each picture shows what is transparent.
            for (int cy = cell.place.top(); cy < cell.place.bottom() - label; cy += 8)
                for (int cx = cell.place.left(); cx < cell.place.right(); cx += 8)
                    p.fillRect(QRect(cx, cy, 8, 8), ((cx - cell.place.left()) / 8 + (cy - cell.place.top()) / 8) % 2
                                                        ? QColor(84, 84, 84)
                                                        : QColor(112, 112, 112));
            // Each view is drawn into a canvas of its ratio and copied pixel for pixel.
            for (int ratio = 1; ratio <= (cell.both ? 2 : 1); ++ratio) {
                const QSizeF size = cell.logical * ratio;
                QImage canvas(size.toSize(), QImage::Format_ARGB32_Premultiplied);
                canvas.fill(Qt::transparent);
                QPainter q(&canvas);
                q.setRenderHint(QPainter::SmoothPixmapTransform);
                drawAsShown(q, *cell.picture, image, QRectF(QPointF(0, 0), size),
                            cell.both ? ratio : cell.picture->scale);
                q.end();
                const int left = ratio == 1 ? cell.place.left() : cell.place.left() + int(cell.logical.width()) + gap;
                p.drawImage(QPoint(left, cell.place.top()), canvas);
            }
            p.setPen(QColor(200, 200, 200));
            p.drawText(QPointF(cell.place.left(), cell.place.bottom() - 3), cell.picture->name);
        }
        p.end();
        const QFileInfo info(path);
        const QString pagePath = info.dir().filePath(QString("%1-%2.png").arg(info.completeBaseName()).arg(current + 1));
        if (!sheet.save(pagePath, "PNG"))
            return false;
        std::printf("%s\n", qPrintable(pagePath));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs no screen; the build machine may have none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QString(argv[1]) == "--contact-sheet")
        return writeContactSheet(argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skins <image folder>\n"
                             "       make_skins --contact-sheet <file.png>\n");
        return EXIT_FAILURE;
    }
    return writePictures(argv[1]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
