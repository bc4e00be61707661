// Before any timing, a clip must read exactly through the exported interface:
// every frame in order gives the same bytes with one decoding thread and with
// all, and the random positions, on a fresh opening with each, give the
// frames of in-order reading.
#pragma once

#include "tarvo.h"

#include "decode_threads.h"
#include "video_clip.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace exact_check_detail {

inline std::size_t hashOf(const std::vector<unsigned char>& bytes)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The hash of each frame of order, read on one opening; an empty text means
// every frame read.
inline std::string hashesOf(const video_clip& c, decode_threads threads, const std::vector<int>& order,
                            std::vector<std::size_t>& hashes)
{
    chooseDecodeThreads(threads);
    const int32_t h = ext_tarvo_createVSFile(c.path.c_str());
    ext_tarvo_fmt format;
    std::string fault;
    if (h < 0 || ext_tarvo_getFmt(h, &format) != 0)
        fault = "can't open";
    else if (ext_tarvo_size(h) != c.frames)
        fault = "frame count " + std::to_string(ext_tarvo_size(h));
    std::vector<unsigned char> buffer(fault.empty() ? static_cast<std::size_t>(format.szLine) * format.height : 0);
    ext_tarvo_frame frame = {buffer.data(), 0};
    for (int p : order) {
        if (!fault.empty())
            break;
        if (ext_tarvo_seek(h, p) != 0 || ext_tarvo_getFrame(h, &frame) != 0)
            fault = "frame " + std::to_string(p) + " fails";
        hashes.push_back(hashOf(buffer));
    }
    if (h >= 0)
        ext_tarvo_destroy(h);
    return fault.empty() ? fault : fault + " (" + threadsName(threads) + ")";
}

} // namespace exact_check_detail

// An empty text means the clip reads exactly.
inline std::string checkExact(const video_clip& c)
{
    using namespace exact_check_detail;
    std::vector<std::size_t> reference;
    std::string fault = hashesOf(c, decode_threads::one, c.inOrder, reference);
    if (!fault.empty())
        return fault + " in order";
    for (decode_threads threads : {decode_threads::all, decode_threads::one})
        for (const std::vector<int>* order : {&c.inOrder, &c.random}) {
            std::vector<std::size_t> hashes;
            if (threads == decode_threads::one && order == &c.inOrder)
                continue;  // the reference itself
            const char* orderText = order == &c.random ? " at random" : " in order";
            fault = hashesOf(c, threads, *order, hashes);
            if (!fault.empty())
                return fault + orderText;
            for (std::size_t i = 0; i < hashes.size(); ++i)
                if (hashes[i] != reference[static_cast<std::size_t>((*order)[i])])
                    return "frame " + std::to_string((*order)[i]) + " with " + threadsName(threads) + orderText +
                           " differs from one thread in order";
        }
    return "";
}

// Checks the clip and prints its line; true when it reads exactly.
inline bool reportExact(const video_clip& c)
{
    const std::string fault = checkExact(c);
    std::printf("%s: %s\n", c.label.c_str(),
                fault.empty() ? "every order and thread count gives the frames of in-order reading" : fault.c_str());
    std::fflush(stdout);
    return fault.empty();
}
