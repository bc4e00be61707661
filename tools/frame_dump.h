// Writing frames into a folder, as `dump` and `live` do: each frame as
// frameNNNNNN.pgm or .ppm (NNNNNN its position), and timestamps.txt with
// one "file stamp" line per frame.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class frame_dump {
public:
    // Makes `dir` with its missing parents and removes the frames and time
    // stamps of an earlier dump there; ok() tells whether that worked.
    frame_dump(const std::string& dir, const std::string& label, std::int32_t frames);
    ~frame_dump();
    bool ok() const { return ok_; }

    // Writes one frame (bottom row first). `rgb555`: 2-byte pixels are
    // 5-5-5 colour, not grey. False, with a message, on failure.
    bool write(std::int32_t position, std::int32_t stamp, std::int32_t width, std::int32_t height,
               std::int32_t szPixel, std::int32_t szLine, const unsigned char* bits, bool rgb555 = false);
    // The closing line on stdout.
    void finish();

private:
    std::string dir_, label_;
    std::int32_t frames_, written_ = 0;
    bool ok_ = false, terminal_;
    std::ofstream stamps_;
};
