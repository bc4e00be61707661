// Reading an MP4 file through the exported interface, in order and at 100
// random positions, with one decoding thread and with all, beside OpenCV's
// cv::VideoCapture on the same file and orders; then opening a one-hour MP4
// (and asking its frame count) beside OpenCV's opening. ffmpeg makes the
// files at start: H.264 at 1280 x 720 with libx264's defaults (B-frames, a
// key frame every 250), 300 frames; the hour is a ten-second clip of the
// same kind repeated by a stream copy. Before timing, the 300-frame file must
// read the same bytes in order and at the random positions. A table of
// frames per second and ratios closes the run.
#include "tarvo.h"

#include "decode_passes.h"
#include "decode_table.h"
#include "exact_check.h"
#include "median_reporter.h"
#include "scratch_folder.h"
#include "video_clip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const hourLabel = "h264_1280x720_1_hour";

// A ten-second clip, then 360 of it end to end.
bool makeHour(const std::string& folder, std::string& path)
{
    const std::string clip = folder + "/ten_seconds.mp4";
    path = folder + "/hour.mp4";
    const std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25 -t 10 "
                                "-c:v libx264 -y " + clip + " && ffmpeg -nostdin -v error -stream_loop 359 -i " +
                                clip + " -c copy -y " + path;
    if (std::system(command.c_str()) != 0) {
        std::printf("can't make the hour with: %s\n", command.c_str());
        return false;
    }
    return true;
}

void openThroughTheLibrary(benchmark::State& state, const std::string* path)
{
    for (auto _ : state) {
        const int32_t h = ext_tarvo_createVSFile(path->c_str());
        if (h < 0 || ext_tarvo_size(h) <= 0) {
            state.SkipWithError("can't open the file");
            return;
        }
        ext_tarvo_destroy(h);
    }
    state.SetItemsProcessed(state.iterations());
}

#ifdef TARVO_BENCH_OPENCV
void openThroughOpenCV(benchmark::State& state, const std::string* path)
{
    for (auto _ : state) {
        cv::VideoCapture capture(*path, cv::CAP_FFMPEG);
        if (!capture.isOpened() || capture.get(cv::CAP_PROP_FRAME_COUNT) <= 0) {
            state.SkipWithError("OpenCV can't open the file");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
#endif

void printOpeningLine(const std::map<std::string, double>& openingsPerSecond)
{
    const auto rate = [&](const char* reader) {
        const auto found = openingsPerSecond.find(std::string(hourLabel) + "/open/" + reader);
        return found == openingsPerSecond.end() ? 0.0 : found->second;
    };
    const double ours = rate("tarvo"), theirs = rate("opencv");
    if (ours <= 0)
        return;
    std::printf("\nopening %s and asking its frame count: %.1f openings per second", hourLabel, ours);
    if (theirs > 0)
        std::printf(", OpenCV %.1f; tarvo/cv time ratio %.3f", theirs, theirs / ours);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const scratch_folder folder("tarvo-bench-mp4");
    std::vector<video_clip> clips = {{"h264_1280x720", "1280x720", "-c:v libx264", 300, "", {}, {}}};
    std::mt19937 generator(randomSeed);
    std::string hour;
    if (!makeClip(clips[0], folder.path, ".mp4", generator) || !makeHour(folder.path, hour))
        return 1;

    std::fflush(stdout);
    std::freopen("/dev/null", "w", stderr);  // the library writes a line per opening
    const bool exact = reportExact(clips[0]);

    registerDecodePasses(clips[0]);
    const std::string open = std::string(hourLabel) + "/open/";
    asPass(benchmark::RegisterBenchmark((open + "tarvo").c_str(), openThroughTheLibrary, &hour));
#ifdef TARVO_BENCH_OPENCV
    asPass(benchmark::RegisterBenchmark((open + "opencv").c_str(), openThroughOpenCV, &hour));
#endif
    median_reporter reporter;
    reporter.SetErrorStream(&std::cout);  // stderr is closed off; the run's context goes with the results
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printDecodeTable(clips, reporter.itemsPerSecond);
    printOpeningLine(reporter.itemsPerSecond);
    return exact ? 0 : 1;
}
