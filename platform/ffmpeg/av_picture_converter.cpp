/*
 * Turns decoded frames into rows of the layout a format block asks for: 8-bit bytes, 24-bit RGB or
 * BGR, 32-bit BGRA, or 16-bit RGB555. prepare checks the frame size and picks where rows come
 * from: the frame's own first plane when it already has the layout, otherwise libswscale output
 * written straight into the caller's rows or into scratch rows. prepare also picks a finishing
 * step. convert then finishes every row, unless the scaler already wrote them in place. The scaler
 * context is kept from frame to frame, and its range and matrix are set again from each frame.
 */
#include "av_picture_converter.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The full-range ("J") formats are the plain ones with full-range levels;
// libswscale notes their use on the console, so they are translated here.
AVPixelFormat withoutFullRangeName(AVPixelFormat format, bool& fullRange)
{
    // Set first and cleared only by the default case, so each J format reports full range.
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
    }
}

// The matrix ffmpeg's scale filter takes for a picture's colour space:
// the picture's own when libswscale knows it, else ITU-R BT.601.
// The integer an enumerated field of a frame holds: a container's colour
// fields reach the frames unchecked, values outside the enumeration too.
template <class Enumeration>
int storedValue(const Enumeration& field)
{
    // Copying the bytes reads the stored integer without assuming it names an enumerator.
    static_assert(sizeof(Enumeration) == sizeof(int), "an enumeration stored as an int");
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

const int* matrixFor(int space)
{
    // Zero, 8 and values outside 1 to 10 fall back to AVCOL_SPC_BT470BG.
    if (space < 1 || space > 10 || space == 8)
        space = AVCOL_SPC_BT470BG;
    return sws_getCoefficients(space);
}

std::string formatName(AVPixelFormat format)
{
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "unknown";
}

bool isPackedRgb(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // PAL8 counts as packed RGB here, along with RGB formats that are not planar.
    return d && (format == AV_PIX_FMT_PAL8 || ((d->flags & AV_PIX_FMT_FLAG_RGB) && !(d->flags & AV_PIX_FMT_FLAG_PLANAR)));
}

} // namespace

void av_picture_converter::scaleFree::operator()(SwsContext* s) const { sws_freeContext(s); }

av_picture_converter::av_picture_converter(std::int32_t width, std::int32_t rows, av_picture_layout layout)
    : width_(width), rows_(rows), bitCount_(layout.bitCount), eightBits_(layout.eightBits), redFirst_(layout.redFirst),
      line_(static_cast<std::size_t>(width) * static_cast<std::size_t>(layout.bitCount / 8))
{
}

av_picture_converter::~av_picture_converter() = default;

void av_picture_converter::convert(const AVFrame& picture, unsigned char* top, std::ptrdiff_t step)
{
    // True means sws_scale has already written the caller's rows.
    if (prepare(picture, top, step))
        return;
    // Rows lie `step` bytes apart from `top`; step may be negative, since prepare takes only its
    // magnitude as the room.
    for (std::int32_t y = 0; y < rows_; ++y)
        finishRow(y, top + static_cast<std::ptrdiff_t>(y) * step);
}

bool av_picture_converter::prepare(const AVFrame& p, unsigned char* top, std::ptrdiff_t step)
{
    // A frame of another size is refused rather than scaled.
    if (p.width != width_ || p.height != rows_)
        throw av_picture_error("the decoder gives " + std::to_string(p.width) + " x " +
                                              std::to_string(p.height) + " pixels, the format block " +
                                              std::to_string(width_) + " x " + std::to_string(rows_));
    const AVPixelFormat format = static_cast<AVPixelFormat>(p.format);
    finish_ = finish::copy;
    // Grey frames always qualify; palette frames qualify only for the ownBytes layout.
    const bool ownBytes8 = format == AV_PIX_FMT_GRAY8 || (format == AV_PIX_FMT_PAL8 && eightBits_ == av_picture_layout::ownBytes);
    if (bitCount_ == 8 && eightBits_ == av_picture_layout::ownBytes && !ownBytes8)
        throw av_picture_error("8-bit layout for " + formatName(format) + " pictures");
    // Rows come from the frame's first plane and are copied as they are.
    if (bitCount_ == 8 && ownBytes8) {
        rows0_ = p.data[0];
        rowStep_ = p.linesize[0];
        return false;
    }

    // Any bit count other than 8, 24 or 32 gets RGB555LE.
    AVPixelFormat target = bitCount_ == 8    ? AV_PIX_FMT_GRAY8
                           : bitCount_ == 24 ? (redFirst_ ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGR24)
                           : bitCount_ == 32 ? AV_PIX_FMT_BGRA
                                             : AV_PIX_FMT_RGB555LE;
    // The frame already has the layout, or it is RGB565LE for 16-bit rows, which finishRow
    // repacks.
    if (format == target || (bitCount_ == 16 && format == AV_PIX_FMT_RGB565LE)) {
        rows0_ = p.data[0];
        rowStep_ = p.linesize[0];
        if (format != target)
            finish_ = finish::rgb565To555;
        return false;
    }
    std::size_t convertedLine = line_;
    // Packed RGB goes to 16 bits through BGR24, which finishRow packs. For example, width 100
    // gives 300 converted bytes a row.
    if (bitCount_ == 16 && isPackedRgb(format)) {
        target = AV_PIX_FMT_BGR24;
        convertedLine = static_cast<std::size_t>(width_) * 3;
        finish_ = finish::bgr24To555;
    }

    bool fullRange = false;
    // J formats are passed as their plain formats, with full range flagged.
    const AVPixelFormat source = withoutFullRangeName(format, fullRange);
    // The released context is reused if its parameters match, otherwise freed and replaced.
    scale_.reset(sws_getCachedContext(scale_.release(), width_, rows_, source, width_, rows_, target, SWS_BICUBIC,
                                      nullptr, nullptr, nullptr));
    if (!scale_)
        throw av_picture_error("no conversion from " + formatName(format) + " pictures");
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceFull = 0, targetFull = 0, brightness = 0, contrast = 0, saturation = 0;
    // The current details are read so that brightness, contrast and saturation carry over.
    sws_getColorspaceDetails(scale_.get(), &inverse, &sourceFull, &table, &targetFull, &brightness, &contrast,
                             &saturation);
    const int range = storedValue(p.color_range);
    // With neither a J format nor a known range, the context's own source range stays.
    if (fullRange || range == AVCOL_RANGE_JPEG)
        sourceFull = 1;
    else if (range == AVCOL_RANGE_MPEG)
        sourceFull = 0;
    if (target == AV_PIX_FMT_GRAY8)
        targetFull = 1;  // grey levels of a grey palette span 0 to 255, as ffmpeg writes gray pictures
    // The same matrix serves as both the source and the target matrix.
    const int* matrix = matrixFor(storedValue(p.colorspace));
    sws_setColorspaceDetails(scale_.get(), matrix, sourceFull, matrix, targetFull, brightness, contrast, saturation);

    // The vector code of libswscale converts whole blocks of pixels: it writes
    // past a row's last pixel and skips the last few of a row unless the row
    // has room for a whole block beyond them. Rows with that room (the
    // padding included) are written in place, the others go through scratch
    // rows with room to spare.
    std::uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    const std::size_t block = 16;
    // Width rounded up to whole blocks: for example, 100 pixels gives 112.
    const std::size_t wholeBlocks = (static_cast<std::size_t>(width_) + block - 1) / block * block;
    const std::size_t room = static_cast<std::size_t>(step < 0 ? -step : step);
    // In place only when no finishing step follows and the row holds whole blocks. For example,
    // width 100 at 24 bits needs 336 bytes, so padded rows of 300 bytes go through scratch. The
    // stride must also fit an int.
    const bool inPlace = finish_ == finish::copy && room >= wholeBlocks * static_cast<std::size_t>(bitCount_ / 8) &&
                         room <= static_cast<std::size_t>(INT32_MAX);
    if (inPlace) {
        planes[0] = top;
        strides[0] = static_cast<int>(step);
    } else {
        // The converted line plus 64 spare bytes, rounded up to 64: for example, 300 gives 384.
        // Another 64 bytes follow the last row.
        room_ = (convertedLine + 64 + 63) / 64 * 64;
        scratch_.resize(room_ * static_cast<std::size_t>(rows_) + 64);
        planes[0] = scratch_.data();
        strides[0] = static_cast<int>(room_);
    }
    sws_scale(scale_.get(), p.data, p.linesize, 0, rows_, planes, strides);
    if (inPlace)
        return true;
    // finishRow then reads scratch rows room_ bytes apart.
    rows0_ = scratch_.data();
    rowStep_ = static_cast<std::ptrdiff_t>(room_);
    return false;
}

void av_picture_converter::finishRow(std::int32_t y, unsigned char* out) const
{
    const std::uint8_t* in = rows0_ + static_cast<std::ptrdiff_t>(y) * rowStep_;
    switch (finish_) {
    case finish::copy:
        // Only line_ bytes are written, so the padding of the caller's row is left untouched.
        std::memcpy(out, in, line_);
        break;
    case finish::bgr24To555:
        for (std::int32_t x = 0; x < width_; ++x, in += 3) {
            // Blue, green and red bytes keep their top five bits at bits 0, 5 and 10, stored
            // little-endian. For example, pure blue (255, 0, 0) gives 0x001F.
            const unsigned v = (in[0] >> 3) | (in[1] >> 3) << 5 | (in[2] >> 3) << 10;
            out[2 * x] = static_cast<unsigned char>(v);
            out[2 * x + 1] = static_cast<unsigned char>(v >> 8);
        }
        break;
    case finish::rgb565To555:
        for (std::int32_t x = 0; x < width_; ++x) {
            const unsigned v = in[2 * x] | in[2 * x + 1] << 8;
            // Red and green move down one bit, dropping green's lowest bit, and blue stays. For
            // example, 0xFFFF gives 0x7FFF.
            const unsigned w = ((v >> 1) & 0x7FE0) | (v & 0x1F);
            out[2 * x] = static_cast<unsigned char>(w);
            out[2 * x + 1] = static_cast<unsigned char>(w >> 8);
        }
        break;
    }
}
