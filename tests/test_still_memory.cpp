// Memory held by still images opened through the exported functions: the
// handle and its source hold the pixels once, and opening and closing the
// same image again and again does not grow the heap.
//
// Heap figures come from the C library's allocator statistics, so the tests
// are skipped where a sanitizer replaces the allocator.
#include "test_files.h"

#include "tarvo.h"
#include "tarvo/imageio/vs_file_single.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

// Where the allocator keeps no C library statistics, the tests of them skip.
#if defined(_WIN32)
#define TARVO_NO_HEAP_STATISTICS "the Windows C run time's heap keeps no mallinfo2 statistics"
#elif defined(__SANITIZE_ADDRESS__)
#define TARVO_NO_HEAP_STATISTICS "the sanitizer's allocator keeps no C library statistics"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_NO_HEAP_STATISTICS "the sanitizer's allocator keeps no C library statistics"
#endif
#endif

namespace {

#ifdef TARVO_NO_HEAP_STATISTICS
std::int64_t heapInUse() { return 0; }
std::int64_t heapFromSystem() { return 0; }
#else
// Bytes the program has allocated and not freed.
std::int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// Bytes the allocator holds from the system, in use or not.
std::int64_t heapFromSystem()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.arena + info.hblkhd);
}
#endif

// A P6 file of the given size with varying bytes.
std::string writePpm(const scratch_dir& dir, int width, int height)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (std::int64_t i = 0; i < std::int64_t(width) * height * 3; ++i)
        bytes.push_back(static_cast<char>(i * 7 + i / 255));
    const std::string path = dir / "still.ppm";
    writeFile(path, bytes);
    return path;
}

// Swallows what is written to std::cerr while it exists (the entry line of
// every creation).
class quietCerr {
public:
    quietCerr() : saved(std::cerr.rdbuf(&sink)) {}
    ~quietCerr() { std::cerr.rdbuf(saved); }

private:
    struct nullBuf : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* saved;
};

// One create, getFmt, getFrame, destroy; false if any of them fails.
bool openReadClose(const std::string& path, std::vector<unsigned char>& frame)
{
    const int32_t handle = ext_tarvo_createVSFile(path.c_str());
    ext_tarvo_fmt format{};
    ext_tarvo_frame out{frame.data(), 0};
    const bool read = handle >= 0 && ext_tarvo_getFmt(handle, &format) == 0 &&
                      std::size_t(format.szLine) * std::size_t(format.height) == frame.size() &&
                      ext_tarvo_getFrame(handle, &out) == 0;
    return ext_tarvo_destroy(handle) == 0 && read;
}

void skipWithoutHeapStatistics()
{
#ifdef TARVO_NO_HEAP_STATISTICS
    GTEST_SKIP() << TARVO_NO_HEAP_STATISTICS;
#endif
}

TEST(StillMemoryStatistics, AnOpenStillImageHoldsItsPixelsOnce)
{
    skipWithoutHeapStatistics();
    if (testing::Test::IsSkipped())
        return;
    scratch_dir dir;
    const int width = 1920, height = 1080;
    const std::int64_t pixels = std::int64_t(width) * height * 3;
    const std::string path = writePpm(dir, width, height);
    std::vector<unsigned char> frame(static_cast<std::size_t>(pixels));
    quietCerr quiet;

    const std::int64_t before = heapInUse();
    const int32_t handle = ext_tarvo_createVSFile(path.c_str());
    ASSERT_GE(handle, 0);
    ext_tarvo_fmt format{};
    ASSERT_EQ(ext_tarvo_getFmt(handle, &format), 0);
    ext_tarvo_frame out{frame.data(), 0};
    ASSERT_EQ(ext_tarvo_getFrame(handle, &out), 0);
    const std::int64_t held = heapInUse() - before;
    ASSERT_EQ(ext_tarvo_destroy(handle), 0);

    EXPECT_GE(held, pixels);
    EXPECT_LT(held, pixels + pixels / 4) << "the handle holds a second copy of the picture";
    // The frame is the file's top row last.
    EXPECT_EQ(frame[0], static_cast<unsigned char>(std::int64_t(height - 1) * width * 3 * 7 +
                                                   std::int64_t(height - 1) * width * 3 / 255));
}

// A delivered frame shares the source's pixels until it is written; the
// write must leave the source's picture as it was.
TEST(StillMemory, WritingADeliveredFrameLeavesTheSourceAlone)
{
    scratch_dir dir;
    const std::string path = writePpm(dir, 4, 3);
    vs_file_single source(path.c_str());
    img_wrap first, second;
    source.getFrame(first);
    const std::string delivered(reinterpret_cast<const char*>(first.rawBits()), 36);
    first.bits()[0] ^= 0xff;
    first.copyBits(std::string(36, '\x5a').data());
    source.getFrame(second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.rawBits()), 36), delivered);
    EXPECT_EQ(first.rawBits()[0], 0x5a);
}

TEST(StillMemoryStatistics, StaysFlatOverTenThousandOpenReadCloseCycles)
{
    skipWithoutHeapStatistics();
    if (testing::Test::IsSkipped())
        return;
    scratch_dir dir;
    // Above the allocator's initial threshold for memory mapped blocks.
    const int width = 320, height = 240;
    const std::string path = writePpm(dir, width, height);
    std::vector<unsigned char> frame(std::size_t(width) * height * 3);
    quietCerr quiet;

    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(openReadClose(path, frame)) << "cycle " << i;
    const std::int64_t inUse = heapInUse(), fromSystem = heapFromSystem();
    for (int i = 1000; i < 10000; ++i)
        ASSERT_TRUE(openReadClose(path, frame)) << "cycle " << i;

    EXPECT_LE(heapInUse() - inUse, 4096);
    EXPECT_LE(heapFromSystem() - fromSystem, 1024 * 1024);
}

} // namespace
