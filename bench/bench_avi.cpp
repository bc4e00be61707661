// Reading AVI files through the exported interface, in order and at 100
// random positions, with one decoding thread and with all, beside a plain
// read + copy of the same chunk bytes (the limit: pread of each frame's chunk,
// then memcpy into a buffer) and, with OpenCV found at configure time, its
// cv::VideoCapture on the same files in the same orders. ffmpeg makes the
// files at start: raw bgr24 at 640 x 480 and 1920 x 1080, MJPEG, MPEG-4 part 2
// with a key frame every 12 and H.264 at 1280 x 720 (libx264's defaults:
// B-frames, a key frame every 250). Before timing, every file must read the
// same bytes in order and at the random positions. A table of frames per
// second and ratios closes the run.
#include "tarvo.h"

#include "decode_passes.h"
#include "decode_table.h"
#include "exact_check.h"
#include "median_reporter.h"
#include "scratch_folder.h"
#include "video_clip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct chunk {
    off_t data;  // offset of the chunk's data
    std::size_t size;
};

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool readAt(int fd, off_t offset, void* buffer, std::size_t bytes)
{
    return pread(fd, buffer, bytes, offset) == static_cast<ssize_t>(bytes);
}

// The chunks of stream 0 as the file's idx1 lists them. ffmpeg counts idx1
// offsets from the 'movi' fourcc; an absolute offset is taken too.
std::vector<chunk> videoChunks(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<chunk> chunks;
    if (fd < 0)
        return chunks;
    off_t movi = -1, idx1 = -1;
    std::uint32_t idx1Size = 0;
    unsigned char h[12];
    for (off_t at = 12; readAt(fd, at, h, 12);) {
        const std::uint32_t size = le32(h + 4);
        if (std::memcmp(h, "LIST", 4) == 0 && std::memcmp(h + 8, "movi", 4) == 0)
            movi = at + 8;
        else if (std::memcmp(h, "idx1", 4) == 0) {
            idx1 = at + 8;
            idx1Size = size;
        }
        at += 8 + size + (size & 1);
    }
    std::vector<unsigned char> index(idx1Size);
    if (movi < 0 || idx1 < 0 || !readAt(fd, idx1, index.data(), index.size())) {
        close(fd);
        return chunks;
    }
    for (std::size_t e = 0; e + 16 <= index.size(); e += 16) {
        const unsigned char* entry = &index[e];
        if (std::memcmp(entry, "00d", 3) != 0)
            continue;
        const off_t offset = le32(entry + 8);
        unsigned char id[4];
        const off_t header = readAt(fd, movi + offset, id, 4) && std::memcmp(id, entry, 4) == 0 ? movi + offset : offset;
        chunks.push_back({header + 8, le32(entry + 12)});
    }
    close(fd);
    return chunks;
}

// The limit: each chunk's bytes from the file into one buffer, then copied
// into the caller's; one pass over the order per iteration.
void plainRead(benchmark::State& state, const video_clip* c, const std::vector<chunk>* chunks,
               const std::vector<int>* order)
{
    std::size_t largest = 0;
    for (const chunk& k : *chunks)
        largest = std::max(largest, k.size);
    std::vector<unsigned char> file(largest), buffer(largest);
    const int fd = open(c->path.c_str(), O_RDONLY);
    for (auto _ : state)
        for (int p : *order) {
            const chunk& k = (*chunks)[static_cast<std::size_t>(p)];
            if (!readAt(fd, k.data, file.data(), k.size)) {
                state.SkipWithError("short read");
                close(fd);
                return;
            }
            std::memcpy(buffer.data(), file.data(), k.size);
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
        }
    close(fd);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order->size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const scratch_folder folder("tarvo-bench-avi");
    std::vector<video_clip> clips = {
        {"bgr24_640x480", "640x480", "-c:v rawvideo -pix_fmt bgr24", 300, "", {}, {}},
        {"bgr24_1920x1080", "1920x1080", "-c:v rawvideo -pix_fmt bgr24", 60, "", {}, {}},
        {"mjpeg_640x480", "640x480", "-c:v mjpeg", 300, "", {}, {}},
        {"mpeg4_640x480_g12", "640x480", "-c:v mpeg4 -g 12", 300, "", {}, {}},
        {"h264_1280x720", "1280x720", "-c:v libx264", 300, "", {}, {}},
    };
    std::vector<std::vector<chunk>> chunks;
    std::mt19937 generator(randomSeed);
    for (video_clip& c : clips) {
        if (!makeClip(c, folder.path, ".avi", generator))
            return 1;
        chunks.push_back(videoChunks(c.path));
        if (static_cast<int>(chunks.back().size()) != c.frames) {
            std::printf("%s: %zu chunks in idx1, %d frames made\n", c.label.c_str(), chunks.back().size(), c.frames);
            return 1;
        }
    }

    std::fflush(stdout);
    std::freopen("/dev/null", "w", stderr);  // the library writes a line per opening
    int failures = 0;
    for (const video_clip& c : clips) {
        failures += !reportExact(c);
    }

    for (std::size_t i = 0; i < clips.size(); ++i) {
        const video_clip& c = clips[i];
        for (bool random : {false, true})
            asPass(benchmark::RegisterBenchmark((c.label + "/" + orderName(random) + "/plain_read").c_str(), plainRead,
                                                &c, &chunks[i], random ? &c.random : &c.inOrder));
        registerDecodePasses(c);
    }
    median_reporter reporter;
    reporter.SetErrorStream(&std::cout);  // stderr is closed off; the run's context goes with the results
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printDecodeTable(clips, reporter.itemsPerSecond);
    return failures ? 1 : 0;
}
