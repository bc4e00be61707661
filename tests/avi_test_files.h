// AVI files made by ffmpeg, and ffmpeg's own decode of them, for tests.
#pragma once

#include "md5_hex.h"
#include "test_files.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct ffmpeg_avi {
    const char* name;
    const char* size;      // picture size given to the test source
    int frames;
    const char* encode;    // ffmpeg output options
    const char* pixFmt;    // the raw layout ffmpeg decodes it to for comparison
    int szPixel;           // bytes per pixel of that layout and of our frames
    bool swapRedBlue;      // its pixels are blue first: ours are red first
    int frameExtra;        // bytes after each raw frame (a pal8 frame carries its palette)
    int bitCount = 0;      // written into the format block after encoding (0: as ffmpeg writes it)
    int missing = 0;       // last samples that ffmpeg's decode has no picture for
};

// Sets biBitCount of the first stream format of an AVI file.
inline void patchBitCount(const std::string& path, int bitCount)
{
    std::string bytes = readFile(path);
    const std::size_t strf = bytes.find("strf");
    ASSERT_NE(strf, std::string::npos) << path;
    bytes[strf + 8 + 14] = static_cast<char>(bitCount);
    bytes[strf + 8 + 15] = static_cast<char>(bitCount >> 8);
    writeFile(path, bytes);
}

// Writes the file; the test fails when ffmpeg does.
inline void makeAvi(const ffmpeg_avi& c, const std::string& path)
{
    runTool(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=") + c.size +
            ":rate=30000/1001 -frames:v " + std::to_string(c.frames) + " " + c.encode + " '" + path + "'");
    if (c.bitCount)
        patchBitCount(path, c.bitCount);
}

// ffmpeg's decode of the first video stream of `path` into raw pictures of
// `pixFmt`, with further output options (filters, frame count).
inline std::string ffmpegDecode(const std::string& path, const std::string& pixFmt, const std::string& options)
{
    const std::string raw = path + ".raw";
    runTool("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:v:0 " + options + " -f rawvideo -pix_fmt " + pixFmt +
            " '" + raw + "'");
    return readFile(raw);
}

// Raw pictures cut into frames of `rows` rows of `line` bytes, each row padded
// to a multiple of 4 bytes and the rows stored bottom row first unless
// `topDown`: the bitmaps of the AVI file interface.
inline std::vector<std::string> asBitmaps(const std::string& raw, std::size_t line, std::size_t rows, bool topDown)
{
    const std::size_t padded = (line + 3) / 4 * 4;
    std::vector<std::string> bitmaps;
    for (std::size_t at = 0; at + line * rows <= raw.size(); at += line * rows) {
        std::string bitmap;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t from = topDown ? r : rows - 1 - r;
            bitmap += raw.substr(at + from * line, line) + std::string(padded - line, '\0');
        }
        bitmaps.push_back(bitmap);
    }
    return bitmaps;
}

// ffmpeg's decode of `path`, every picture in decoding order, turned into our
// layout: bottom row first, red first.
inline std::vector<std::string> ffmpegFrames(const ffmpeg_avi& c, const std::string& path, int width, int height)
{
    const std::string bytes = ffmpegDecode(path, c.pixFmt, "-fps_mode passthrough");
    const std::size_t line = static_cast<std::size_t>(width) * c.szPixel;
    const std::size_t frame = line * height + c.frameExtra;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + frame <= bytes.size(); at += frame) {
        std::string pixels = bytes.substr(at, line * height);
        if (c.swapRedBlue)
            for (std::size_t p = 0; p + c.szPixel <= pixels.size(); p += c.szPixel)
                std::swap(pixels[p], pixels[p + 2]);
        frames.push_back(bottomUp(pixels, line));
    }
    return frames;
}

// ffmpeg's per-picture MD5 digests (hexadecimal) of its decode of `path` into
// raw pictures of `pixFmt`, with further output options; `list` is the file
// it writes them to.
inline std::vector<std::string> ffmpegFrameMd5s(const std::string& path, const std::string& list,
                                                const std::string& pixFmt, const std::string& options)
{
    runTool("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:v:0 " + options + " -pix_fmt " + pixFmt +
            " -f framemd5 '" + list + "'");
    std::vector<std::string> digests;
    std::istringstream lines(readFile(list));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            digests.push_back(line.substr(line.rfind(' ') + 1));
    return digests;
}

inline void PrintTo(const ffmpeg_avi& c, std::ostream* os) { *os << c.name; }
