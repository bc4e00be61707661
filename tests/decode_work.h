// The work a layer does for a picture, counted in the packets it sends to its
// decoder, against what the stream's key frames allow as ffprobe reads them.
#pragma once

#include "test_files.h"

#ifndef _WIN32
#include "av_packet_count.h"
#include "av_stream_decoder.h"
#endif

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The first video stream of a file as ffmpeg reads it: its packets in stored
// order (empty ones left out), the places of those that start a group (the
// demuxer flags them key and the decoder gives a key picture for them), and
// how many pictures the decoder holds back to put them in order.
struct probed_stream {
    std::int64_t packets = 0;
    std::vector<std::int64_t> keys;
    std::int64_t reorderDelay = 0;

    // The place of the last key packet at or before `place` (0 when none is).
    std::int64_t keyAtOrBefore(std::int64_t place) const
    {
        const auto after = std::upper_bound(keys.begin(), keys.end(), place);
        return after == keys.begin() ? 0 : *(after - 1);
    }
};

// The lines ffprobe writes for the first video stream with `entries`, each a
// list of key=value fields separated by '|'.
inline std::vector<std::string> ffprobeLines(const std::string& path, const std::string& entries)
{
    const std::string list = path + ".probed";
    runTool("ffprobe -v error -select_streams v:0 -show_entries " + entries + " -of compact=p=0 '" + path + "' > '" +
            list + "'");
    std::vector<std::string> lines;
    std::istringstream in(readFile(list));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back("|" + line + "|");
    return lines;
}

// The value of field `name` in such a line ("" when it has none).
inline std::string probedField(const std::string& line, const std::string& name)
{
    const std::size_t at = line.find("|" + name + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + name.size() + 2;
    return line.substr(from, line.find('|', from) - from);
}

inline probed_stream ffprobeStream(const std::string& path)
{
    std::set<std::string> keyPictures;  // the packet positions of the decoder's key pictures
    for (const std::string& frame : ffprobeLines(path, "frame=key_frame,pkt_pos"))
        if (probedField(frame, "key_frame") == "1")
            keyPictures.insert(probedField(frame, "pkt_pos"));
    probed_stream s;
    for (const std::string& packet : ffprobeLines(path, "packet=pos,size,flags")) {
        if (std::stol(probedField(packet, "size")) <= 0)
            continue;
        if (probedField(packet, "flags").substr(0, 1) == "K" && keyPictures.count(probedField(packet, "pos")))
            s.keys.push_back(s.packets);
        ++s.packets;
    }
    const std::vector<std::string> stream = ffprobeLines(path, "stream=has_b_frames");
    s.reorderDelay = stream.empty() ? 0 : std::stol(probedField(stream[0], "has_b_frames"));
    return s;
}

// Whether the packets sent to decoders are counted: the Windows build
// decodes through the system's own codecs, whose work is not ours to count.
#ifdef _WIN32
constexpr bool decodeWorkCounted = false;
#else
constexpr bool decodeWorkCounted = true;
#endif

// The packets sent to decoders while `work` runs (0 where they are not counted).
template <class Work>
std::int64_t packetsSentBy(Work&& work)
{
#ifdef _WIN32
    work();
    return 0;
#else
    const std::uint64_t before = av_packets_sent();
    work();
    return static_cast<std::int64_t>(av_packets_sent() - before);
#endif
}

// How many packets a threaded decoder may hold beyond the one whose picture
// is asked for: about one per thread (libdav1d holds two with two threads).
inline std::int64_t packetsInFlight()
{
#ifdef _WIN32
    return 0;
#else
    const int threads = av_decode_threads();
    return threads == 1 ? 0 : threads;
#endif
}

// The most packets a layer may send for the picture of packet n when it
// decodes from the key packet `start`: those from `start` through n, and those
// its decoder takes in before it gives n's picture.
inline std::int64_t packetsFrom(const probed_stream& s, std::int64_t start, std::int64_t n)
{
    return std::min(n + s.reorderDelay + packetsInFlight(), s.packets - 1) - start + 1;
}
