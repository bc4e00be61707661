// The timed reading of a clip: one pass over an order per iteration, each
// from a fresh opening that the time leaves out (OpenCV's probes decode
// pictures when it opens; the library builds its index), so a pass never
// starts from where the previous one left a decoder. Through the library's
// exports with one decoding thread and with all, and, with OpenCV found at
// configure time, through its cv::VideoCapture with its own default threads
// (libavcodec's, on every core). A benchmark is named
// "<clip>/<order>/<reader>"; the closing table looks the readers up by name.
#pragma once

#include "tarvo.h"

#include "decode_threads.h"
#include "video_clip.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifdef TARVO_BENCH_OPENCV
#include <opencv2/videoio.hpp>
#endif

// The machine is shared: the table takes the median of several runs.
constexpr int repetitions = 3;

inline void throughTheLibrary(benchmark::State& state, const video_clip* c, const std::vector<int>* order,
                              decode_threads threads)
{
    std::vector<unsigned char> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        chooseDecodeThreads(threads);
        const int32_t h = ext_tarvo_createVSFile(c->path.c_str());
        ext_tarvo_fmt format;
        state.ResumeTiming();
        if (h < 0 || ext_tarvo_getFmt(h, &format) != 0) {
            state.SkipWithError("can't open the file");
            return;
        }
        buffer.resize(static_cast<std::size_t>(format.szLine) * format.height);
        ext_tarvo_frame frame = {buffer.data(), 0};
        for (int p : *order) {
            ext_tarvo_seek(h, p);
            if (ext_tarvo_getFrame(h, &frame) != 0) {
                state.SkipWithError("frame failed");
                ext_tarvo_destroy(h);
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
        }
        state.PauseTiming();
        ext_tarvo_destroy(h);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order->size()));
}

#ifdef TARVO_BENCH_OPENCV
// OpenCV's capture seeks by frame position only where the order jumps.
inline void throughOpenCV(benchmark::State& state, const video_clip* c, const std::vector<int>* order)
{
    cv::Mat picture;
    for (auto _ : state) {
        state.PauseTiming();
        auto capture = std::make_unique<cv::VideoCapture>(c->path, cv::CAP_FFMPEG);
        state.ResumeTiming();
        if (!capture->isOpened()) {
            state.SkipWithError("OpenCV can't open the file");
            return;
        }
        int next = 0;  // the frame the capture delivers without a seek
        for (int p : *order) {
            if (p != next)
                capture->set(cv::CAP_PROP_POS_FRAMES, p);
            if (!capture->read(picture)) {
                state.SkipWithError("OpenCV frame failed");
                return;
            }
            next = p + 1;
            benchmark::DoNotOptimize(picture.data);
            benchmark::ClobberMemory();
        }
        state.PauseTiming();
        capture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order->size()));
}
#endif

// Every pass benchmark runs and reports alike, on the wall clock: the decoding
// threads' time is not the calling thread's.
inline void asPass(benchmark::internal::Benchmark* b)
{
    b->Repetitions(repetitions)->DisplayAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The library with all threads and with one, then OpenCV, on both orders of c.
inline void registerDecodePasses(const video_clip& c)
{
    for (bool random : {false, true}) {
        const std::vector<int>* order = random ? &c.random : &c.inOrder;
        const std::string base = c.label + "/" + orderName(random) + "/";
        asPass(benchmark::RegisterBenchmark((base + "tarvo").c_str(), throughTheLibrary, &c, order,
                                                         decode_threads::all));
        asPass(benchmark::RegisterBenchmark((base + "tarvo_1thread").c_str(), throughTheLibrary, &c,
                                                         order, decode_threads::one));
#ifdef TARVO_BENCH_OPENCV
        asPass(benchmark::RegisterBenchmark((base + "opencv").c_str(), throughOpenCV, &c, order));
#endif
    }
}
