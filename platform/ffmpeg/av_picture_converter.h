// Decoded pictures (libavcodec frames) into the rows of a device-independent
// bitmap: 24 bits blue-green-red (or red-green-blue), 32 bits
// blue-green-red-alpha, 16 bits 5-5-5 (red highest), 8 bits the decoder's own
// palette indices or grey levels (or, when asked for greyLevels, the grey
// levels of any picture).
//
// Colour pictures are converted by libswscale with the options and colour
// matrix choice of ffmpeg's own scale filter, so that a picture comes out as
// `ffmpeg -pix_fmt bgr24|rgb24|bgra|rgb555le` writes it. Packed RGB pictures meant
// for 16 bits take the two steps blue-green-red, then 5-5-5 by truncation:
// the same bytes as libswscale's direct conversion, without its note that
// such a conversion has no full chroma interpolation. The converter logs
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

// A picture that does not fit the bitmap's layout; the text says why.
class av_picture_error : public std::runtime_error {
public:
    explicit av_picture_error(const std::string& what) : std::runtime_error(what) {}
};

// What the converted rows hold.
struct av_picture_layout {
    // What an 8-bit layout holds: a grey or palette picture's own bytes
    // (other pictures are refused), or grey levels converted from any picture.
    enum eight_bits { ownBytes, greyLevels };

    int bitCount = 24;  // 8, 16, 24 or 32
    eight_bits eightBits = ownBytes;
    bool redFirst = false;  // 24 bits red-green-blue rather than blue-green-red
};

class av_picture_converter {
public:
    av_picture_converter(std::int32_t width, std::int32_t rows, av_picture_layout layout);
    ~av_picture_converter();
    av_picture_converter(const av_picture_converter&) = delete;
    av_picture_converter& operator=(const av_picture_converter&) = delete;

    // Writes picture row y (0 = top) to top + y * step for every row; each
    // row owns |step| bytes (its padding included), at least a converted row.
    // Throws av_picture_error when the picture's size differs or its pixel
    // format has no conversion into the layout.
    void convert(const AVFrame& picture, unsigned char* top, std::ptrdiff_t step);

private:
    // Converts into the rows when libswscale can write them in place, else
    // into scratch rows (or points at the picture's own rows); true when the
    // rows are written.
    bool prepare(const AVFrame& picture, unsigned char* top, std::ptrdiff_t step);
    void finishRow(std::int32_t y, unsigned char* out) const;

    struct scaleFree {
        void operator()(SwsContext* s) const;
    };

    std::int32_t width_, rows_;
    int bitCount_;
    av_picture_layout::eight_bits eightBits_;
    bool redFirst_;
    std::size_t line_;  // bytes of one converted row
    std::unique_ptr<SwsContext, scaleFree> scale_;
    std::vector<std::uint8_t> scratch_;
    std::size_t room_ = 0;  // bytes between scratch rows
    // Where the rows of the prepared picture are, and how each becomes a bitmap row.
    const std::uint8_t* rows0_ = nullptr;
    std::ptrdiff_t rowStep_ = 0;
    enum class finish { copy, bgr24To555, rgb565To555 } finish_ = finish::copy;
};
