// Windows Media files made by ffmpeg, ffmpeg's own decode of them, and edits
// of their ASF header objects, for tests.
#pragma once

#include "test_files.h"

#include <cmath>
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
    const char* exactRate = nullptr;  // the rate ffmpeg is given when `rate` only rounds it ("30000/1001")
};

inline void PrintTo(const ffmpeg_wmv& c, std::ostream* os) { *os << c.name; }

// Writes the file; the test fails when ffmpeg does.
inline void makeWmv(const ffmpeg_wmv& c, const std::string& path)
{
    // Both sources end by themselves: ffmpeg does not stop an endless input
    // once the frame count of the video output is reached.
    const std::string rate = c.exactRate ? c.exactRate : std::to_string(c.rate);
    const std::size_t slash = rate.find('/');
    const double perSecond = slash == std::string::npos ? std::stod(rate)
                                                        : std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1));
    const std::string seconds = std::to_string(c.frames / perSecond);
    const std::string video = std::string("-f lavfi -i testsrc=size=") + c.size + ":rate=" + rate + ":duration=" + seconds;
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

// The presentation times ffprobe reads for the video stream's packets, in
// stored order, in milliseconds (of any container).
inline std::vector<int> ffprobeVideoTimes(const std::string& path)
{
    const std::string list = path + ".times";
    runTool("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + path + "' > '" +
            list + "'");
    std::vector<int> times;
    std::istringstream lines(readFile(list));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(static_cast<int>(std::llround(std::stod(line) * 1000)));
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
const char* const asfHeaderExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
const char* const asfExtendedStreamProperties = "14E6A5CB-C672-4332-8399-A96952065B5A";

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

// The stream number of the first video stream (0 if none).
inline unsigned videoStreamNumber(const std::string& bytes)
{
    const std::string properties = asfGuid(asfStreamProperties), video = asfGuid(asfVideoMedia);
    for (std::size_t at = bytes.find(properties); at != std::string::npos; at = bytes.find(properties, at + 1))
        if (bytes.compare(at + 24, 16, video) == 0)
            return static_cast<unsigned>(getLe(bytes, at + 24 + 48, 2) & 0x7F);
    return 0;
}

// An Extended Stream Properties object that gives the video stream an
// average time per frame (100 ns units), first in the Header Extension
// (whose size, and the header's, grow to hold it).
inline std::string withAvgTimePerFrame(std::string bytes, std::uint64_t timePerFrame)
{
    const std::size_t extension = findObject(bytes, asfHeaderExtension);
    // start and end time, six rates and sizes, the largest object, flags; stream, language,
    // time per frame, no stream names and no payload extensions
    const std::string object = asfGuid(asfExtendedStreamProperties) + le(88, 8) + std::string(48, '\0') +
                               le(videoStreamNumber(bytes), 2) + le(0, 2) + le(timePerFrame, 8) + le(0, 4);
    putLe(bytes, 16, getLe(bytes, 16, 8) + object.size(), 8);
    putLe(bytes, extension + 16, getLe(bytes, extension + 16, 8) + object.size(), 8);
    putLe(bytes, extension + 24 + 18, getLe(bytes, extension + 24 + 18, 4) + object.size(), 4);
    bytes.insert(extension + 24 + 22, object);
    return bytes;
}

// Gives each media object of the video stream its presentation time
// (milliseconds, by stored place), in every payload that carries a part of it.
// Data packets as ffmpeg writes them: all of the file properties' packet
// size, each payload with 8 bytes of replicated data (object size, time).
inline std::string withPresentationTimes(std::string bytes, const std::vector<int>& times)
{
    const std::size_t props = findObject(bytes, asfFileProperties);
    const std::size_t packetSize = getLe(bytes, props + 24 + 68, 4);
    const std::uint64_t preroll = getLe(bytes, props + prerollAt, 8);
    const unsigned video = videoStreamNumber(bytes);
    const std::size_t data = getLe(bytes, 16, 8);  // the Data object follows the header
    const std::uint64_t packets = getLe(bytes, data + 40, 8);
    // A field whose length a two-bit type gives: none, a byte, a word or a double word.
    const auto field = [&](std::size_t& at, int type) {
        const int size = (type & 3) == 3 ? 4 : type & 3;
        const std::uint64_t value = getLe(bytes, at, size);
        at += static_cast<std::size_t>(size);
        return value;
    };
    std::size_t object = 0;  // stored places of the objects begun, so far
    for (std::uint64_t k = 0; k < packets; ++k) {
        std::size_t at = data + 50 + k * packetSize;
        if (bytes[at] & 0x80)
            at += 1 + (bytes[at] & 0x0F);  // error correction data
        const int lengths = static_cast<unsigned char>(bytes[at]), properties = static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        field(at, lengths >> 5);  // packet length
        field(at, lengths >> 1);  // sequence
        field(at, lengths >> 3);  // padding length
        at += 6;                  // send time, duration
        const bool several = lengths & 1;
        const int payloads = several ? bytes[at] & 0x3F : 1;
        const int payloadLength = several ? static_cast<unsigned char>(bytes[at++]) >> 6 : 0;
        for (int i = 0; i < payloads; ++i) {
            const unsigned stream = bytes[at++] & 0x7F;
            field(at, properties >> 4);  // media object number
            const std::uint64_t offset = field(at, properties >> 2);
            const std::size_t replicated = field(at, properties);
            if (stream == video && replicated >= 8)
                putLe(bytes, at + 4, times.at(offset == 0 ? object++ : object - 1) + preroll, 4);
            at += replicated;
            if (several)
                at += field(at, payloadLength);
        }
    }
    return bytes;
}

// An ASF stream whose decoder gives a frame's picture after later frames went
// in (B-frames), each frame with its presentation time. ffmpeg's ASF writer
// stores decoding times, rising in stored order: the stream goes into NUT,
// which keeps the presentation times, is copied into ASF by ffmpeg, and gets
// the NUT's times.
inline void makeWmvWithPresentationTimes(const ffmpeg_wmv& c, const std::string& path)
{
    const std::string nut = path + ".nut";
    const std::string encode = std::string(c.encode) + " -f nut";
    ffmpeg_wmv coded = c;
    coded.encode = encode.c_str();
    makeWmv(coded, nut);
    runTool("ffmpeg -nostdin -v error -y -i '" + nut + "' -map 0:v -c copy -f asf '" + path + "'");
    writeFile(path, withPresentationTimes(readFile(path), ffprobeVideoTimes(nut)));
}

// An Extended Content Description object with the given attributes appended
// to the header (its size and object count grown to hold it).
struct content_attribute {
    std::string name;  // ASCII
    int type;          // 2 boolean, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID (the value in its first bytes)
    std::uint64_t value;
};

// An object appended to the header object (its size and object count grown to hold it).
inline std::string withHeaderObject(std::string bytes, const char* guid, const std::string& data)
{
    const std::string object = asfGuid(guid) + le(24 + data.size(), 8) + data;
    putLe(bytes, 16, getLe(bytes, 16, 8) + object.size(), 8);
    putLe(bytes, 24, getLe(bytes, 24, 4) + 1, 4);
    bytes.insert(30, object);
    return bytes;
}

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
    return withHeaderObject(std::move(bytes), asfContentDescription, body);
}

// The objects that say a file's content is encrypted: a Content Encryption
// Object (secret data, protection type "DRM", key id, licence URL, each
// with its DWORD length) and an Extended Content Encryption Object (its
// data with a DWORD length).
const char* const asfContentEncryption = "2211B3FB-BD23-11D2-B4B7-00A0C955FC6E";
const char* const asfExtendedContentEncryption = "298AE614-2622-4C17-B935-DAE07EE9289C";

inline std::string withContentEncryption(const std::string& bytes)
{
    return withHeaderObject(bytes, asfContentEncryption,
                            le(4, 4) + "\x01\x02\x03\x04" + le(4, 4) + std::string("DRM\0", 4) + le(4, 4) +
                                std::string("key\0", 4) + le(19, 4) + std::string("http://example.org\0", 19));
}

inline std::string withExtendedContentEncryption(const std::string& bytes)
{
    return withHeaderObject(bytes, asfExtendedContentEncryption, le(8, 4) + "<DRM/>\r\n");
}

// Where the data packets of a file start, and their size.
struct asf_packet_layout {
    std::size_t first;
    std::size_t size;
};

inline asf_packet_layout packetLayout(const std::string& bytes)
{
    const std::size_t props = findObject(bytes, asfFileProperties);
    return {static_cast<std::size_t>(getLe(bytes, 16, 8)) + 50, static_cast<std::size_t>(getLe(bytes, props + 24 + 68, 4))};
}

// The video packets' sizes ffprobe reads, in stored order.
inline std::vector<int> ffprobeVideoSizes(const std::string& path)
{
    const std::string list = path + ".sizes";
    runTool("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 '" + path + "' > '" + list + "'");
    std::vector<int> sizes;
    std::istringstream lines(readFile(list));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            sizes.push_back(std::stoi(line));
    return sizes;
}

// The frames of `cut` (a file cut short of `whole`) that the cut leaves
// whole, by ffprobe: the packets it reads in both files alike, up to the
// first that differs (libavformat hands out a frame cut off as far as the
// file holds it).
inline int wholeFramesOfCut(const std::string& cut, const std::string& whole)
{
    const std::vector<int> cutSizes = ffprobeVideoSizes(cut), wholeSizes = ffprobeVideoSizes(whole);
    std::size_t n = 0;
    while (n < cutSizes.size() && n < wholeSizes.size() && cutSizes[n] == wholeSizes[n])
        ++n;
    return static_cast<int>(n);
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
    // every frame in parts over dozens of packets
    {"wmv2_packets_of_100_bytes", "320x240", 25, 50, "-c:v wmv2 -packet_size 100"},
};
