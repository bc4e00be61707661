// Compressed pictures, decoded by libavcodec, converted by av_picture_converter.
//
// Every chunk goes into the decoder with its ordinal (its place among the
// stream's non-empty chunks) as time stamp, so that a picture's time stamp
// names the chunk it was decoded from. How pictures are matched to chunks
// depends on the decoder, as the first picture shows it:
//
// Decoders that keep the chunk order (no B-frames) go by time stamp: the
// picture of chunk q is the one stamped q. A chunk that yields no picture (the
// tiny "no change" chunks of screen recorders) shows the latest picture
// before it, as an empty chunk does. Decoding may start at any key chunk.
//
// Decoders that reorder (B-frames) give their pictures in display order, and
// sample q is the q-th picture of a decode from the start, as ffmpeg counts
// them: an empty chunk there is the writer's stand-in for its encoder's
// delay, not a repeated picture. A key chunk K need not start a closed group:
// the B-frames stored after it (its "leading" pictures) may show the group
// before it and so come out before K. Every picture decoded before K is shown before K, so K is shown at
// d + L, d its ordinal and L the number of its leading pictures. A seek
// therefore starts at the key chunk before K (so that K's leading pictures
// come out right), drops every picture until K's own comes out, counting the
// pictures stamped after K on the way, and counts on from K. K is the last
// key chunk at least reorderReach chunks before q; if K's leading pictures
// reach back to q all the same, the key chunk before K becomes K. A chunk
// flagged key whose own picture is no key picture (the placeholder after a
// packed B-frame) is struck from the key chunks when found out.
//
// A chunk the decoder refuses fails the sample being decoded; the next request
// starts again at a key chunk.
//
// Reading on in order keeps the decoder's state and decodes each chunk once;
// the last pictures of a stream come out when the decoder is drained.
#include "avi_decoder.h"

#include "av_codec_tags.h"
#include "av_error_text.h"
#include "av_owning.h"
#include "av_packet_count.h"
#include "av_picture_converter.h"
#include "av_quiet_log.h"
#include "bitmap_info_header.h"

#include <algorithm>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

namespace {

// How many chunks a picture may be stored after the first one shown after it.
constexpr std::int64_t reorderReach = 16;

av_frame_ptr newFrame()
{
    av_frame_ptr f(av_frame_alloc());
    if (!f)
        throw avi_error(AVIERR_MEMORY, "out of memory for a picture");
    return f;
}

class avi_codec_decoder : public avi_frame_decoder {
public:
    avi_codec_decoder(std::shared_ptr<avi_container> container, int stream)
        : avi_frame_decoder(std::move(container), stream), converter_(width(), rows(), bitCount())
    {
        const std::vector<unsigned char>& f = this->stream().format;
        const DWORD compression = static_cast<DWORD>(bitmap_info_header::read(f.data()).compression());
        AVCodecID id = av_codec_for_tag(compression);
        if (id == AV_CODEC_ID_NONE)
            id = av_codec_for_tag(this->stream().fccHandler);
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (!codec)
            throw avi_error(AVIERR_NOCOMPRESSOR, "no decoder for compression '" + avi_fourcc_text(compression) + "'");
        if (av_image_check_size2(static_cast<unsigned>(width()), static_cast<unsigned>(rows()), INT64_MAX,
                                 AV_PIX_FMT_NONE, av_quiet_log_offset, nullptr) < 0)
            throw avi_error(AVIERR_BADFORMAT, "no " + std::string(codec->name) + " pictures of " +
                                                  std::to_string(width()) + " x " + std::to_string(rows()) + " pixels");

        context_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        incoming_ = newFrame();
        held_ = newFrame();
        if (!context_ || !packet_)
            throw avi_error(AVIERR_MEMORY, "out of memory for a decoder");
        AVCodecContext* c = context_.get();
        c->log_level_offset = av_quiet_log_offset;
        c->codec_tag = compression;
        c->width = width();
        c->height = rows();
        c->bits_per_coded_sample = bitCount();
        c->thread_count = 1;  // the library starts no threads
        if (f.size() > 40) {
            c->extradata = static_cast<std::uint8_t*>(av_mallocz(f.size() - 40 + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!c->extradata)
                throw avi_error(AVIERR_MEMORY, "out of memory for codec data");
            std::memcpy(c->extradata, f.data() + 40, f.size() - 40);
            c->extradata_size = static_cast<int>(f.size() - 40);
        }
        const int opened = avcodec_open2(c, codec, nullptr);
        if (opened < 0)
            throw avi_error(AVIERR_COMPRESSOR, std::string("can't open the ") + codec->name + " decoder: " + av_error_text(opened));
        delays_ = (codec->capabilities & AV_CODEC_CAP_DELAY) != 0;

        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
        const bool intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
        const std::vector<avi_index_entry>& index = this->stream().index;
        for (std::size_t q = 0; q < coded().size(); ++q)
            if (q == 0 || intraOnly || (this->stream().keyFlagsKnown && index[coded()[q]].key))
                keys_.push_back(static_cast<std::int64_t>(q));

        allocate(BI_RGB);  // before any picture: the first may come only after probing
        if (!coded().empty())
            probe();
    }

private:
    // Decodes up to the first picture: it shows whether the decoder reorders
    // and whether its pictures fit the layout.
    void probe()
    {
        restart(0);
        while (!receive()) {
            if (ended_)
                return;  // no picture at all: every sample says so when asked
            sendNext();
        }
        reorders_ = context_->has_b_frames > 0;
        stampsKnown_ = incoming_->pts != AV_NOPTS_VALUE || incoming_->pkt_dts != AV_NOPTS_VALUE;
        deliver(*incoming_);
        av_frame_unref(incoming_.get());
        positioned_ = false;
    }

    void decode(std::int64_t sample) override
    {
        wanted_ = sample;
        if (!reorders_) {
            try {
                decodeByStamp(pictureChunkOf(sample));
            } catch (const avi_error&) {
                if (!startedReordering())
                    throw;
            }
            // Some streams show their B-frames only after the first pictures
            // (packed B-frames, H.264 without reordering information).
            if (startedReordering()) {
                reorders_ = true;
                positioned_ = false;
            }
        }
        if (reorders_)
            decodeInDisplayOrder(sample);
        deliver(*held_);
    }

    bool startedReordering() const { return !reorders_ && context_->has_b_frames > 0; }

    // ---- decoders that keep the chunk order ----

    void decodeByStamp(std::int64_t q)
    {
        const std::int64_t key = keyIndexAtOrBefore(q);
        if (!positioned_ || q < through_ || keys_[static_cast<std::size_t>(key)] > nextIn_)
            restart(keys_[static_cast<std::size_t>(key)]);
        for (std::size_t keyIndex = static_cast<std::size_t>(key);;) {
            while (!ahead_.empty() && stampOf(*ahead_.front()) <= q) {
                hold(std::move(ahead_.front()));
                ahead_.pop_front();
            }
            bool beyond = !ahead_.empty();
            while (!beyond) {
                if (receive()) {
                    if (stampOf(*incoming_) <= q) {
                        hold(std::move(incoming_));
                        incoming_ = newFrame();
                    } else {
                        ahead_.push_back(std::move(incoming_));
                        incoming_ = newFrame();
                        beyond = true;
                    }
                } else if (ended_) {
                    break;
                } else if (nextIn_ <= q) {
                    sendNext();
                } else if (heldStamp_ == q || !delays_ || draining_) {
                    break;  // a decoder without delay has answered chunk q: it yields no picture
                } else {
                    sendNext();  // a later chunk (or the end) pushes a delayed picture out
                }
            }
            through_ = q;
            if (heldStamp_ >= 0)
                return;
            // Nothing at or before q since the key chunk: it yields no picture itself.
            if (keyIndex == 0)
                fail("the decoder yields no picture");
            restart(keys_[--keyIndex]);
        }
    }

    void hold(av_frame_ptr picture)
    {
        heldStamp_ = stampOf(*picture);
        held_ = std::move(picture);
    }

    // ---- decoders that reorder ----

    void decodeInDisplayOrder(std::int64_t q)
    {
        const std::size_t anchor = anchorFor(q, keys_.size());
        const std::int64_t start = anchor == 0 ? 0 : keys_[anchor - 1];
        if (!positioned_ || q < shownNext_ || start > nextIn_)
            restartForAnchor(anchor);
        for (;;) {
            if (!receive()) {
                if (ended_)
                    fail("the decoder yields no picture");
                sendNext();
                continue;
            }
            if (shownNext_ < 0) {  // waiting for the anchor's own picture
                const std::int64_t stamp = stampOf(*incoming_);
                if (stamp == start_ && startsAGroup(*incoming_))
                    startChecked_ = true;
                if (stamp != anchor_) {
                    if (stamp > anchor_)
                        ++leading_;
                    av_frame_unref(incoming_.get());
                    continue;
                }
                // Writers flag chunks as key frames that start nothing (the placeholder
                // after a packed B-frame): such a chunk serves neither as start nor as anchor.
                const bool anchorChecked = startsAGroup(*incoming_);
                if (!anchorChecked || !startChecked_) {
                    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(anchorChecked ? anchorIndex_ - 1 : anchorIndex_));
                    restartForAnchor(anchorFor(q, keys_.size()));
                    continue;
                }
                shownNext_ = anchor_ + leading_;
                if (shownNext_ > q) {  // q is one of the anchor's leading pictures: start earlier
                    restartForAnchor(anchorFor(q, anchorIndex_));
                    continue;
                }
            }
            if (shownNext_++ == q) {
                std::swap(held_, incoming_);
                av_frame_unref(incoming_.get());
                return;
            }
            av_frame_unref(incoming_.get());
        }
    }

    // The index in keys_ of the anchor for q, below `limit`; 0 means: decode from the start.
    std::size_t anchorFor(std::int64_t q, std::size_t limit) const
    {
        if (!stampsKnown_)
            return 0;
        const std::int64_t reach = reorderReach + context_->has_b_frames;
        const auto after = std::upper_bound(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(limit), q - reach);
        return after == keys_.begin() ? 0 : static_cast<std::size_t>(after - keys_.begin()) - 1;
    }

    void restartForAnchor(std::size_t anchor)
    {
        anchorIndex_ = anchor;
        if (anchor == 0) {
            restart(0);
            shownNext_ = 0;
        } else {
            start_ = keys_[anchor - 1];
            restart(start_);
            anchor_ = keys_[anchor];
            leading_ = 0;
            shownNext_ = -1;
            startChecked_ = start_ == 0;
        }
    }

    static bool startsAGroup(const AVFrame& picture)
    {
        return picture.key_frame || picture.pict_type == AV_PICTURE_TYPE_I;
    }

    // ---- feeding the decoder ----

    std::int64_t keyIndexAtOrBefore(std::int64_t ordinal) const
    {
        const auto after = std::upper_bound(keys_.begin(), keys_.end(), ordinal);
        return after == keys_.begin() ? 0 : (after - keys_.begin()) - 1;
    }

    void restart(std::int64_t from)
    {
        avcodec_flush_buffers(context_.get());
        nextIn_ = from;
        draining_ = ended_ = false;
        av_frame_unref(held_.get());
        heldStamp_ = -1;
        ahead_.clear();
        through_ = -1;
        positioned_ = true;
    }

    // The picture the decoder has ready, into incoming_; false when it wants
    // input first or has ended (ended_).
    bool receive()
    {
        const int received = avcodec_receive_frame(context_.get(), incoming_.get());
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            ended_ = true;
        else if (received != AVERROR(EAGAIN))
            fail(AVIERR_FILEREAD, "the decoder fails: " + av_error_text(received));
        return false;
    }

    // Sends the next chunk, or the end of the stream once all are in.
    void sendNext()
    {
        if (draining_) {
            ended_ = true;  // a drained decoder that wants more input has nothing left
            return;
        }
        int sent;
        if (nextIn_ < static_cast<std::int64_t>(coded().size())) {
            const avi_index_entry& entry = stream().index[coded()[static_cast<std::size_t>(nextIn_)]];
            av_packet_unref(packet_.get());
            if (av_new_packet(packet_.get(), static_cast<int>(std::min<std::uint32_t>(entry.size, 0x7FFFFFF0u))) < 0)
                fail(AVIERR_MEMORY, "out of memory for a chunk");
            try {
                container().readChunk(stream(), entry, packet_->data, static_cast<std::size_t>(packet_->size));
            } catch (const avi_error& e) {
                fail(e.code, e.what());
            }
            packet_->pts = packet_->dts = nextIn_;
            if (entry.key)
                packet_->flags |= AV_PKT_FLAG_KEY;
            ++nextIn_;
            sent = av_send_counted(context_.get(), packet_.get());
        } else {
            draining_ = true;
            sent = av_send_counted(context_.get(), nullptr);
        }
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            fail(AVIERR_FILEREAD, "the decoder fails on chunk " + std::to_string(coded()[static_cast<std::size_t>(nextIn_ - 1)]) +
                             ": " + av_error_text(sent));
    }

    // The chunk ordinal a picture was decoded from.
    std::int64_t stampOf(const AVFrame& picture) const
    {
        if (picture.pts != AV_NOPTS_VALUE)
            return picture.pts;
        if (picture.pkt_dts != AV_NOPTS_VALUE)
            return picture.pkt_dts;
        return nextIn_ - 1;  // decoders that keep the order answer the last chunk
    }

    void deliver(const AVFrame& picture)
    {
        try {
            const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(stride());
            converter_.convert(picture, row(0), height() < 0 ? step : -step);
        } catch (const av_picture_error& e) {
            fail(AVIERR_BADFORMAT, e.what());
        }
    }

    [[noreturn]] void fail(const std::string& what) { fail(AVIERR_NODATA, what); }

    [[noreturn]] void fail(HRESULT code, const std::string& what)
    {
        positioned_ = false;  // the decoder's state is unknown: restart at a key chunk next time
        throw avi_error(code, "picture of sample " + std::to_string(wanted_) + ": " + what);
    }

    // Picture row y (0 = top) in the bitmap.
    unsigned char* row(std::int32_t y)
    {
        const std::int32_t stored = height() < 0 ? y : rows() - 1 - y;
        return pixels() + static_cast<std::size_t>(stored) * stride();
    }

    av_context_ptr context_;
    av_packet_ptr packet_;
    av_frame_ptr incoming_;  // the picture just received
    av_frame_ptr held_;      // the picture delivered last (by stamp: the latest at or before it)
    av_picture_converter converter_;
    std::vector<std::int64_t> keys_;  // ordinals where decoding may start
    bool delays_ = false;             // the decoder may answer a chunk later than it came
    bool reorders_ = false;
    bool stampsKnown_ = true;

    std::int64_t wanted_ = 0;  // the sample being decoded
    bool positioned_ = false;
    bool draining_ = false;  // the end of the stream has been sent
    bool ended_ = false;     // and every picture has come out
    std::int64_t nextIn_ = 0;  // the next chunk ordinal to send

    // By stamp: pictures stamped after the chunk asked for, and the last chunk answered.
    std::int64_t heldStamp_ = -1;
    std::deque<av_frame_ptr> ahead_;
    std::int64_t through_ = -1;

    // In display order: the display index of the next picture out (-1 until the
    // anchor's own picture is out), the anchor and its leading pictures so far.
    std::int64_t shownNext_ = -1;
    std::size_t anchorIndex_ = 0;
    std::int64_t start_ = 0;
    std::int64_t anchor_ = 0;
    std::int64_t leading_ = 0;
    bool startChecked_ = false;  // the start chunk's own picture came out, a key picture
};

} // namespace

std::unique_ptr<avi_frame_decoder> avi_open_codec_decoder(std::shared_ptr<avi_container> container, int stream)
{
    return std::unique_ptr<avi_frame_decoder>(new avi_codec_decoder(std::move(container), stream));
}
