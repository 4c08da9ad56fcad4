#include "bundledfonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(ResourcesTest, BundledFontsAreVeraSans)
{
    for (const char* path : {":/fonts/Vera.ttf", ":/fonts/VeraBd.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(path);
        ASSERT_GE(id, 0) << path;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Bitstream Vera Sans"}) << path;
        QFontDatabase::removeApplicationFont(id);
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Bitstream Vera Sans");
    EXPECT_TRUE(QFontInfo(QFont("Bitstream Vera Sans", 12, QFont::Bold)).bold());
    // The style sheets' Windows family falls back to Vera.
    EXPECT_EQ(QFontInfo(QFont("Segoe UI", 12)).family(), "Bitstream Vera Sans");
}

TEST(ResourcesTest, CreditsNameTheLicences)
{
    QFile credits(":/text/Credits.txt");
    ASSERT_TRUE(credits.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(credits.readAll());
    for (const char* words : {"GPL-2.0-or-later", "Exiv2", "x264", "FFmpeg", "Qt 5", "Bitstream Vera",
                              "Permission is hereby granted"})
        EXPECT_TRUE(text.contains(words)) << words;
}

} // namespace
