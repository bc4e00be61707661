// The table that closes a decoding bench: per clip and order, frames per
// second (the median of the repetitions) through each reader that has a
// figure, and time ratios, the library's time over OpenCV's (below 1 the
// library is faster) and all threads' over one thread's.
#pragma once

#include "decode_passes.h"
#include "video_clip.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

inline void printDecodeTable(const std::vector<video_clip>& clips, const std::map<std::string, double>& fps)
{
    const auto column = [](double value, const char* format) {
        if (value > 0)
            std::printf(format, value);
        else
            std::printf(" %9s", "-");
    };
    std::printf("\nframes per second, median of %d runs; time ratios: tarvo/cv = the library's time over OpenCV's "
                "cv::VideoCapture's,\nall/1 = the library's time with all decoding threads over its time with one; "
                "plain = pread + memcpy of each chunk\n",
                repetitions);
    std::printf("%-22s %-9s %9s %9s %9s %9s %9s %9s %9s\n", "file", "order", "plain", "tarvo", "tarvo 1t", "opencv",
                "tarvo/cv", "1t/cv", "all/1");
    for (const video_clip& c : clips)
        for (bool random : {false, true}) {
            const std::string base = c.label + "/" + orderName(random) + "/";
            const auto rate = [&](const char* reader) {
                const auto found = fps.find(base + reader);
                return found == fps.end() ? 0.0 : found->second;
            };
            const double plain = rate("plain_read"), all = rate("tarvo"), one = rate("tarvo_1thread"),
                         opencv = rate("opencv");
            if (plain + all + one + opencv == 0)
                continue;  // filtered out of the run
            const auto ratio = [](double ours, double theirs) { return ours > 0 && theirs > 0 ? theirs / ours : 0.0; };
            std::printf("%-22s %-9s", c.label.c_str(), orderName(random));
            column(plain, " %9.1f");
            column(all, " %9.1f");
            column(one, " %9.1f");
            column(opencv, " %9.1f");
            column(ratio(all, opencv), " %9.3f");
            column(ratio(one, opencv), " %9.3f");
            column(ratio(all, one), " %9.3f");
            std::printf("\n");
        }
    // Threads gain only on cores that other work leaves idle.
    double load = 0;
    if (getloadavg(&load, 1) == 1)
        std::printf("load average at the end: %.2f on %ld cores\n", load, sysconf(_SC_NPROCESSORS_ONLN));
#ifndef TARVO_BENCH_OPENCV
    std::printf("OpenCV was not found at configure time: the comparison with it is absent.\n");
#endif
}
