// Reading a Windows Media file through the exported interface, in order and
// at 100 random positions, with one decoding thread and with all, beside
// OpenCV's cv::VideoCapture on the same file and orders (its frame-position
// seek). ffmpeg makes the file at start: wmv2 at 640 x 480, 300 frames, the
// tool's default key-frame interval. Before timing, the file must read the
// same bytes in order and at the random positions. A table of frames per
// second and ratios closes the run.
#include "decode_passes.h"
#include "decode_table.h"
#include "exact_check.h"
#include "median_reporter.h"
#include "scratch_folder.h"
#include "video_clip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const scratch_folder folder("tarvo-bench-wmv");
    std::vector<video_clip> clips = {{"wmv2_640x480", "640x480", "-c:v wmv2", 300, "", {}, {}}};
    std::mt19937 generator(randomSeed);
    if (!makeClip(clips[0], folder.path, ".wmv", generator))
        return 1;

    std::fflush(stdout);
    std::freopen("/dev/null", "w", stderr);  // the library writes a line per opening
    const bool exact = reportExact(clips[0]);

    registerDecodePasses(clips[0]);
    median_reporter reporter;
    reporter.SetErrorStream(&std::cout);  // stderr is closed off; the run's context goes with the results
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printDecodeTable(clips, reporter.itemsPerSecond);
    return exact ? 0 : 1;
}
