// One captured frame, in the device's pixel format, into the rows of a
// device-independent bitmap (bottom row first, rows padded to 4 bytes).
//
// Uncompressed formats are wrapped as a picture as they lie in the device's
// buffer (its own bytes per line, so padded rows cost nothing); MJPEG and
// JPEG frames are decoded by libavcodec first. The picture then goes
// through the shared av_picture_converter: 24 and 32 bits blue first, 8 bits
// grey levels, 16 bits 5-5-5; other 16-bit masks are packed from 24 bits.
#pragma once

#include "av_owning.h"
#include "av_picture_converter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A frame that cannot be converted; the text says why.
class cap_frame_error : public std::runtime_error {
public:
    explicit cap_frame_error(const std::string& what) : std::runtime_error(what) {}
};

// What the device delivers.
struct cap_device_format {
    std::uint32_t pixelFormat;  // V4L2_PIX_FMT_
    std::int32_t width, height;
    std::uint32_t bytesPerLine;  // of the first plane; 0 for compressed formats
    bool fullRange;              // YUV levels 0 to 255 instead of 16 to 235
};

// The bitmap a frame becomes.
struct cap_bitmap_layout {
    std::int32_t width, height;
    int bitCount;                // 8, 16, 24 or 32
    std::uint32_t masks[3];      // red, green, blue bits of a 16-bit pixel

    std::size_t rowBytes() const;
    std::size_t bytes() const { return rowBytes() * static_cast<std::size_t>(height); }
};

// The four characters of a pixel format, for messages.
std::string capFourccText(std::uint32_t pixelFormat);
// Whether frames of this pixel format can be converted.
bool capConverts(std::uint32_t pixelFormat);

class cap_frame_converter {
public:
    cap_frame_converter(const cap_device_format& device, const cap_bitmap_layout& bitmap);
    ~cap_frame_converter();

    // Converts the `count` bytes of one frame into `bitmap` (layout bytes()).
    void convert(const unsigned char* frame, std::size_t count, unsigned char* bitmap);

private:
    void wrapRaw(const unsigned char* frame, std::size_t count);
    void decode(const unsigned char* frame, std::size_t count);
    void packMasks(unsigned char* bitmap) const;

    cap_device_format device_;
    cap_bitmap_layout bitmap_;
    bool viaBgr24_;  // 16 bits with masks other than 5-5-5
    av_picture_converter converter_;
    av_frame_ptr picture_;
    av_context_ptr decoder_;
    av_packet_ptr packet_;
    std::vector<unsigned char> padded_;   // a compressed frame with libavcodec's padding
    std::vector<unsigned char> bgr24_;    // top-down rows for the mask packing
};
