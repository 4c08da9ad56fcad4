/*
 * Checks the table of embedded interface pictures against three things: the image resources, the
 * code that draws them, and the source text that names them. The first two tests walk the same
 * table and load each picture through one helper, which gives a fixed pixel format so that bytes
 * and alpha can be compared directly. The last test ignores the table and scans the source folder
 * for resource paths.
 */
#include "skinpictures.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

QImage resource(const SkinPicture& picture)
{
    // The conversion adds an alpha channel to opaque pictures too, so the alpha check below has to
    // load the file again unconverted.
    return QImage(QString(":/img/%1.png").arg(picture.name)).convertToFormat(QImage::Format_ARGB32);
}

bool rowsEqual(const QImage& image, int a, int b)
{
    // ARGB32 uses four bytes a pixel, so a scan line has no padding and comparing its raw bytes
    // compares exactly the pixels.
    return std::equal(image.constScanLine(a), image.constScanLine(a) + image.bytesPerLine(), image.constScanLine(b));
}

bool columnsEqual(const QImage& image, int a, int b)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(a, y) != image.pixel(b, y))
            return false;
    return true;
}

// QRect's bottom and right are inclusive, hence the <= below. An area of zero width or height runs
// no iteration and counts as transparent, so a slice of 0 passes.
bool transparent(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

TEST(SkinPicturesTest, EachLoadsAtItsSizeAsTheTableDrawsIt)
{
    std::set<std::string> names;
    for (const SkinPicture& picture : skinPictures()) {
        SCOPED_TRACE(picture.name);
        EXPECT_TRUE(names.insert(picture.name).second) << "listed twice";
        const QImage image = resource(picture);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
        EXPECT_FALSE(transparent(image, image.rect())) << "nothing drawn";
        // The generator is deterministic: drawing again gives the embedded picture.
        EXPECT_TRUE(renderSkinPicture(picture) == image);
        // Opaque pictures are stored without alpha.
        EXPECT_EQ(QImage(QString(":/img/%1.png").arg(picture.name)).hasAlphaChannel(), !picture.opaque);
    }
}

TEST(SkinPicturesTest, NineSlicePicturesStretchWithoutDistortion)
{
    for (const SkinPicture& picture : skinPictures()) {
        if (picture.slicing == SkinSlicing::Whole)
            continue;
        SCOPED_TRACE(picture.name);
        const QImage image = resource(picture);
        const SkinInsets& s = picture.slices;
        const int w = picture.width;
        const int h = picture.height;
        if (picture.slicing == SkinSlicing::MiddleOnly) {
            // Qt shows only the middle: the slices stay empty.
            EXPECT_TRUE(transparent(image, QRect(0, 0, w, s.top)));
            EXPECT_TRUE(transparent(image, QRect(0, h - s.bottom, w, s.bottom)));
            EXPECT_TRUE(transparent(image, QRect(0, 0, s.left, h)));
            EXPECT_TRUE(transparent(image, QRect(w - s.right, 0, s.right, h)));
            continue;
        }
        const SkinInsets& l = picture.largestSlices;
        // Even the largest slices must leave a middle to stretch: with left 10 and right 12 the
        // width has to be at least 25.
        EXPECT_GT(w, 2 * std::max(l.left, l.right));
        EXPECT_GT(h, 2 * std::max(l.top, l.bottom));
        // A transparent rim, and every detail (corners included) inside the slices.
        EXPECT_TRUE(transparent(image, QRect(0, 0, w, 1)));
        EXPECT_TRUE(transparent(image, QRect(0, h - 1, w, 1)));
        EXPECT_TRUE(transparent(image, QRect(0, 0, 1, h)));
        EXPECT_TRUE(transparent(image, QRect(w - 1, 0, 1, h)));
        // Row s.top is the first of the middle and serves as the reference. With height 20 and
        // slices of 6, rows 7 to 13 must equal row 6.
        for (int y = s.top + 1; y < h - s.bottom; ++y)
            ASSERT_TRUE(rowsEqual(image, s.top, y)) << "row " << y;
        for (int x = s.left + 1; x < w - s.right; ++x)
            ASSERT_TRUE(columnsEqual(image, s.left, x)) << "column " << x;
    }
}

// Every picture the sources name is embedded.
TEST(SkinPicturesTest, EveryPictureTheSourcesNameResolves)
{
    // A path with a placeholder such as %1 does not match, because % is not in the character set;
    // only complete names are checked.
    const QRegularExpression name(":/img/[A-Za-z0-9_]+\\.png");
    int found = 0;
    QDirIterator files(TL_SOURCE_DIR "/source", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = name.globalMatch(text); match.hasNext();) {
            const QString path = match.next().captured();
            ++found;
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << " in " << file.fileName().toStdString();
        }
    }
    // Without this, a wrong source folder would find no files and the test would pass having
    // checked nothing.
    EXPECT_GT(found, 0);
}

} // namespace
