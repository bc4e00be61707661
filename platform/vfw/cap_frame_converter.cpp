/*
 * Turns one captured frame in a Video4Linux2 pixel format into the bottom-up bitmap the driver
 * delivers. Raw formats are wrapped in place as the picture `picture_`, while MJPEG and JPEG
 * frames are decoded into it by libavcodec's MJPEG decoder. `converter_` then writes that picture
 * into the bitmap, or into the BGR24 scratch `bgr24_` that `packMasks` repacks for 16-bit masks
 * other than 5-5-5. `picture_` is reused for every frame and unreferenced at the end of each
 * `convert`, so it never keeps a frame between calls. `capConverts` and `capFourccText` serve the
 * driver when it picks formats and writes messages.
 */
#include "cap_frame_converter.h"

#include "av_error_text.h"
#include "av_packet_count.h"
#include "av_quiet_log.h"
#include "row_padding.h"

#include <cstring>
#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

struct raw_format {
    std::uint32_t pixelFormat;
    AVPixelFormat picture;
    int bytesPerPixel;
};

// `bytesPerPixel` is used only by `wrapRaw` to measure a row of the device's picture.
const raw_format rawFormats[] = {
    {V4L2_PIX_FMT_YUYV, AV_PIX_FMT_YUYV422, 2}, {V4L2_PIX_FMT_UYVY, AV_PIX_FMT_UYVY422, 2},
    {V4L2_PIX_FMT_RGB24, AV_PIX_FMT_RGB24, 3},  {V4L2_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, 3},
    {V4L2_PIX_FMT_GREY, AV_PIX_FMT_GRAY8, 1},
};

const raw_format* rawFormat(std::uint32_t pixelFormat)
{
    for (const raw_format& f : rawFormats)
        if (f.pixelFormat == pixelFormat)
            return &f;
    return nullptr;
}

bool compressed(std::uint32_t pixelFormat)
{
    // Both JPEG codes go to the same MJPEG decoder.
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

bool is555(const std::uint32_t masks[3]) { return masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F; }

// Loops forever on zero, but masks reach it only through `packMasks`, and those masks passed
// `contiguous16` in setFormat, which refuses zero.
int lowestBit(std::uint32_t mask)
{
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::size_t cap_bitmap_layout::rowBytes() const
{
    return static_cast<std::size_t>(bitmapRowBytes(width, bitCount));
}

// Takes the code's bytes lowest first. Bytes that are not printable ASCII become '?', and trailing
// spaces are dropped, so a code whose last two bytes are spaces prints as two characters.
std::string capFourccText(std::uint32_t f)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((f >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool capConverts(std::uint32_t pixelFormat) { return rawFormat(pixelFormat) || compressed(pixelFormat); }

// `viaBgr24_` is set only for 16 bits with masks other than 5-5-5. Those are converted as 24 bits
// into `bgr24_` and packed by hand. 5-5-5 and the 8-, 24- and 32-bit layouts go straight to the
// converter at their own bit count.
cap_frame_converter::cap_frame_converter(const cap_device_format& device, const cap_bitmap_layout& bitmap)
    : device_(device), bitmap_(bitmap), viaBgr24_(bitmap.bitCount == 16 && !is555(bitmap.masks)),
      converter_(bitmap.width, bitmap.height,
                 av_picture_layout{viaBgr24_ ? 24 : bitmap.bitCount, av_picture_layout::greyLevels}),
      picture_(av_frame_alloc())
{
    if (!picture_)
        throw cap_frame_error("out of memory for a picture");
    // A decoder is built only for compressed formats. Raw formats never touch `decoder_` or
    // `packet_`.
    if (compressed(device.pixelFormat)) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            throw cap_frame_error("no MJPEG decoder");
        decoder_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        if (!decoder_ || !packet_)
            throw cap_frame_error("out of memory for a decoder");
        decoder_->log_level_offset = av_quiet_log_offset;
        decoder_->thread_count = 1;  // the library starts no threads
        const int opened = avcodec_open2(decoder_.get(), codec, nullptr);
        if (opened < 0)
            throw cap_frame_error("can't open the MJPEG decoder: " + av_error_text(opened));
    }
    if (viaBgr24_)
        bgr24_.resize(static_cast<std::size_t>(bitmap.width) * 3 * static_cast<std::size_t>(bitmap.height));
}

cap_frame_converter::~cap_frame_converter() = default;

void cap_frame_converter::convert(const unsigned char* frame, std::size_t count, unsigned char* bitmap)
{
    // Both paths leave the frame in `picture_`, and both throw `cap_frame_error` when it cannot be
    // used.
    if (compressed(device_.pixelFormat))
        decode(frame, count);
    else
        wrapRaw(frame, count);
    try {
        if (viaBgr24_) {
            const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(bitmap_.width) * 3;
            converter_.convert(*picture_, bgr24_.data(), line);
            packMasks(bitmap);
        } else {
            // Bottom row first: picture row 0 goes to the last bitmap row.
            const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(bitmap_.rowBytes());
            // The start is the last bitmap row and the stride is negative. For 480 rows of 1920
            // bytes, picture row 0 lands at byte 479 × 1920 and each later row 1920 bytes lower.
            converter_.convert(*picture_, bitmap + row * (bitmap_.height - 1), -row);
            // The converter may leave scratch in the padding; a frame shows nothing of earlier ones.
            const std::size_t line = static_cast<std::size_t>(bitmap_.width) * static_cast<std::size_t>(bitmap_.bitCount / 8);
            // If rows were 12 bytes for 3 pixels of 24 bits, bytes 9 to 11 of each row would be
            // zeroed here.
            if (line < bitmap_.rowBytes())
                for (std::int32_t y = 0; y < bitmap_.height; ++y)
                    std::memset(bitmap + y * row + line, 0, bitmap_.rowBytes() - line);
        }
    } catch (const av_picture_error& e) {
        // The picture is unreferenced on failure too, so `picture_` keeps no hold on device memory
        // or a decoded frame.
        av_frame_unref(picture_.get());
        throw cap_frame_error(e.what());
    }
    av_frame_unref(picture_.get());
}

void cap_frame_converter::wrapRaw(const unsigned char* frame, std::size_t count)
{
    // Only formats that passed `capConverts` and are not compressed arrive here, so the lookup
    // finds an entry.
    const raw_format& f = *rawFormat(device_.pixelFormat);
    const std::size_t line = static_cast<std::size_t>(device_.width) * static_cast<std::size_t>(f.bytesPerPixel);
    const std::size_t stride = device_.bytesPerLine;
    // The last row needs no padding. For YUYV 640 × 480 with 1280-byte rows, this is 1280 × 479 +
    // 1280 = 614400 bytes.
    const std::size_t needed = stride * static_cast<std::size_t>(device_.height - 1) + line;
    if (stride < line)
        throw cap_frame_error("rows of " + std::to_string(stride) + " bytes are too short for " +
                              std::to_string(device_.width) + " " + capFourccText(device_.pixelFormat) + " pixels");
    if (count < needed)
        throw cap_frame_error("a frame of " + std::to_string(count) + " bytes, where " + std::to_string(device_.width) +
                              " x " + std::to_string(device_.height) + " " + capFourccText(device_.pixelFormat) +
                              " pixels need " + std::to_string(needed));
    AVFrame& p = *picture_;
    p.format = f.picture;
    p.width = device_.width;
    p.height = device_.height;
    // The device's memory is wrapped without a copy. It is read only within this `convert` call,
    // before grab hands a mapped buffer back to the device.
    p.data[0] = const_cast<std::uint8_t*>(frame);
    p.linesize[0] = static_cast<int>(stride);
    // Without the right range, limited-range YUV would be expanded as full range, or the other way
    // round.
    p.color_range = device_.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

void cap_frame_converter::decode(const unsigned char* frame, std::size_t count)
{
    // Keeps count plus the padding within an int, which is what the packet's size takes.
    if (count == 0 || count > static_cast<std::size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        throw cap_frame_error("a compressed frame of " + std::to_string(count) + " bytes");
    // The frame is copied and then zero-padded by AV_INPUT_BUFFER_PADDING_SIZE, the padding
    // libavcodec expects past the end of its input.
    padded_.assign(frame, frame + count);
    padded_.resize(count + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(count);
    int sent = av_send_counted(decoder_.get(), packet_.get());
    // The packet is emptied at once so it does not keep pointing into `padded_` after the send.
    packet_->data = nullptr;
    packet_->size = 0;
    int received = sent < 0 ? sent : avcodec_receive_frame(decoder_.get(), picture_.get());
    if (sent < 0 || received < 0) {
        // Flushes the decoder so a refused frame leaves no state behind for the next one.
        avcodec_flush_buffers(decoder_.get());
        throw cap_frame_error("the MJPEG decoder refuses the frame: " + av_error_text(sent < 0 ? sent : received));
    }
    // The bitmap and the converter are sized for the announced size, so a frame of any other size
    // is refused.
    if (picture_->width != device_.width || picture_->height != device_.height) {
        const std::string size = std::to_string(picture_->width) + " x " + std::to_string(picture_->height);
        av_frame_unref(picture_.get());
        throw cap_frame_error("an MJPEG frame of " + size + " pixels, where the device announced " +
                              std::to_string(device_.width) + " x " + std::to_string(device_.height));
    }
}

// Each 8-bit channel scaled to its mask's width, rounded to the nearest.
void cap_frame_converter::packMasks(unsigned char* bitmap) const
{
    // `shift` places each channel at its mask's lowest bit. `top` is the channel's largest value,
    // for example 63 for a 6-bit green mask.
    int shift[3];
    std::uint32_t top[3];  // each mask's largest value
    for (int c = 0; c < 3; ++c) {
        shift[c] = lowestBit(bitmap_.masks[c]);
        top[c] = bitmap_.masks[c] >> shift[c];
    }
    const std::size_t row = bitmap_.rowBytes();
    for (std::int32_t y = 0; y < bitmap_.height; ++y) {
        const unsigned char* in = bgr24_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width) * 3;
        unsigned char* out = bitmap + static_cast<std::size_t>(bitmap_.height - 1 - y) * row;
        // Clears the whole row first, so the padding past 2 × width bytes stays zero.
        std::memset(out, 0, row);
        for (std::int32_t x = 0; x < bitmap_.width; ++x, in += 3) {
            const std::uint32_t channel[3] = {in[2], in[1], in[0]};  // red, green, blue
            std::uint32_t v = 0;
            for (int c = 0; c < 3; ++c)
                v |= ((channel[c] * top[c] + 127) / 255) << shift[c];
            // Each 16-bit pixel is stored low byte first.
            out[2 * x] = static_cast<unsigned char>(v);
            out[2 * x + 1] = static_cast<unsigned char>(v >> 8);
        }
    }
}
