// The resource bundle is registered before main in every program; nothing is called
// first here.

#include "utilities/filterarchive.h"

#include "archivesupport.h"

#include "tessavoy_std_core/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(ResourceBundle, DefaultArchivesUnpackIntoTheirDocuments)
{
    testsupport::TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    for (const char* name : {"default_favorite_filters_cinema", "default_favorite_filters_photo", "legacy_tiles"}) {
        QFile archive(QString(":/prefs/") + name + ".tsb");
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = archive.readAll();
        ASSERT_TRUE(bytes.startsWith("FILE")) << name;

        const fs::path copy = temp.path / (std::string(name) + ".tsb");
        // The extraction takes paths on disk, which a ":/" resource is not, so the archive is
        // copied out first. Passing the length keeps zero bytes inside it.
        testsupport::writeFile(copy, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        const fs::path out = temp.path / name;
        fs::create_directories(out);
        // Capturing keeps whatever the extraction prints out of the test output.
        testing::internal::CaptureStdout();
        extractArchive(copy.c_str(), out.c_str());
        testing::internal::GetCapturedStdout();
        // An archive must unpack to the same tree as the source folder that bears its name.
        EXPECT_EQ(archivesupport::folderTree(out), archivesupport::folderTree(fs::path(TL_PREFS_SOURCE) / name))
            << name;
    }
}
