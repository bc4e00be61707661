// Reading a Windows Media file through the exported interface, in order and
// at 100 random positions, beside OpenCV's cv::VideoCapture on the same file
// and orders (its frame-position seek). ffmpeg makes the file at start: wmv2
// at 640 x 480, 300 frames, a key frame every 25. Before timing, the random
// positions must give the frames of in-order reading. A table of frames per
// second and ratios closes the run.
#include "tarvo.h"

#include "median_reporter.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#ifdef TARVO_BENCH_OPENCV
#include <opencv2/videoio.hpp>
#endif

namespace {

constexpr int frames = 300;
constexpr int randomPositions = 100;
constexpr int repetitions = 3;
constexpr std::uint32_t randomSeed = 20050605;

std::size_t hashOf(const std::vector<unsigned char>& bytes)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Frame hashes in order, then at the random positions on a second handle.
std::string checkExact(const std::string& path, const std::vector<int>& random)
{
    std::vector<std::size_t> hashes;
    std::vector<unsigned char> buffer;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t h = ext_tarvo_createVSFile(path.c_str());
        ext_tarvo_fmt format;
        if (h < 0 || ext_tarvo_getFmt(h, &format) != 0)
            return "can't open";
        if (ext_tarvo_size(h) != frames)
            return "frame count " + std::to_string(ext_tarvo_size(h));
        buffer.resize(static_cast<std::size_t>(format.szLine) * format.height);
        ext_tarvo_frame frame = {buffer.data(), 0};
        std::string fault;
        if (pass == 0) {
            for (int p = 0; p < frames && fault.empty(); ++p) {
                if (ext_tarvo_seek(h, p) != 0 || ext_tarvo_getFrame(h, &frame) != 0)
                    fault = "frame " + std::to_string(p) + " fails in order";
                hashes.push_back(hashOf(buffer));
            }
        } else {
            for (int p : random) {
                if (ext_tarvo_seek(h, p) != 0 || ext_tarvo_getFrame(h, &frame) != 0)
                    fault = "frame " + std::to_string(p) + " fails at random";
                else if (hashOf(buffer) != hashes[static_cast<std::size_t>(p)])
                    fault = "frame " + std::to_string(p) + " differs at random from in order";
                if (!fault.empty())
                    break;
            }
        }
        ext_tarvo_destroy(h);
        if (!fault.empty())
            return fault;
    }
    return "";
}

// One pass over the order per iteration, from a fresh opening.
void throughTheLibrary(benchmark::State& state, const std::string* path, const std::vector<int>* order)
{
    for (auto _ : state) {
        const int32_t h = ext_tarvo_createVSFile(path->c_str());
        ext_tarvo_fmt format;
        if (h < 0 || ext_tarvo_getFmt(h, &format) != 0) {
            state.SkipWithError("can't open the file");
            return;
        }
        std::vector<unsigned char> buffer(static_cast<std::size_t>(format.szLine) * format.height);
        ext_tarvo_frame frame = {buffer.data(), 0};
        for (int p : *order) {
            ext_tarvo_seek(h, p);
            if (ext_tarvo_getFrame(h, &frame) != 0) {
                state.SkipWithError("frame failed");
                ext_tarvo_destroy(h);
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
        ext_tarvo_destroy(h);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order->size()));
}

#ifdef TARVO_BENCH_OPENCV
// OpenCV's capture, seeking by frame position only where the order jumps.
void throughOpenCV(benchmark::State& state, const std::string* path, const std::vector<int>* order)
{
    for (auto _ : state) {
        cv::VideoCapture capture(*path, cv::CAP_FFMPEG);
        if (!capture.isOpened()) {
            state.SkipWithError("OpenCV can't open the file");
            return;
        }
        cv::Mat picture;
        int next = 0;
        for (int p : *order) {
            if (p != next)
                capture.set(cv::CAP_PROP_POS_FRAMES, p);
            if (!capture.read(picture)) {
                state.SkipWithError("OpenCV frame failed");
                return;
            }
            next = p + 1;
            benchmark::DoNotOptimize(picture.data);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order->size()));
}
#endif

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const scratch_folder folder("tarvo-bench-wmv");
    const std::string& dir = folder.path;
    const std::string path = dir + "/wmv2_640x480_gop25.wmv";
    const std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v " +
                                std::to_string(frames) + " -c:v wmv2 -g 25 -y " + path;
    if (std::system(command.c_str()) != 0) {
        std::printf("can't make the file with: %s\n", command.c_str());
        return 1;
    }
    std::vector<int> inOrder, random;
    for (int p = 0; p < frames; ++p)
        inOrder.push_back(p);
    std::mt19937 generator(randomSeed);
    for (int i = 0; i < randomPositions; ++i)
        random.push_back(static_cast<int>(generator() % frames));

    std::fflush(stdout);
    std::freopen("/dev/null", "w", stderr);  // the library writes a line per opening
    const std::string fault = checkExact(path, random);
    std::printf("wmv2_640x480_gop25: random access %s\n",
                fault.empty() ? "gives the frames of in-order reading" : fault.c_str());

    for (bool r : {false, true}) {
        const std::vector<int>* order = r ? &random : &inOrder;
        const std::string base = std::string("wmv2_640x480_gop25/") + (r ? "random100" : "in_order300");
        benchmark::RegisterBenchmark((base + "/tarvo").c_str(), throughTheLibrary, &path, order)
            ->Repetitions(repetitions)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
#ifdef TARVO_BENCH_OPENCV
        benchmark::RegisterBenchmark((base + "/opencv").c_str(), throughOpenCV, &path, order)
            ->Repetitions(repetitions)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    median_reporter reporter;
    reporter.SetErrorStream(&std::cout);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmilliseconds per pass, median of %d runs (ratio = tarvo / OpenCV's cv::VideoCapture)\n", repetitions);
    std::printf("%-12s %10s %10s %8s\n", "order", "tarvo", "opencv", "ratio");
    for (const char* order : {"in_order300", "random100"}) {
        const std::string base = std::string("wmv2_640x480_gop25/") + order;
        const std::map<std::string, double>& ms = reporter.milliseconds;
        const auto ours = ms.find(base + "/tarvo"), theirs = ms.find(base + "/opencv");
        if (ours == ms.end())
            continue;
        if (theirs != ms.end())
            std::printf("%-12s %10.1f %10.1f %8.3f\n", order, ours->second, theirs->second,
                        ours->second / theirs->second);
        else
            std::printf("%-12s %10.1f %10s %8s\n", order, ours->second, "-", "-");
    }
    return fault.empty() ? 0 : 1;
}
