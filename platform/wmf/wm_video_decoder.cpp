/*
 * Builds, for one video stream, a frame order by presentation time and a shared stream decoder fed
 * with the file's stored frames, then serves frame times, seeks and decoded pictures. The
 * constructor checks the codec and picture size before anything is sized, hands the decoder the
 * stream's entry points and lead-ins, and maps decoder failures to result codes through wmCode.
 * The stream decoder calls back through chunkBytes, readChunk and chunkName with stored indexes,
 * while the public calls take frame numbers in presentation order, mapped through order_.
 */
#include "wm_video_decoder.h"

#include "av_codec_tags.h"
#include "nserror.h"
#include "wm_entry_points.h"
#include "wm_error.h"

#include <algorithm>
#include <numeric>

namespace {

// Memory and read failures keep their own codes; every other kind, and any value outside the
// listed cases, becomes NS_E_INVALID_DATA.
HRESULT wmCode(av_decode_error::kind why)
{
    switch (why) {
    case av_decode_error::memory: return E_OUTOFMEMORY;
    case av_decode_error::unreadable: return NS_E_FILE_READ;
    case av_decode_error::unopenable:
    case av_decode_error::layout:
    case av_decode_error::refused:
    case av_decode_error::noPicture: break;
    }
    return NS_E_INVALID_DATA;
}

// Zero or negative sides become 0, giving an empty picture rather than a negative size.
std::int32_t checkedSide(int side) { return side > 0 ? side : 0; }

} // namespace

wm_video_decoder::wm_video_decoder(wm_asf_file& file, const wm_stream_info& stream)
    : file_(file), stream_(stream), width_(checkedSide(stream.properties->width)),
      height_(checkedSide(stream.properties->height))
{
    const asf_stream& format = *stream.properties;
    av_stream_description d;
    d.codec = avcodec_find_decoder(av_codec_for_tag(format.compression));
    if (!d.codec)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no decoder for stream " + std::to_string(stream.number));
    // A picture's length must fit a DWORD.
    if (frameBytes() > 0x7FFFFFFFu)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no " + std::string(d.codec->name) + " pictures of " +
                                              std::to_string(width_) + " x " + std::to_string(height_) + " pixels");
    // A picture is coded in blocks of 16 x 16 pixels, each at least a bit of
    // its frame: a size that no frame of the stream can code is refused
    // before a sample or a decoder is sized for it.
    const std::vector<wm_coded_frame>& frames = stream.frames;
    // The largest stored frame, with negative sizes counted as 0.
    std::uint64_t largest = 0;
    for (const wm_coded_frame& f : frames)
        largest = std::max<std::uint64_t>(largest, f.size > 0 ? static_cast<std::uint64_t>(f.size) : 0);
    // 320 x 240 gives 20 x 15 = 300 blocks, refused when the largest frame is 29 bytes (8 x 29 +
    // 64 = 296) but taken at 30 (304).
    const std::uint64_t blocks = ((static_cast<std::uint64_t>(width_) + 15) / 16) * ((static_cast<std::uint64_t>(height_) + 15) / 16);
    // A stream with no frames skips the check.
    if (!frames.empty() && blocks > 8 * largest + 64)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - pictures of " + std::to_string(width_) + " x " +
                                              std::to_string(height_) + " pixels, more than a frame of at most " +
                                              std::to_string(largest) + " bytes codes");

    order_.resize(frames.size());
    std::iota(order_.begin(), order_.end(), 0);
    // order_ maps frame numbers to stored places: pts 0, 80, 40 give 0, 2, 1; the sort is stable,
    // so equal times keep their stored order.
    std::stable_sort(order_.begin(), order_.end(), [&](std::int64_t a, std::int64_t b) {
        return frames[static_cast<std::size_t>(a)].pts < frames[static_cast<std::size_t>(b)].pts;
    });

    d.codecTag = format.compression;
    d.width = width_;
    d.height = height_;
    d.bitsPerCodedSample = format.bitCount;
    d.extradata.assign(format.codecData.begin(), format.codecData.end());
    d.chunks = static_cast<std::int64_t>(frames.size());
    d.pictures = d.chunks;
    // Each entry point's key chunk is listed, and when its start lies before the key, leadIns maps
    // that key to the earlier start.
    for (const wm_entry_point& e : wmEntryPoints(d.codec->id, format.codecData.data(), format.codecData.size(), width_,
                                                 height_, frames)) {
        d.keyChunks.push_back(e.key);
        if (e.start < e.key)
            d.leadIns[e.key] = e.start;
    }
    d.freshDecoderPerStart = wmCarriesStateAcrossKeys(d.codec->id, format.codecData.data(), format.codecData.size());
    try {
        // *this is the chunk reader, so the stream decoder fetches frames through readChunk.
        decoder_.reset(new av_stream_decoder(std::move(d), *this, av_picture_layout{}, nullptr, 0));
    } catch (const av_decode_error& e) {
        throw wm_error(wmCode(e.why), std::string("wm_video_decoder - ") + e.what());
    }
}

wm_video_decoder::~wm_video_decoder() = default;

QWORD wm_video_decoder::sampleTime(std::int64_t frame) const
{
    const std::int64_t pts = coded(frame).pts;
    // Scales by 10000 to 100 ns units, e.g. pts 40 gives 400000; non-positive times become 0 and
    // products past INT64_MAX saturate.
    return pts <= 0 ? 0 : pts > INT64_MAX / 10000 ? QWORD(INT64_MAX) : QWORD(pts) * 10000;
}

QWORD wm_video_decoder::sampleDuration(std::int64_t frame) const
{
    // Times ascend with frame number and clamping keeps that order, so the difference never wraps;
    // the last frame takes the mean.
    if (frame + 1 < frameCount())
        return sampleTime(frame + 1) - sampleTime(frame);
    return static_cast<QWORD>(meanTimePerFrame());
}

std::int64_t wm_video_decoder::firstFrameAtOrAfter(QWORD time) const
{
    // A binary search, valid because sample times never decrease with frame number.
    std::int64_t low = 0, high = frameCount();
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (sampleTime(mid) < time)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

REFERENCE_TIME wm_video_decoder::meanTimePerFrame() const
{
    const std::int64_t n = frameCount();
    if (n < 2)
        return 0;
    const QWORD span = sampleTime(n - 1) - sampleTime(0);
    // Rounds to nearest with halves up: a span of 1000001 over 2 gaps gives (1000001 + 1) / 2 =
    // 500001.
    return static_cast<REFERENCE_TIME>((span + QWORD(n - 1) / 2) / QWORD(n - 1));
}

void wm_video_decoder::decode(std::int64_t frame, unsigned char* out)
{
    const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(lineBytes());
    try {
        // Starts at the last row and steps back one row, so the picture lands bottom row first; at
        // height 2 and width 320 it writes from out + 960 with a stride of -960.
        decoder_->decode(frame, out + (height_ > 0 ? (height_ - 1) * line : 0), -line);
    } catch (const av_decode_error& e) {
        throw wm_error(wmCode(e.why), std::string("wm_video_decoder - ") + e.what());
    }
}

std::size_t wm_video_decoder::chunkBytes(std::int64_t stored) const
{
    // Negative stored sizes count as 0 bytes.
    const int size = stream_.frames[static_cast<std::size_t>(stored)].size;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void wm_video_decoder::readChunk(std::int64_t stored, std::uint8_t* into, std::size_t bytes)
{
    // The decoder must ask for exactly the stored size; any other request is treated as
    // unreadable.
    if (bytes != chunkBytes(stored))
        throw av_decode_error(av_decode_error::unreadable, "frame " + std::to_string(stored) + " is too large to decode");
    try {
        file_.readFrame(stream_, static_cast<std::size_t>(stored), into);
    } catch (const wm_error& e) {
        // A read failure keeps E_OUTOFMEMORY and otherwise becomes unreadable, which wmCode turns
        // back into E_OUTOFMEMORY or NS_E_FILE_READ.
        throw av_decode_error(e.code == E_OUTOFMEMORY ? av_decode_error::memory : av_decode_error::unreadable, e.what());
    }
}

std::string wm_video_decoder::chunkName(std::int64_t stored) const { return "frame " + std::to_string(stored); }
