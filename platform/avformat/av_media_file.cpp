/*
 * Opens an MP4, QuickTime or Matroska file through libavformat only long enough to pick its video
 * stream, build that stream's frame table and read its codec parameters. After that,
 * av_stream_decoder gets its packets straight from the checked_file through the av_chunk_reader
 * overrides. The imp constructor must keep its order: the frame table first, then number(), then
 * the rate fallback and openDecoder(), since the last two use byTime and shown. A public frame
 * index goes through shown to a picture number, and through byTime to a stored packet.
 */
#include "av_media_file.h"

#include "av_error_text.h"
#include "av_frame_table.h"
#include "av_stream_decoder.h"
#include "av_upright.h"
#include "checked_file.h"
#include "mov_sample_boxes.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

namespace {

struct format_closer {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using format_ptr = std::unique_ptr<AVFormatContext, format_closer>;

// The stream the file marks as default, else the first video stream; never
// a cover picture. -1 when there is none.
int videoStream(const AVFormatContext& format)
{
    // A stream marked default returns at once, even when an earlier video stream was seen;
    // otherwise the first video stream seen is kept.
    int first = -1;
    for (unsigned s = 0; s < format.nb_streams; ++s) {
        const AVStream& st = *format.streams[s];
        if (st.codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (st.disposition & AV_DISPOSITION_DEFAULT)
            return static_cast<int>(s);
        if (first < 0)
            first = static_cast<int>(s);
    }
    return first;
}

// How many of the stream's samples an MP4 or QuickTime file holds whole
// (-1: all): its sample table names every sample with its place, and those
// of a file cut short are never read, as the demuxer and the parsers would
// warn of each on standard error. Other containers' indexes name key frames
// only.
std::int64_t wholeSamples(const AVFormatContext& format, AVStream& st, std::int64_t fileSize)
{
    if (!av_match_list("mov", format.iformat->name, ','))
        return -1;
    const int entries = avformat_index_get_entries_count(&st);
    // Stops at the first entry that ends past the file's end: with 10 entries and entry 7 ending
    // beyond it, 7 is returned and the table keeps entries 0 to 6, even if later entries would
    // fit.
    for (int k = 0; k < entries; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(&st, k);
        if (e && e->pos + e->size > fileSize)
            return k;
    }
    return -1;
}

// Only running out of memory keeps its kind; every other decoder failure is reported as
// undecodable.
av_media_error::kind mediaKind(av_decode_error::kind why)
{
    return why == av_decode_error::memory ? av_media_error::memory : av_media_error::undecodable;
}

} // namespace

// Serves as the decoder's av_chunk_reader, so a chunk is a stored packet, numbered in stored
// order.
struct av_media_file::imp : private av_chunk_reader {
    explicit imp(const std::string& path) : file(path)
    {
        if (!file.isOpen())
            throw av_media_error(av_media_error::unopenable, "can't open the file");
        // This runs before libavformat sees the file, so a file whose sample tables name more
        // samples than it has bytes is refused before the demuxer reads those tables.
        if (!mov_samples_fit(file))
            throw av_media_error(av_media_error::unopenable, "not a media file libavformat reads",
                                 "its sample tables name more samples than its " + std::to_string(file.size()) +
                                     " bytes hold");
        // The name is a file's, never a URL, and the file one of the
        // containers served here: no demuxer that opens further files.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "format_whitelist", "mov,matroska", 0);
        AVFormatContext* opened = nullptr;
        const int result = avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, &options);
        av_dict_free(&options);
        if (result < 0)
            throw av_media_error(av_media_error::unopenable, "not a media file libavformat reads", av_error_text(result));
        // Needed only at opening: frames are read from the file itself.
        const format_ptr format(opened);
        const int stream = videoStream(*format);
        if (stream < 0)
            throw av_media_error(av_media_error::noVideo, "no video stream");
        AVStream& st = *format->streams[stream];
        timeBase = st.time_base;
        turn = av_upright_turn(st);
        // The table is limited to the samples that wholeSamples finds whole, so a file cut short
        // gives a shorter table instead of packets past its end.
        frames = av_read_frame_table(*format, stream, file, wholeSamples(*format, st, file.size()));
        number();
        // An average rate that is missing or not positive becomes 0, and the fallback below
        // replaces it when there are at least two shown frames.
        rate = av_q2d(st.avg_frame_rate.num > 0 && st.avg_frame_rate.den > 0 ? st.avg_frame_rate : AVRational{0, 1});
        if (rate <= 0 && shown.size() > 1) {
            const double span = static_cast<double>(time(static_cast<std::int64_t>(shown.size()) - 1));
            // The rate comes from the shown frames' span in milliseconds: 31 frames whose last is
            // at 1000 ms give 1000 * 30 / 1000 = 30 frames per second; a span of 0 leaves 0.
            rate = span > 0 ? 1000.0 * static_cast<double>(shown.size() - 1) / span : 0;
        }
        openDecoder(*st.codecpar);
    }

    // Pictures are numbered in presentation order among all stored frames,
    // hidden ones too (the decoder shows them when it starts before them);
    // frame i is the i-th of those shown.
    void number()
    {
        byTime.resize(frames.size());
        std::iota(byTime.begin(), byTime.end(), 0);
        // The sort is stable, so frames with equal times keep their stored order.
        std::stable_sort(byTime.begin(), byTime.end(),
                         [&](std::int64_t a, std::int64_t b) { return frames[std::size_t(a)].pts < frames[std::size_t(b)].pts; });
        // shown skips the picture numbers of hidden frames: with pictures 0 and 1 hidden, frame 0
        // is picture 2.
        for (std::size_t n = 0; n < byTime.size(); ++n)
            if (!frames[std::size_t(byTime[n])].hidden)
                shown.push_back(static_cast<std::int64_t>(n));
    }

    void openDecoder(const AVCodecParameters& codec)
    {
        pictureWidth = codec.width > 0 ? codec.width : 0;
        pictureHeight = codec.height > 0 ? codec.height : 0;
        av_stream_description d;
        d.codec = avcodec_find_decoder(codec.codec_id);
        if (!d.codec)
            throw av_media_error(av_media_error::undecodable,
                                 std::string("no decoder for ") + avcodec_get_name(codec.codec_id) + " video");
        d.codecTag = codec.codec_tag;
        d.width = pictureWidth;
        d.height = pictureHeight;
        d.bitsPerCodedSample = codec.bits_per_coded_sample;
        if (codec.extradata && codec.extradata_size > 0)
            d.extradata.assign(codec.extradata, codec.extradata + codec.extradata_size);
        d.chunks = static_cast<std::int64_t>(frames.size());
        // The first packet counts as a key chunk even when the demuxer did not flag it, so the
        // decoder has a place to start.
        for (std::size_t q = 0; q < frames.size(); ++q)
            if (frames[q].key || q == 0)
                d.keyChunks.push_back(static_cast<std::int64_t>(q));
        // Packets are decoded in stored order but pictures are numbered by time, so picture n's
        // packet is byTime[n]. Hidden frames count as pictures, which makes the picture count
        // equal the chunk count.
        d.chunkOfPicture = byTime;
        d.pictures = d.chunks;
        try {
            decoder.reset(new av_stream_decoder(std::move(d), *this, av_picture_layout{24, av_picture_layout::ownBytes, true},
                                                nullptr, 0));
        } catch (const av_decode_error& e) {
            // Building the decoder decodes the first picture, so a failure here is reported as
            // that picture not decoding.
            throw av_media_error(mediaKind(e.why), "the stream's first picture cannot be decoded", e.what());
        }
        // After the decoder, which refuses a picture size no memory should be sought for.
        if (turn != 0)
            scratch.resize(static_cast<std::size_t>(pictureWidth) * 3 * static_cast<std::size_t>(pictureHeight));
    }

    std::int64_t time(std::int64_t frame) const
    {
        // Times are measured from the first shown frame, which has the smallest time of the shown
        // frames because shown follows presentation order.
        const std::int64_t first = frames[std::size_t(byTime[std::size_t(shown[0])])].pts;
        const std::int64_t pts = frames[std::size_t(byTime[std::size_t(shown[std::size_t(frame)])])].pts;
        std::int64_t since = 0;
        if (__builtin_sub_overflow(pts, first, &since))
            since = INT64_MAX;  // a damaged file's times
        // Rescales from the stream's time base to milliseconds: with a time base of 1/90000, a
        // difference of 45000 gives 500.
        return av_rescale_q(since, timeBase, AVRational{1, 1000});
    }

    void decode(std::int64_t frame, unsigned char* out)
    {
        const std::int64_t picture = shown[static_cast<std::size_t>(frame)];
        const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(pictureWidth) * 3;
        try {
            // The decoder writes with a negative stride, starting at the last row of out and
            // moving up, so the picture comes out bottom row first.
            if (turn == 0) {
                decoder->decode(picture, out + (pictureHeight > 0 ? (pictureHeight - 1) * line : 0), -line);
            } else {
                // A turned picture is decoded top row first into scratch at its stored size;
                // av_turn_picture then writes it, turned, into out bottom row first.
                decoder->decode(picture, scratch.data(), line);
                av_turn_picture(scratch.data(), pictureWidth, pictureHeight, turn, out);
            }
        } catch (const av_decode_error& e) {
            throw av_media_error(mediaKind(e.why), "no picture", e.what());
        }
    }

    std::size_t chunkBytes(std::int64_t q) const override { return frames[static_cast<std::size_t>(q)].size; }

    void readChunk(std::int64_t q, std::uint8_t* into, std::size_t bytes) override
    {
        const av_stored_frame& f = frames[static_cast<std::size_t>(q)];
        // Asking for more than the packet holds would read past kept, or past the packet's place
        // in the file.
        if (bytes > f.size)
            throw av_decode_error(av_decode_error::unreadable, chunkName(q) + " is shorter than asked for");
        // When the file does not hold a packet's bytes as they are (offset -1), they come from the
        // copy kept while the frame table was read.
        if (f.offset < 0)
            std::copy(f.kept.begin(), f.kept.begin() + static_cast<std::ptrdiff_t>(bytes), into);
        else if (!file.readAt(f.offset, into, static_cast<std::int64_t>(bytes)))
            throw av_decode_error(av_decode_error::unreadable, chunkName(q) + " is no longer in the file");
    }

    std::string chunkName(std::int64_t q) const override { return "packet " + std::to_string(q); }

    checked_file file;
    AVRational timeBase{1, 1};
    int turn = 0;
    double rate = 0;
    std::vector<av_stored_frame> frames;  // stored order
    std::vector<std::int64_t> byTime;     // picture number -> stored place
    std::vector<std::int64_t> shown;      // frame -> picture number
    std::int32_t pictureWidth = 0, pictureHeight = 0;  // as stored
    std::vector<std::uint8_t> scratch;    // a stored picture before its turn
    std::unique_ptr<av_stream_decoder> decoder;
};

av_media_file::av_media_file(const std::string& path)
{
    try {
        // Running out of memory anywhere during opening, including while the frame table is built,
        // becomes a memory error; av_media_error thrown by the steps passes through unchanged.
        imp_.reset(new imp(path));
    } catch (const std::bad_alloc&) {
        throw av_media_error(av_media_error::memory, "out of memory");
    }
}

av_media_file::~av_media_file() = default;

// A turn of 90 or 270 leaves a remainder mod 180, which swaps the stored width and height.
std::int32_t av_media_file::width() const { return imp_->turn % 180 ? imp_->pictureHeight : imp_->pictureWidth; }
std::int32_t av_media_file::height() const { return imp_->turn % 180 ? imp_->pictureWidth : imp_->pictureHeight; }
int av_media_file::rotation() const { return imp_->turn; }
std::int64_t av_media_file::frameCount() const { return static_cast<std::int64_t>(imp_->shown.size()); }
std::int64_t av_media_file::frameTime(std::int64_t frame) const { return imp_->time(frame); }
double av_media_file::fps() const { return imp_->rate; }
void av_media_file::decode(std::int64_t frame, unsigned char* out) { imp_->decode(frame, out); }
