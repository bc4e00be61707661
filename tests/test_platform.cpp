// Our stand-ins for the run time's file, directory-search and clock calls,
// and the checked file every reader goes through.
#include "test_files.h"

#include "checked_file.h"

// The layers' headers go together, as the system's do.
#include <vfw.h>
#include <wmsdk.h>

#include <io.h>
#include <share.h>
#include <sys/timeb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

// Collects every name a search yields for the pattern and sorts them, so the order the search
// returns does not matter; when the first call fails with -1 the list stays empty and no handle is
// closed.
std::vector<std::string> find(const std::string& pattern)
{
    std::vector<std::string> names;
    struct _finddata64i32_t match;
    const std::intptr_t search = _findfirst64i32(pattern.c_str(), &match);
    if (search == -1)
        return names;
    do
        names.push_back(match.name);
    while (_findnext64i32(search, &match) == 0);
    _findclose(search);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DirectorySearch, MatchesLikeTheWindowsRunTime)
{
    scratch_dir dir;
    for (const char* name : {"a.pgm", "B.PGM", "ab.txt", "noext", ".hidden"})
        writeFile(dir / name, "");
    using names = std::vector<std::string>;
    const struct { std::string pattern; names found; } cases[] = {
        {"*.*", {".", "..", ".hidden", "B.PGM", "a.pgm", "ab.txt", "noext"}},
        {"*.pgm", {"B.PGM", "a.pgm"}},  // without regard to case
        {"a?.txt", {"ab.txt"}},
        {"noext.*", {"noext"}},          // a trailing ".*" also matches names without a dot
        {"*.bmp", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(dir / c.pattern), c.found) << c.pattern;
        // Each pattern is tried again with a backslash before it in place of the slash.
        EXPECT_EQ(find(dir.path() + "\\" + c.pattern), c.found) << "backslash " << c.pattern;
    }
    EXPECT_EQ(find(dir / "missing/*.*"), names{});
    // Closing the invalid handle -1 must report -1 rather than succeed.
    EXPECT_EQ(_findclose(-1), -1);

    struct _finddata64i32_t match;
    const std::intptr_t search = _findfirst64i32((dir / "ab.txt").c_str(), &match);
    ASSERT_NE(search, -1);
    EXPECT_EQ(match.attrib, unsigned(_A_NORMAL));
    _findclose(search);
}

TEST(SharedOpen, TakesBackslashesAndRefusesDirectories)
{
    scratch_dir dir;
    runTool("mkdir " + (dir / "sub"));
    writeFile(dir / "sub/f.txt", "x");
    // Every separator in this path is a backslash; _SH_DENYNO asks for no sharing restriction.
    std::FILE* f = _fsopen((dir.path() + "\\sub\\f.txt").c_str(), "rb", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    // A directory and a missing name must both give null.
    EXPECT_EQ(_fsopen((dir / "sub").c_str(), "r", _SH_DENYNO), nullptr);
    EXPECT_EQ(_fsopen((dir / "none").c_str(), "r", _SH_DENYNO), nullptr);
}

TEST(Clock, GivesSecondsAndMilliseconds)
{
    struct __timeb64 now;
    _ftime64(&now);
    // The two clocks are read at different moments, so their seconds may differ by up to 2.
    EXPECT_LE(std::abs(now.time - static_cast<std::int64_t>(std::time(nullptr))), 2);
    EXPECT_LT(now.millitm, 1000);
}

// Every move and read is checked against the size: a failed one reads nothing
// and leaves the position where it was.
TEST(CheckedFile, NeverReadsPastTheEnd)
{
    scratch_dir dir;
    writeFile(dir / "ten", "0123456789");
    checked_file file(dir / "ten");
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 10);

    char bytes[12] = {};
    EXPECT_TRUE(file.read(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "0123");
    // Seven bytes are asked for with six left, so the read fails whole: the position stays at 4,
    // and the next read of exactly six gets them all.
    EXPECT_FALSE(file.read(bytes, 7));  // 6 remain
    EXPECT_EQ(file.position(), 4);
    EXPECT_TRUE(file.read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "456789");
    EXPECT_FALSE(file.read(bytes, 1));
    EXPECT_FALSE(file.read(bytes, -1));

    EXPECT_TRUE(file.readAt(2, bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "234");
    // Reading 3 bytes from offset 8 would need bytes 8 to 10 of a ten-byte file, so it fails.
    EXPECT_FALSE(file.readAt(8, bytes, 3));
    EXPECT_FALSE(file.readAt(-1, bytes, 1));
    EXPECT_FALSE(file.seekTo(11));
    // Seeking to 10, the size itself, is allowed; any move beyond it fails.
    EXPECT_TRUE(file.seekTo(10));
    EXPECT_FALSE(file.skip(1));
    EXPECT_TRUE(file.seekTo(0));
    EXPECT_FALSE(file.skip(11));
    // The failed skip of 11 from offset 0 leaves the position at 0.
    EXPECT_EQ(file.position(), 0);
    EXPECT_FALSE(file.readError());
}

TEST(CheckedFile, ReadsLinesAndInterleavedBlocks)
{
    scratch_dir dir;
    writeFile(dir / "lines", "one\r\n\ntwo\nlast");
    checked_file file(dir / "lines");
    std::string line;
    std::vector<std::string> lines;
    while (file.readLine(line))
        lines.push_back(line);
    // Only "\n" ends a line: the "\r" of "\r\n" stays in the line, the empty line comes back as
    // "", and the last line counts without a newline.
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "", "two", "last"}));
    EXPECT_EQ(file.position(), file.size());
    char bytes[3];
    // Offset 5 is the empty line's "\n", so the block is "\ntw", and the next readLine continues
    // right after it with "o".
    EXPECT_TRUE(file.readAt(5, bytes, 3));  // a block read after lines starts where it is told
    EXPECT_EQ(std::string(bytes, 3), "\ntw");
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ(line, "o");
}

TEST(CheckedFile, OpensLikeTheRunTime)
{
    scratch_dir dir;
    writeFile(dir / "f", "x");
    EXPECT_TRUE(checked_file(dir.path() + "\\f").isOpen());
    EXPECT_FALSE(checked_file(dir / "missing").isOpen());
    // Opening a directory fails, as does opening a missing name.
    EXPECT_FALSE(checked_file(dir.path()).isOpen());
    char byte;
    // Even a read of zero bytes fails on a file that did not open.
    EXPECT_FALSE(checked_file(dir / "missing").read(&byte, 0));
}

TEST(WindowsRecords, HaveTheSystemsSizes)
{
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(sizeof(RECT), 16u);
    EXPECT_EQ(sizeof(VIDEOINFOHEADER), 88u);
}
