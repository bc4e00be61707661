// Windows Media files made by ffmpeg, ffmpeg's own decode of them, and edits
// of their ASF header objects, for tests.
#pragma once

#include "test_files.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct ffmpeg_wmv {
    const char* name;
    const char* size;  // picture size
    int rate;          // frames per second
    int frames;
    const char* encode;  // ffmpeg output options
    bool audioFirst = false;  // a wmav2 stream before the video
};

inline void PrintTo(const ffmpeg_wmv& c, std::ostream* os) { *os << c.name; }

// Writes the file; the test fails when ffmpeg does.
inline void makeWmv(const ffmpeg_wmv& c, const std::string& path)
{
    // Both sources end by themselves: ffmpeg does not stop an endless input
    // once the frame count of the video output is reached.
    const std::string seconds = std::to_string(static_cast<double>(c.frames) / c.rate);
    const std::string video =
        std::string("-f lavfi -i testsrc=size=") + c.size + ":rate=" + std::to_string(c.rate) + ":duration=" + seconds;
    const std::string frames = " -frames:v " + std::to_string(c.frames) + " ";
    if (c.audioFirst)
        runTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" +
                seconds + " " + video + " -map 0:a -map 1:v -c:a wmav2" +
                frames + c.encode + " '" + path + "'");
    else
        runTool("ffmpeg -nostdin -v error -y " + video + frames + c.encode + " '" + path + "'");
}

// ffmpeg's decode of the video stream of `path`, every picture as it comes
// (no frames dropped or repeated), as blue-first 24-bit pixels, bottom row
// first: the layer's samples. With `redFirst` the pixels turned red first:
// the source's frames.
inline std::vector<std::string> ffmpegWmvFrames(const std::string& path, int width, int height, bool redFirst)
{
    const std::string raw = path + ".bgr24";
    runTool("ffmpeg -nostdin -v error -y -i '" + path +
            "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr24 '" + raw + "'");
    const std::string bytes = readFile(raw);
    const std::size_t line = static_cast<std::size_t>(width) * 3;
    const std::size_t frame = line * static_cast<std::size_t>(height);
    std::vector<std::string> frames;
    for (std::size_t at = 0; frame > 0 && at + frame <= bytes.size(); at += frame) {
        std::string pixels = bytes.substr(at, frame);
        if (redFirst)
            for (std::size_t p = 0; p + 3 <= pixels.size(); p += 3)
                std::swap(pixels[p], pixels[p + 2]);
        frames.push_back(bottomUp(pixels, line));
    }
    return frames;
}

// The presentation times ffprobe reads for the video stream's packets, in milliseconds.
inline std::vector<int> ffprobeVideoTimes(const std::string& path)
{
    const std::string list = path + ".times";
    runTool("ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 '" + path + "' > '" + list + "'");
    std::vector<int> times;
    std::istringstream lines(readFile(list));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::stoi(line));
    return times;
}

// ---- the ASF header objects of a file, for edits ----

// The GUID of an ASF object as stored (little-endian fields), from its text form.
inline std::string asfGuid(const char* text)
{
    auto hex = [&](int at, int digits) {
        return static_cast<std::uint32_t>(std::stoul(std::string(text + at, static_cast<std::size_t>(digits)), nullptr, 16));
    };
    std::string g;
    const std::uint32_t d1 = hex(0, 8);
    const std::uint32_t d2 = hex(9, 4), d3 = hex(14, 4);
    for (int i = 0; i < 4; ++i)
        g += static_cast<char>(d1 >> (8 * i));
    g += static_cast<char>(d2);
    g += static_cast<char>(d2 >> 8);
    g += static_cast<char>(d3);
    g += static_cast<char>(d3 >> 8);
    for (int at : {19, 21, 24, 26, 28, 30, 32, 34})
        g += static_cast<char>(hex(at, 2));
    return g;
}

const char* const asfFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
const char* const asfStreamProperties = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
const char* const asfVideoMedia = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
const char* const asfCommandMedia = "59DACFC0-59E6-11D0-A3AC-00A0C90348F6";
const char* const asfContentDescription = "D2D0A440-E307-11D2-97F0-00A0C95EA850";

inline std::uint64_t getLe(const std::string& bytes, std::size_t at, int size)
{
    std::uint64_t v = 0;
    for (int i = size; i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

inline void putLe(std::string& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(i < 8 ? value >> (8 * i) : 0);
}

inline std::string le(std::uint64_t value, int size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    putLe(bytes, 0, value, size);
    return bytes;
}

// Where the first object of type `guid` starts in the file's header (npos if none).
inline std::size_t findObject(const std::string& bytes, const char* guid)
{
    return bytes.find(asfGuid(guid));
}

// The File Properties fields: play duration (100 ns), preroll (ms), flags.
constexpr std::size_t playDurationAt = 24 + 40;
constexpr std::size_t prerollAt = 24 + 56;
constexpr std::size_t flagsAt = 24 + 64;

// Gives the first video stream's format block (and the stream's encoded
// size before it) another picture size.
inline std::string withPictureSize(std::string bytes, std::uint32_t width, std::uint32_t height)
{
    const std::size_t stream = findObject(bytes, asfStreamProperties);
    const std::size_t specific = stream + 24 + 54;  // type-specific data: width, height, flags, size, bitmap header
    putLe(bytes, specific, width, 4);
    putLe(bytes, specific + 4, height, 4);
    putLe(bytes, specific + 11 + 4, width, 4);
    putLe(bytes, specific + 11 + 8, height, 4);
    return bytes;
}

// An Extended Content Description object with the given attributes appended
// to the header (its size and object count grown to hold it).
struct content_attribute {
    std::string name;  // ASCII
    int type;          // 2 boolean, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID (the value in its first bytes)
    std::uint64_t value;
};

inline std::string withContentDescription(std::string bytes, const std::vector<content_attribute>& attributes)
{
    std::string body = le(attributes.size(), 2);
    for (const content_attribute& a : attributes) {
        std::string name;
        for (char c : a.name + '\0')
            name += std::string(1, c) + '\0';
        const int size = a.type == 4 ? 8 : a.type == 5 ? 2 : a.type == 6 ? 16 : 4;
        body += le(name.size(), 2) + name + le(static_cast<std::uint64_t>(a.type), 2) +
                le(static_cast<std::uint64_t>(size), 2) + le(a.value, size);
    }
    const std::string object = asfGuid(asfContentDescription) + le(24 + body.size(), 8) + body;
    const std::uint64_t headerSize = getLe(bytes, 16, 8);
    putLe(bytes, 16, headerSize + object.size(), 8);
    putLe(bytes, 24, getLe(bytes, 24, 4) + 1, 4);
    bytes.insert(30, object);
    return bytes;
}

// The files every reading test goes through: ffmpeg's Windows Media encoders
// with their defaults (a key frame every 12 frames unless -g says otherwise).
inline const ffmpeg_wmv wmvCases[] = {
    {"wmv2_25fps", "320x240", 25, 30, "-c:v wmv2"},
    {"wmv2_10fps", "176x144", 10, 12, "-c:v wmv2"},
    {"wmv1_25fps", "320x240", 25, 30, "-c:v wmv1"},
    {"wmv1_10fps", "176x144", 10, 12, "-c:v wmv1"},
    {"wmv2_odd_size", "322x37", 25, 14, "-c:v wmv2"},
    {"wmv1_odd_size", "322x37", 10, 14, "-c:v wmv1"},
    {"msmpeg4_odd_size", "321x37", 25, 14, "-c:v msmpeg4"},
    {"wmv2_after_audio", "160x120", 10, 12, "-c:v wmv2", true},
    {"wmv2_key_every_25", "160x120", 25, 60, "-c:v wmv2 -g 25"},
};
