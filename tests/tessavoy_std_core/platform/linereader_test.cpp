#include "platform/linereader.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<LineReader::Result, std::string>>;

// Everything the reader gives for the bytes, up to the end.
Lines readAll(const std::string& bytes, std::size_t maxLine)
{
    testsupport::TempFolder temp;
    testsupport::writeFile(temp.file("in"), bytes);
    const int descriptor = ::open(temp.file("in").c_str(), O_RDONLY);
    LineReader reader(descriptor, maxLine);
    Lines lines;
    std::string line;
    for (LineReader::Result r; (r = reader.next(line)) != LineReader::kEnd;)
        lines.emplace_back(r, line);
    ::close(descriptor);
    return lines;
}

TEST(LineReader, LinesUpToTheBoundAndLongerOnesDropped)
{
    using R = LineReader;
    EXPECT_EQ(readAll("abc\n\nfour\nfives\nxy", 4),
        (Lines{{R::kLine, "abc"}, {R::kLine, ""}, {R::kLine, "four"}, {R::kTooLong, ""}, {R::kLine, "xy"}}));
    EXPECT_EQ(readAll("", 4), Lines{});
    EXPECT_EQ(readAll("toolong", 4), (Lines{{R::kTooLong, ""}}));

    // Lines across the reader's blocks, one of them dropped in the middle of a block.
    const std::string a(20000, 'a'), b(40000, 'b'), c(30000, 'c');
    EXPECT_EQ(readAll(a + "\n" + b + "\n" + c + "\n", 32768),
        (Lines{{R::kLine, a}, {R::kTooLong, ""}, {R::kLine, c}}));
}

} // namespace
