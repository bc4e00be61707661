/*
 * Opens a decoder for one video stream and keeps the bitmap both kinds fill. open checks the
 * format block and picks the pass-through or the libavcodec path; the base constructor validates
 * the picture, sets the row stride and maps each sample to its non-empty chunk. A derived
 * constructor must call allocate before any frame call, and frame decodes only when the requested
 * sample changes.
 */
#include "avi_decoder.h"

#include "bitmap_info_header.h"
#include "largest_picture.h"
#include "row_padding.h"

#include <limits>

namespace {

bool passesThrough(DWORD compression, int bitCount)
{
    return (compression == BI_RGB || compression == BI_BITFIELDS) &&
           (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32);
}

} // namespace

std::unique_ptr<avi_frame_decoder> avi_frame_decoder::open(std::shared_ptr<avi_container> container, int stream)
{
    const avi_stream& s = container->streams().at(static_cast<std::size_t>(stream));
    if (s.fccType != streamtypeVIDEO)
        throw avi_error(AVIERR_BADFORMAT, "stream " + std::to_string(stream) + " is no video stream");
    // Checked before the header is read: a shorter block cannot hold the 40-byte fixed header.
    if (s.format.size() < 40)
        throw avi_error(AVIERR_BADFORMAT, "video format block of " + std::to_string(s.format.size()) + " bytes");
    const bitmap_info_header header = bitmap_info_header::read(s.format.data());
    const DWORD compression = static_cast<DWORD>(header.compression());
    const int bitCount = header.bitCount();
    if (passesThrough(compression, bitCount))
        return avi_open_raw_decoder(std::move(container), stream);
    // Uncompressed pictures of other depths, such as 4 bits, are refused rather than handed to a
    // codec.
    if (compression == BI_RGB || compression == BI_BITFIELDS)
        throw avi_error(AVIERR_BADFORMAT, "uncompressed pictures of " + std::to_string(bitCount) + " bits");
    return avi_open_codec_decoder(std::move(container), stream);
}

avi_frame_decoder::avi_frame_decoder(std::shared_ptr<avi_container> container, int stream)
    : container_(std::move(container)), stream_(stream)
{
    const std::vector<unsigned char>& f = this->stream().format;
    const bitmap_info_header header = bitmap_info_header::read(f.data());
    const std::int32_t biSize = header.size();
    width_ = header.width();
    height_ = header.height();
    bitCount_ = header.bitCount();
    // The most negative height is refused because rows() negates it, which would overflow.
    if (biSize < 40 || width_ <= 0 || height_ == 0 || height_ == std::numeric_limits<std::int32_t>::min())
        throw avi_error(AVIERR_BADFORMAT, "picture of " + std::to_string(width_) + " x " + std::to_string(height_) +
                                              " pixels (header size " + std::to_string(biSize) + ")");
    if (bitCount_ != 8 && bitCount_ != 16 && bitCount_ != 24 && bitCount_ != 32)
        throw avi_error(AVIERR_BADFORMAT, "no decoded layout of " + std::to_string(bitCount_) + " bits per pixel");
    const std::uint64_t line = static_cast<std::uint64_t>(bitmapRowBytes(width_, bitCount_));
    if (!withinLargestPicture(width_, rows()))
        throw avi_error(AVIERR_BADFORMAT, "picture of " + std::to_string(width_) + " x " + std::to_string(height_) +
                                              " pixels is too large");
    stride_ = static_cast<std::size_t>(line);
    headerBytes_ = f.size();

    const std::vector<avi_index_entry>& index = this->stream().index;
    ordinalOf_.resize(index.size());
    std::int64_t last = -1;
    // Chunk sizes 0, 12, 0, 7 give coded_ 1, 3 and ordinalOf_ -1, 0, 0, 1: the leading empty chunk
    // has no picture, the later one repeats chunk 1.
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (index[i].size > 0) {
            last = static_cast<std::int64_t>(coded_.size());
            coded_.push_back(i);
        }
        ordinalOf_[i] = last;
    }
}

void avi_frame_decoder::allocate(DWORD compression)
{
    // The bitmap is the whole format block followed by zeroed pixels; only the fixed header is
    // then rewritten with the new compression and image size, so palettes or masks after it stay
    // as stored.
    dib_.assign(headerBytes_ + imageBytes(), 0);
    const std::vector<unsigned char>& f = stream().format;
    std::copy(f.begin(), f.end(), dib_.begin());
    bitmap_info_header header = bitmap_info_header::read(f.data());
    header.setCompression(static_cast<std::int32_t>(compression));
    header.setImageBytes(static_cast<std::int32_t>(imageBytes()));
    std::copy(header.raw, header.raw + bitmap_info_header::bytes, dib_.begin());
}

const unsigned char* avi_frame_decoder::frame(std::int64_t sample)
{
    if (sample < 0 || sample >= static_cast<std::int64_t>(ordinalOf_.size()))
        throw avi_error(AVIERR_NODATA, "sample " + std::to_string(sample) + " lies outside the stream's " +
                                           std::to_string(ordinalOf_.size()) + " samples");
    if (sample != cached_) {
        // Cleared first so that a decode that throws, perhaps leaving half a picture, is not taken
        // as cached; the next call for that sample decodes again.
        cached_ = -1;
        decode(sample);
        cached_ = sample;
    }
    return dib_.data();
}

std::int64_t avi_frame_decoder::pictureChunkOf(std::int64_t sample) const
{
    const std::int64_t ordinal = ordinalOf_[static_cast<std::size_t>(sample)];
    // -1 marks empty chunks before the stream's first non-empty one.
    if (ordinal < 0)
        throw avi_error(AVIERR_NODATA, "sample " + std::to_string(sample) + " is an empty chunk with no picture before it");
    return ordinal;
}
