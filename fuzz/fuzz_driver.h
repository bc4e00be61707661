// Drives one input through the exported functions as a caller would: open it
// by name, ask for the format, read frames at the first, last and a middle
// position, out of order and past the end, and close it. The fuzz targets and
// the regression test share this code, so a saved input replays exactly.
#ifndef TARVO_FUZZ_DRIVER_H
#define TARVO_FUZZ_DRIVER_H

#include "tarvo.h"

#ifndef _WIN32
extern "C" {
#include <libavutil/log.h>
}
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef TARVO_FUZZ_MEMBERS
#error "TARVO_FUZZ_MEMBERS must name the directory of the files a fuzzed text list may name"
#endif

namespace tarvo_fuzz {

// One target per parser; the name is the target's and its corpus directory's.
enum class Parser { pnm, bmp, ras, srs, txt, avi, wmv, mp4 };

inline const char* parserName(Parser parser)
{
    static const char* const names[] = {"pnm", "bmp", "ras", "srs", "txt", "avi", "wmv", "mp4"};
    return names[static_cast<int>(parser)];
}

// False for an unknown name.
inline bool parserNamed(const std::string& name, Parser& parser)
{
    for (Parser p : {Parser::pnm, Parser::bmp, Parser::ras, Parser::srs, Parser::txt, Parser::avi, Parser::wmv,
                     Parser::mp4})
        if (name == parserName(p)) {
            parser = p;
            return true;
        }
    return false;
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "tarvo_fuzz::%s\n", what.c_str());
    std::abort();
}

// The library reports every failure on std::cerr and the decoders log through
// libav: both would bury the fuzzer's own lines. Sanitizer reports and the
// fuzzer's output go to the stderr descriptor directly and stay visible.
// TARVO_FUZZ_VERBOSE=1 keeps the library's lines, to follow one input.
inline void quietLibrary()
{
    const char* verbose = std::getenv("TARVO_FUZZ_VERBOSE");
    if (verbose && std::strcmp(verbose, "1") == 0)
        return;
    std::cerr.rdbuf(nullptr);
#ifndef _WIN32  // Windows decodes through the system's codecs, not libav
    av_log_set_level(AV_LOG_QUIET);
#endif
}

// A private directory holding copies of the member files, where each input is
// written under the extension its parser is chosen by. Made once per process
// and removed at a normal exit.
class Scratch {
public:
    static Scratch& instance()
    {
        static Scratch scratch;
        return scratch;
    }

    const std::filesystem::path& dir() const { return dir_; }

private:
    Scratch()
    {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const std::filesystem::path candidate = temporary / ("tarvo-fuzz-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                dir_ = candidate;
        }
        if (dir_.empty())
            fail("Scratch - can't make a directory in " + temporary.string());
        std::error_code error;
        std::filesystem::copy(TARVO_FUZZ_MEMBERS, dir_, std::filesystem::copy_options::recursive, error);
        if (error)
            fail("Scratch - can't copy the members from " + std::string(TARVO_FUZZ_MEMBERS) + ": " + error.message());
    }

    ~Scratch()
    {
        std::error_code ignored;  // a directory left in the temporary area harms nothing
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
};

// The parser is chosen by the name's extension; the PNM target lets the
// magic number pick between the grey and the colour extension.
inline const char* extensionFor(Parser parser, const std::uint8_t* data, std::size_t size)
{
    switch (parser) {
    case Parser::pnm:
        return size >= 2 && data[1] == '6' ? ".ppm" : ".pgm";
    case Parser::bmp:
        return ".bmp";
    case Parser::ras:
        return ".ras";
    case Parser::srs:
        return ".srs";
    case Parser::txt:
        return ".txt";
    case Parser::avi:
        return ".avi";
    case Parser::wmv:
        return ".wmv";
    case Parser::mp4:  // libavformat tells MP4, MOV, Matroska and WebM apart by content
        return ".mp4";
    }
    fail("extensionFor - unknown parser");
}

// A list names members relative to its own directory, the scratch directory.
// Only ".." and a '@' line setting an absolute base could lead out of it, into
// arbitrary files (devices and pipes included); such lists are not tried.
inline bool listStaysInScratch(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '.' && i + 1 < size && data[i + 1] == '.')
            return false;
        if (data[i] == '@') {
            std::size_t j = i + 1;
            while (j < size && (data[j] == ' ' || data[j] == '\t'))
                ++j;
            if (j < size && (data[j] == '/' || data[j] == '\\'))
                return false;
        }
    }
    return true;
}

inline std::string writeInput(Parser parser, const std::uint8_t* data, std::size_t size)
{
    const std::string name = (Scratch::instance().dir() / "input").string() + extensionFor(parser, data, size);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        fail("writeInput - can't create " + name);
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        fail("writeInput - can't write " + name);
    return name;
}

// First, last, middle, then out of order, then past the end both ways.
inline std::vector<std::int32_t> positionsFor(std::int32_t count)
{
    const std::int64_t n = count;
    const std::int64_t wanted[] = {0,     n - 1, n / 2, 1,  n - 2, n,
                                   n + 1, 3 * n + 2, -1, std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min()};
    std::vector<std::int32_t> positions;
    for (std::int64_t p : wanted)
        positions.push_back(static_cast<std::int32_t>(p));  // wraps past the range: still a position to try
    return positions;
}

// The frame buffer, exactly as large as the last format reported, so that the
// address sanitizer sees any copy past it.
class FrameBuffer {
public:
    // False if the library refused; aborts on a format that breaks tarvo.h's promises.
    bool fetchFormat(std::int32_t handle)
    {
        ext_tarvo_fmt format;
        if (ext_tarvo_getFmt(handle, &format) != 0)
            return false;
        // An empty picture (a width or height of 0) is a valid frame.
        if (format.width < 0 || format.height < 0 || format.szPixel <= 0 ||
            std::int64_t(format.szLine) != std::int64_t(format.szPixel) * format.width)
            fail("FrameBuffer::fetchFormat - ext_tarvo_getFmt reported " + std::to_string(format.width) + "x" +
                 std::to_string(format.height) + ", " + std::to_string(format.szPixel) + " bytes per pixel, " +
                 std::to_string(format.szLine) + " per row");
        // new[] of 0 bytes still gives a pointer of its own, which no byte may be copied to.
        bits_.reset(new unsigned char[static_cast<std::size_t>(std::int64_t(format.szLine) * format.height)]);
        return true;
    }

    unsigned char* bits() { return bits_.get(); }

private:
    std::unique_ptr<unsigned char[]> bits_;
};

// What one input came to.
struct Outcome {
    bool opened = false;
    int framesRead = 0;
    int framesTried = 0;
};

inline Outcome drive(Parser parser, const std::uint8_t* data, std::size_t size)
{
    Outcome outcome;
    if (parser == Parser::txt && !listStaysInScratch(data, size))
        return outcome;
    const std::string name = writeInput(parser, data, size);
    const std::int32_t handle = ext_tarvo_createVSFile(name.c_str());
    if (handle < 0)
        return outcome;
    outcome.opened = true;
    const std::int32_t count = ext_tarvo_size(handle);
    ext_tarvo_fps(handle);
    ext_tarvo_type(handle);
    ext_tarvo_asciiDescriptor(handle);

    // A list's members may differ in size: ask for the format before every frame.
    const bool formatEachFrame = parser == Parser::txt;
    FrameBuffer buffer;
    bool formatKnown = buffer.fetchFormat(handle);
    for (std::int32_t position : positionsFor(count)) {
        ext_tarvo_seek(handle, position);
        if (formatEachFrame || !formatKnown)
            formatKnown = buffer.fetchFormat(handle);
        if (!formatKnown)
            continue;
        ext_tarvo_frame frame = {buffer.bits(), 0};
        ++outcome.framesTried;
        if (ext_tarvo_getFrame(handle, &frame) == 0)
            ++outcome.framesRead;
        ext_tarvo_tell(handle);
    }
    if (ext_tarvo_destroy(handle) != 0)
        fail("drive - ext_tarvo_destroy refused the handle ext_tarvo_createVSFile gave");
    return outcome;
}

} // namespace tarvo_fuzz

#endif // TARVO_FUZZ_DRIVER_H
