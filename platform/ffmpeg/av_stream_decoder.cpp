#include "av_stream_decoder.h"

#include "av_error_text.h"
#include "av_packet_count.h"
#include "av_quiet_log.h"
#include "largest_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

namespace {

// How many chunks a picture may be stored after the first one shown after it.
constexpr std::int64_t reorderReach = 16;

// Decoders parked at once, and the memory they may hold between them: each
// holds its reference pictures and one picture per thread in flight.
constexpr std::size_t mostLines = 16;
constexpr std::uint64_t parkedBudget = std::uint64_t(256) << 20;
constexpr std::uint64_t picturesPerLine = 16 + 4;

// Bytes of decoded pictures kept for numbers asked for again.
constexpr std::size_t keptBudget = std::size_t(64) << 20;

av_frame_ptr newFrame()
{
    av_frame_ptr f(av_frame_alloc());
    if (!f)
        throw av_decode_error(av_decode_error::memory, "out of memory for a picture");
    return f;
}

std::size_t pictureBytes(const AVFrame& picture)
{
    std::size_t bytes = 0;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture.buf[plane]; ++plane)
        bytes += picture.buf[plane]->size;
    return bytes;
}

bool startsAGroup(const AVFrame& picture) { return picture.key_frame || picture.pict_type == AV_PICTURE_TYPE_I; }

} // namespace

int av_decode_threads()
{
    constexpr long most = 16;
    const char* text = std::getenv("TARVO_DECODE_THREADS");
    char* end = nullptr;
    const long n = text ? std::strtol(text, &end, 10) : 0;
    if (text && *text && !*end && n >= 1)
        return static_cast<int>(std::min(n, most));
    return static_cast<int>(std::clamp<long>(av_cpu_count(), 1, most));
}

// One decoder and where it stands.
struct av_stream_decoder::line {
    av_context_ptr context;
    av_frame_ptr held;             // the picture delivered last
    std::int64_t heldStamp = -1;   // by stamp: the chunk it came from
    std::int64_t heldShown = -1;   // in display order: its number
    std::deque<av_frame_ptr> ahead;  // by stamp: pictures stamped after the chunk asked for
    std::int64_t through = -1;       // by stamp: the last chunk answered
    std::int64_t nextIn = 0;         // the next chunk to send
    std::int64_t firstIn = 0;        // the chunk it started at
    std::int64_t firstKept = 0;      // the key chunk it started for: pictures before it are dropped
    bool positioned = false;
    bool draining = false;  // the end of the stream has been sent
    bool ended = false;     // and every picture has come out
    std::uint64_t lastUse = 0;

    // In display order: the number of the next picture out (-1 until the
    // anchor's own picture is out), the anchor and its leading pictures so far.
    std::int64_t shownNext = -1;
    std::size_t anchorIndex = 0;
    std::int64_t start = 0;
    std::int64_t anchor = 0;
    std::int64_t leading = 0;
    bool startChecked = false;  // the start chunk's own picture came out, a key picture
};

av_stream_decoder::av_stream_decoder(av_stream_description description, av_chunk_reader& reader,
                                     av_picture_layout layout, unsigned char* probeTop, std::ptrdiff_t probeStep)
    : d_(std::move(description)), reader_(reader), converter_(d_.width, d_.height, layout)
{
    const AVCodec* codec = d_.codec;
    if (!withinLargestPicture(d_.width, d_.height) ||
        av_image_check_size2(static_cast<unsigned>(d_.width), static_cast<unsigned>(d_.height), INT64_MAX,
                             AV_PIX_FMT_NONE, av_quiet_log_offset, nullptr) < 0)
        fail(av_decode_error::layout, "no " + std::string(codec->name) + " pictures of " + std::to_string(d_.width) +
                                          " x " + std::to_string(d_.height) + " pixels");
    packet_.reset(av_packet_alloc());
    if (!packet_)
        fail(av_decode_error::memory, "out of memory for a packet");
    incoming_ = newFrame();
    current_ = newFrame();
    threads_ = av_decode_threads();

    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    const bool intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    if (intraOnly) {
        keys_.resize(static_cast<std::size_t>(std::max<std::int64_t>(d_.chunks, 0)));
        for (std::size_t q = 0; q < keys_.size(); ++q)
            keys_[q] = static_cast<std::int64_t>(q);
    } else {
        keys_.push_back(0);
        for (std::int64_t q : d_.keyChunks)
            if (q > keys_.back() && q < d_.chunks)
                keys_.push_back(q);
    }

    lines_.emplace_back(new line);
    lines_.back()->context = openContext();  // a stream that cannot be decoded fails the opening
    lines_.back()->held = newFrame();
    const AVCodecContext& c = *lines_.back()->context;
    delays_ = (codec->capabilities & AV_CODEC_CAP_DELAY) || (c.active_thread_type & FF_THREAD_FRAME);

    const std::uint64_t lineBytes = static_cast<std::uint64_t>(d_.width) * static_cast<std::uint64_t>(d_.height) * 3 / 2 *
                                    (picturesPerLine + static_cast<std::uint64_t>(threads()));
    maxLines_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(parkedBudget / std::max<std::uint64_t>(lineBytes, 1), 2, mostLines));

    if (d_.chunks > 0) {
        try {
            probe(probeTop, probeStep);
        } catch (const av_decode_error& e) {
            throw av_decode_error(e.why, std::string("picture of sample 0: ") + e.what());
        }
    }
}

av_stream_decoder::~av_stream_decoder()
{
    if (aheadThread_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(aheadLock_);
            aheadStop_ = true;
        }
        aheadChanged_.notify_all();
        aheadThread_.join();
    }
}

int av_stream_decoder::threads() const
{
    const AVCodecContext& c = *lines_.front()->context;
    return c.active_thread_type ? c.thread_count : 1;
}
av_context_ptr av_stream_decoder::openContext() const
{
    av_context_ptr context(avcodec_alloc_context3(d_.codec));
    if (!context)
        fail(av_decode_error::memory, "out of memory for a decoder");
    AVCodecContext* c = context.get();
    c->log_level_offset = av_quiet_log_offset;
    c->codec_tag = d_.codecTag;
    c->width = d_.width;
    c->height = d_.height;
    // A picture of another size than the file declares is refused when it
    // comes out; this stops the decoder from seeking memory for it first (a
    // few bytes of bitstream can claim any size). Decoders check their
    // aligned sizes and scratch buffers against it too, hence the room.
    c->max_pixels = std::max<std::int64_t>(4 * (std::int64_t{d_.width} + 128) * (std::int64_t{d_.height} + 128), 1 << 20);
    c->bits_per_coded_sample = d_.bitsPerCodedSample;
    c->thread_count = threads_;
    if (!d_.extradata.empty()) {
        c->extradata = static_cast<std::uint8_t*>(av_mallocz(d_.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata)
            fail(av_decode_error::memory, "out of memory for codec data");
        std::memcpy(c->extradata, d_.extradata.data(), d_.extradata.size());
        c->extradata_size = static_cast<int>(d_.extradata.size());
    }
    const int opened = avcodec_open2(c, d_.codec, nullptr);
    if (opened < 0)
        fail(av_decode_error::unopenable, std::string("can't open the ") + d_.codec->name + " decoder: " + av_error_text(opened));
    return context;
}

// Decodes up to the first picture: it shows whether the decoder reorders and
// whether its pictures fit the layout.
void av_stream_decoder::probe(unsigned char* top, std::ptrdiff_t step)
{
    line& l = *lines_.front();
    active_ = &l;
    restart(l, 0);
    while (!receive(l)) {
        if (l.ended)
            return;  // no picture at all: every number says so when asked
        sendNext(l);
    }
    reorders_ = l.context->has_b_frames > 0;
    stampsKnown_ = incoming_->pts != AV_NOPTS_VALUE || incoming_->pkt_dts != AV_NOPTS_VALUE;
    if (top) {
        try {
            converter_.convert(*incoming_, top, step);
        } catch (const av_picture_error& e) {
            fail(av_decode_error::layout, e.what());
        }
    }
    av_frame_unref(incoming_.get());
    l.positioned = false;
}

void av_stream_decoder::decode(std::int64_t number, unsigned char* top, std::ptrdiff_t step)
{
    finishReadingAhead();
    try {
        inOrder_ = false;
        const AVFrame& picture = pictureOf(number);
        if (av_frame_ref(current_.get(), &picture) < 0)
            fail(av_decode_error::memory, "out of memory for a picture");
        if (inOrder_ && number + 1 < d_.pictures && threads_ > 1)
            startReadingAhead(number + 1);
        try {
            converter_.convert(*current_, top, step);
        } catch (const av_picture_error& e) {
            finishReadingAhead();
            fail(av_decode_error::layout, e.what());
        }
        av_frame_unref(current_.get());
    } catch (const av_decode_error& e) {
        av_frame_unref(current_.get());
        if (active_)
            active_->positioned = false;  // its state is unknown: it starts at a key chunk next time
        throw av_decode_error(e.why, "picture of sample " + std::to_string(number) + ": " + e.what());
    } catch (...) {
        av_frame_unref(current_.get());
        if (active_)
            active_->positioned = false;
        throw;
    }
}

// ---- reading ahead ----

void av_stream_decoder::startReadingAhead(std::int64_t number)
{
    if (!aheadThread_.joinable())
        aheadThread_ = std::thread([this] { readAhead(); });
    {
        std::lock_guard<std::mutex> hold(aheadLock_);
        aheadNumber_ = number;
        aheadBusy_ = true;
    }
    aheadChanged_.notify_all();
}

// Waits for the picture being read ahead; its packets count as this thread's.
void av_stream_decoder::finishReadingAhead()
{
    std::unique_lock<std::mutex> hold(aheadLock_);
    aheadChanged_.wait(hold, [this] { return !aheadBusy_; });
    av_packets_credit(aheadSent_);
    aheadSent_ = 0;
}

void av_stream_decoder::readAhead()
{
    std::unique_lock<std::mutex> hold(aheadLock_);
    for (;;) {
        aheadChanged_.wait(hold, [this] { return aheadStop_ || aheadNumber_ >= 0; });
        if (aheadStop_)
            return;
        const std::int64_t number = aheadNumber_;
        aheadNumber_ = -1;
        hold.unlock();
        const std::uint64_t before = av_packets_sent();
        try {
            pictureOf(number);
        } catch (...) {
            // The request for it decodes it again and reports what fails.
            if (active_)
                active_->positioned = false;
        }
        const std::uint64_t sent = av_packets_sent() - before;
        hold.lock();
        aheadSent_ = sent;
        aheadBusy_ = false;
        aheadChanged_.notify_all();
    }
}

const AVFrame& av_stream_decoder::pictureOf(std::int64_t number)
{
    if (!reorders_) {
        try {
            const AVFrame& picture = pictureByStamp(number);
            if (!startedReordering())
                return picture;
        } catch (const av_decode_error&) {
            if (!startedReordering())
                throw;
        }
        // Some streams show their B-frames only after the first pictures
        // (packed B-frames, H.264 without reordering information).
        reorders_ = true;
        for (std::unique_ptr<line>& l : lines_)
            l->positioned = false;
        forgetKept();
    }
    return pictureInDisplayOrder(number);
}

bool av_stream_decoder::startedReordering() const { return !reorders_ && active_ && active_->context->has_b_frames > 0; }

// ---- decoders that keep the chunk order ----

const AVFrame& av_stream_decoder::pictureByStamp(std::int64_t number)
{
    std::int64_t q = number;
    if (!d_.chunkOfPicture.empty()) {
        q = d_.chunkOfPicture[static_cast<std::size_t>(number)];
        if (q < 0)
            fail(av_decode_error::noPicture, "an empty chunk with no picture before it");
    }
    if (const AVFrame* picture = kept(q))
        return *picture;
    line& l = lineByStamp(q);
    decodeByStamp(l, q);
    return *l.held;
}

// The parked line nearest before chunk q that reaches it without passing a
// key chunk it could start at instead, else a spare one started at that key.
av_stream_decoder::line& av_stream_decoder::lineByStamp(std::int64_t q)
{
    const std::int64_t key = keys_[keyIndexAtOrBefore(q)];
    line* best = nullptr;
    for (const std::unique_ptr<line>& l : lines_)
        if (l->positioned && q >= l->through && startOf(key) <= l->nextIn && (!l->draining || q < l->nextIn) &&
            (!best || l->nextIn > best->nextIn))
            best = l.get();
    if (!best) {
        best = &spareLine();
        active_ = best;
        restart(*best, key);
    }
    active_ = best;
    keeping_ = q != best->through + 1;
    inOrder_ = best->through >= 0 && (q == best->through || q == best->through + 1);
    return *best;
}

// Leaves the picture of chunk q (or of the latest chunk before it with one) in l.held.
void av_stream_decoder::decodeByStamp(line& l, std::int64_t q)
{
    for (std::size_t keyIndex = keyIndexAtOrBefore(q);;) {
        while (!l.ahead.empty() && stampOf(*l.ahead.front(), l) <= q) {
            hold(l, std::move(l.ahead.front()));
            l.ahead.pop_front();
        }
        bool beyond = !l.ahead.empty();
        while (!beyond) {
            if (receive(l)) {
                if (stampOf(*incoming_, l) < l.firstKept) {
                    av_frame_unref(incoming_.get());  // a picture of the lead-in to the key chunk
                    continue;
                }
                av_frame_ptr picture = std::move(incoming_);
                incoming_ = newFrame();
                if (stampOf(*picture, l) <= q) {
                    hold(l, std::move(picture));
                } else {
                    l.ahead.push_back(std::move(picture));
                    beyond = true;
                }
            } else if (l.ended) {
                break;
            } else if (l.nextIn <= q) {
                sendNext(l);
            } else if (l.heldStamp == q || !delays_ || l.draining) {
                break;  // a decoder without delay has answered chunk q: it yields no picture
            } else if (keeping_ && isKey(l.nextIn)) {
                drain(l);  // after a jump: a later request can start at that key chunk for nothing
            } else {
                sendNext(l);  // a later chunk (or the end) pushes a delayed picture out
            }
        }
        l.through = q;
        if (l.heldStamp >= 0)
            return;
        // Nothing at or before q since the key chunk: it yields no picture itself.
        if (keyIndex == 0)
            fail(av_decode_error::noPicture, "the decoder yields no picture");
        restart(l, keys_[--keyIndex]);
    }
}

void av_stream_decoder::hold(line& l, av_frame_ptr picture)
{
    l.heldStamp = stampOf(*picture, l);
    if (keeping_)
        keep(*picture, l.heldStamp);
    l.held = std::move(picture);
}

// ---- decoders that reorder ----

const AVFrame& av_stream_decoder::pictureInDisplayOrder(std::int64_t number)
{
    if (const AVFrame* picture = kept(number))
        return *picture;
    line& l = lineInDisplayOrder(number);
    decodeInDisplayOrder(l, number);
    return *l.held;
}

// The parked line nearest before number q that need not start earlier than
// q's start, else a spare one started there.
av_stream_decoder::line& av_stream_decoder::lineInDisplayOrder(std::int64_t q)
{
    const std::size_t anchor = anchorFor(q, keys_.size());
    const std::int64_t start = anchor == 0 ? 0 : startOf(keys_[anchor - 1]);
    line* best = nullptr;
    for (const std::unique_ptr<line>& l : lines_)
        if (l->positioned && l->shownNext >= 0 && (q >= l->shownNext || q == l->heldShown) && start <= l->nextIn &&
            (!best || l->shownNext > best->shownNext))
            best = l.get();
    if (!best) {
        best = &spareLine();
        active_ = best;
        restartForAnchor(*best, anchor);
    }
    active_ = best;
    keeping_ = q != best->shownNext;
    inOrder_ = best->heldShown >= 0 && (q == best->shownNext || q == best->heldShown);
    return *best;
}

void av_stream_decoder::decodeInDisplayOrder(line& l, std::int64_t q)
{
    if (l.heldShown == q)
        return;
    for (;;) {
        if (!receive(l)) {
            if (l.ended) {
                if (l.shownNext >= 0 && l.heldShown == l.shownNext - 1 && l.heldShown >= 0)
                    return;  // q lies past the stream's last picture: it shows that one
                fail(av_decode_error::noPicture, "the decoder yields no picture");
            }
            sendNext(l);
            continue;
        }
        if (l.shownNext < 0) {  // waiting for the anchor's own picture
            const std::int64_t stamp = stampOf(*incoming_, l);
            if (stamp == l.start && startsAGroup(*incoming_))
                l.startChecked = true;
            if (stamp != l.anchor) {
                if (stamp > l.anchor)
                    ++l.leading;
                av_frame_unref(incoming_.get());
                continue;
            }
            // Writers flag chunks as key frames that start nothing (the placeholder
            // after a packed B-frame): such a chunk serves neither as start nor as anchor.
            const bool anchorChecked = startsAGroup(*incoming_);
            if (!anchorChecked || !l.startChecked) {
                keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(anchorChecked ? l.anchorIndex - 1 : l.anchorIndex));
                restartForAnchor(l, anchorFor(q, keys_.size()));
                continue;
            }
            l.shownNext = l.anchor + l.leading;
            if (l.shownNext > q) {  // q is one of the anchor's leading pictures: start earlier
                restartForAnchor(l, anchorFor(q, l.anchorIndex));
                continue;
            }
        }
        std::swap(l.held, incoming_);
        av_frame_unref(incoming_.get());
        l.heldShown = l.shownNext++;
        if (l.heldShown == q)
            return;
        if (keeping_)
            keep(*l.held, l.heldShown);
    }
}

// The index in keys_ of the anchor for q, below `limit`; 0 means: decode from the start.
std::size_t av_stream_decoder::anchorFor(std::int64_t q, std::size_t limit) const
{
    if (!stampsKnown_)
        return 0;
    const std::int64_t reach = reorderReach + active_->context->has_b_frames;
    const auto after = std::upper_bound(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(limit), q - reach);
    return after == keys_.begin() ? 0 : static_cast<std::size_t>(after - keys_.begin()) - 1;
}

void av_stream_decoder::restartForAnchor(line& l, std::size_t anchor)
{
    l.anchorIndex = anchor;
    if (anchor == 0) {
        restart(l, 0);
        l.shownNext = 0;
    } else {
        l.start = keys_[anchor - 1];
        restart(l, l.start);
        l.anchor = keys_[anchor];
        l.leading = 0;
        l.shownNext = -1;
        l.startChecked = l.start == 0;
    }
}

// ---- the lines ----

// A new line while the budget allows, else the one used least recently.
av_stream_decoder::line& av_stream_decoder::spareLine()
{
    line* chosen = nullptr;
    if (lines_.size() < maxLines_) {
        std::unique_ptr<line> fresh(new line);
        fresh->context = openContext();
        fresh->held = newFrame();
        lines_.push_back(std::move(fresh));
        chosen = lines_.back().get();
    } else {
        chosen = lines_.front().get();
        for (const std::unique_ptr<line>& l : lines_)
            if (l->lastUse < chosen->lastUse)
                chosen = l.get();
    }
    chosen->lastUse = ++uses_;
    return *chosen;
}

std::size_t av_stream_decoder::keyIndexAtOrBefore(std::int64_t ordinal) const
{
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), ordinal);
    return after == keys_.begin() ? 0 : static_cast<std::size_t>(after - keys_.begin()) - 1;
}

// Where decoding starts for key chunk `key`.
std::int64_t av_stream_decoder::startOf(std::int64_t key) const
{
    const auto found = d_.leadIns.find(key);
    return found == d_.leadIns.end() ? key : std::min(found->second, key);
}

void av_stream_decoder::restart(line& l, std::int64_t key)
{
    l.positioned = false;
    if (d_.freshDecoderPerStart)
        l.context = openContext();
    else
        avcodec_flush_buffers(l.context.get());
    l.nextIn = l.firstIn = startOf(key);
    l.firstKept = key;
    l.draining = l.ended = false;
    av_frame_unref(l.held.get());
    l.heldStamp = l.heldShown = -1;
    l.ahead.clear();
    l.through = -1;
    l.positioned = true;
}

// The picture the decoder has ready, into incoming_; false when it wants
// input first or has ended (l.ended).
bool av_stream_decoder::receive(line& l)
{
    l.lastUse = ++uses_;
    const int received = avcodec_receive_frame(l.context.get(), incoming_.get());
    if (received == 0)
        return true;
    if (received == AVERROR_EOF)
        l.ended = true;
    else if (received != AVERROR(EAGAIN))
        fail(av_decode_error::refused, "the decoder fails: " + av_error_text(received));
    return false;
}

bool av_stream_decoder::isKey(std::int64_t ordinal) const
{
    return ordinal >= d_.chunks || std::binary_search(keys_.begin(), keys_.end(), ordinal);
}

// Sends the end of the stream: the pictures in flight come out, and the line
// can go on no further than the chunks it has taken in.
void av_stream_decoder::drain(line& l)
{
    l.draining = true;
    const int sent = av_send_counted(l.context.get(), nullptr);
    if (sent < 0 && sent != AVERROR_EOF)
        fail(av_decode_error::refused, "the decoder fails at the end of its chunks: " + av_error_text(sent));
}

// Sends the next chunk, or the end of the stream once all are in.
void av_stream_decoder::sendNext(line& l)
{
    if (l.draining) {
        l.ended = true;  // a drained decoder that wants more input has nothing left
        return;
    }
    int sent;
    if (l.nextIn < d_.chunks) {
        const std::size_t bytes = std::min<std::size_t>(reader_.chunkBytes(l.nextIn), 0x7FFFFFF0u);
        av_packet_unref(packet_.get());
        if (av_new_packet(packet_.get(), static_cast<int>(bytes)) < 0)
            fail(av_decode_error::memory, "out of memory for a chunk");
        reader_.readChunk(l.nextIn, packet_->data, bytes);
        packet_->pts = packet_->dts = l.nextIn;
        if (std::binary_search(d_.keyChunks.begin(), d_.keyChunks.end(), l.nextIn))
            packet_->flags |= AV_PKT_FLAG_KEY;
        ++l.nextIn;
        sent = av_send_counted(l.context.get(), packet_.get());
    } else {
        l.draining = true;
        sent = av_send_counted(l.context.get(), nullptr);
    }
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        fail(av_decode_error::refused, "the decoder fails on " + reader_.chunkName(failedChunk(l)) + ": " + av_error_text(sent));
}

// The chunk a failure reported on sending belongs to: with frame threads it is
// the oldest one in flight, sent one less than the threads before the last.
std::int64_t av_stream_decoder::failedChunk(const line& l) const
{
    const AVCodecContext& c = *l.context;
    const std::int64_t inFlight = (c.active_thread_type & FF_THREAD_FRAME) ? c.thread_count - 1 : 0;
    return std::max(l.nextIn - 1 - inFlight, l.firstIn);
}

// The chunk a picture was decoded from.
std::int64_t av_stream_decoder::stampOf(const AVFrame& picture, const line& l) const
{
    if (picture.pts != AV_NOPTS_VALUE)
        return picture.pts;
    if (picture.pkt_dts != AV_NOPTS_VALUE)
        return picture.pkt_dts;
    return l.nextIn - 1;  // decoders that keep the order answer the last chunk
}

// ---- pictures kept ----

// A reference to the picture, kept while the budget allows.
void av_stream_decoder::keep(const AVFrame& picture, std::int64_t number)
{
    const std::size_t bytes = pictureBytes(picture);
    if (bytes == 0 || bytes > keptBudget / 4 || kept_.count(number))
        return;
    while (keptBytes_ + bytes > keptBudget && !recent_.empty()) {
        const auto oldest = kept_.find(recent_.back());
        keptBytes_ -= pictureBytes(*oldest->second.picture);
        kept_.erase(oldest);
        recent_.pop_back();
    }
    av_frame_ptr reference(av_frame_clone(&picture));
    if (!reference)
        return;  // the picture is only not kept
    recent_.push_front(number);
    kept_[number] = kept_picture{std::move(reference), recent_.begin()};
    keptBytes_ += bytes;
}

const AVFrame* av_stream_decoder::kept(std::int64_t number)
{
    const auto found = kept_.find(number);
    if (found == kept_.end())
        return nullptr;
    recent_.splice(recent_.begin(), recent_, found->second.place);
    return found->second.picture.get();
}

void av_stream_decoder::forgetKept()
{
    kept_.clear();
    recent_.clear();
    keptBytes_ = 0;
}

void av_stream_decoder::fail(av_decode_error::kind why, const std::string& what) const { throw av_decode_error(why, what); }
