#include "wm_video_decoder.h"

#include "av_codec_tags.h"
#include "av_error_text.h"
#include "av_packet_count.h"
#include "av_quiet_log.h"
#include "nserror.h"
#include "wm_error.h"

#include <algorithm>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// How many frames a decoder that delays may take to give a frame's picture.
constexpr std::int64_t reorderReach = 16;

// Decoders kept at once, each where its last request left it.
constexpr std::size_t maxLines = 8;

// Bytes of decoded pictures kept for frames asked for again.
constexpr std::size_t keptBudget = std::size_t(64) << 20;

std::size_t pictureBytes(const AVFrame& picture)
{
    std::size_t bytes = 0;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture.buf[plane]; ++plane)
        bytes += picture.buf[plane]->size;
    return bytes;
}

av_frame_ptr newFrame()
{
    av_frame_ptr f(av_frame_alloc());
    if (!f)
        throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for a picture");
    return f;
}

std::int32_t checkedSide(int side) { return side > 0 ? side : 0; }

} // namespace

wm_video_decoder::wm_video_decoder(wm_asf_file& file, const wm_stream_info& stream)
    : file_(file), stream_(stream), width_(checkedSide(stream.properties->width)),
      height_(checkedSide(stream.properties->height)), converter_(width_, height_, 24)
{
    codecId_ = av_codec_for_tag(stream.properties->compression);
    const AVCodec* codec = avcodec_find_decoder(codecId_);
    if (!codec)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no decoder for stream " + std::to_string(stream.number));
    // A picture's rows must fit the sample and its length a DWORD.
    if (av_image_check_size2(static_cast<unsigned>(width_), static_cast<unsigned>(height_), INT64_MAX, AV_PIX_FMT_NONE,
                             av_quiet_log_offset, nullptr) < 0 ||
        frameBytes() > 0x7FFFFFFFu)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no " + std::string(codec->name) + " pictures of " +
                                              std::to_string(width_) + " x " + std::to_string(height_) + " pixels");

    // A picture is coded in blocks of 16 x 16 pixels, each at least a bit of
    // its frame: a size that no frame of the stream can code is refused
    // before a sample or a decoder is sized for it.
    std::uint64_t largest = 0;
    for (const wm_coded_frame& f : stream.frames)
        largest = std::max<std::uint64_t>(largest, f.size > 0 ? static_cast<std::uint64_t>(f.size) : 0);
    const std::uint64_t blocks = ((static_cast<std::uint64_t>(width_) + 15) / 16) * ((static_cast<std::uint64_t>(height_) + 15) / 16);
    if (!stream.frames.empty() && blocks > 8 * largest + 64)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - pictures of " + std::to_string(width_) + " x " +
                                              std::to_string(height_) + " pixels, more than a frame of at most " +
                                              std::to_string(largest) + " bytes codes");
    codec_ = codec;
    packet_.reset(av_packet_alloc());
    incoming_ = newFrame();
    if (!packet_)
        throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for a packet");
    lines_.emplace_back(new decoding_line);
    lines_.back()->context = openContext();  // a stream this layer cannot decode fails the opening
    lines_.back()->held = newFrame();
    delays_ = (codec->capabilities & AV_CODEC_CAP_DELAY) != 0;

    const std::vector<wm_coded_frame>& frames = stream.frames;
    order_.resize(frames.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](std::int64_t a, std::int64_t b) {
        return frames[static_cast<std::size_t>(a)].pts < frames[static_cast<std::size_t>(b)].pts;
    });
    findKeys();
}

// Where decoding may start: the first frame and the key frames that give what reading in order gives.
void wm_video_decoder::findKeys()
{
    const std::vector<BYTE>& codecData = stream_.properties->codecData;
    keys_ = wmEntryPoints(codecId_, codecData.data(), codecData.size(), width_, height_, stream_.frames);
}

QWORD wm_video_decoder::sampleTime(std::int64_t frame) const
{
    const std::int64_t pts = coded(frame).pts;
    return pts <= 0 ? 0 : pts > INT64_MAX / 10000 ? QWORD(INT64_MAX) : QWORD(pts) * 10000;
}

QWORD wm_video_decoder::sampleDuration(std::int64_t frame) const
{
    if (frame + 1 < frameCount())
        return sampleTime(frame + 1) - sampleTime(frame);
    return static_cast<QWORD>(meanTimePerFrame());
}

std::int64_t wm_video_decoder::firstFrameAtOrAfter(QWORD time) const
{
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
    return static_cast<REFERENCE_TIME>((span + QWORD(n - 1) / 2) / QWORD(n - 1));
}

av_context_ptr wm_video_decoder::openContext() const
{
    // The stream's format block: its bitmap header and the codec data after it.
    const asf_stream& format = *stream_.properties;
    av_context_ptr context(avcodec_alloc_context3(codec_));
    if (!context)
        throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for a decoder");
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->codec_id = codecId_;
    context->codec_tag = format.compression;
    context->width = width_;
    context->height = height_;
    context->bits_per_coded_sample = format.bitCount;
    if (!format.codecData.empty()) {
        const std::size_t bytes = format.codecData.size();
        context->extradata = static_cast<std::uint8_t*>(av_mallocz(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata)
            throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for the codec data");
        std::memcpy(context->extradata, format.codecData.data(), bytes);
        context->extradata_size = static_cast<int>(bytes);
    }
    context->log_level_offset = av_quiet_log_offset;
    context->thread_count = 1;  // the library starts no threads
    const int opened = avcodec_open2(context.get(), codec_, nullptr);
    if (opened < 0)
        throw wm_error(NS_E_INVALID_DATA, std::string("wm_video_decoder - can't open the ") + codec_->name +
                                              " decoder: " + av_error_text(opened));
    return context;
}

void wm_video_decoder::decode(std::int64_t frame, unsigned char* out)
{
    const std::int64_t stored = order_[static_cast<std::size_t>(frame)];
    wanted_ = stored;
    const AVFrame* picture = kept(stored);
    if (!picture) {
        const auto after = std::upper_bound(keys_.begin(), keys_.end(), stored,
                                            [](std::int64_t q, const wm_entry_point& e) { return q < e.key; });
        const std::size_t key = static_cast<std::size_t>(after - keys_.begin()) - 1;
        decoding_line& line = lineFor(stored, key);
        decodeStored(line, stored, key);
        picture = line.held.get();
    }
    try {
        const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(lineBytes());
        converter_.convert(*picture, out + (height_ > 0 ? (height_ - 1) * line : 0), -line);
    } catch (const av_picture_error& e) {
        fail(NS_E_INVALID_DATA, e.what());
    }
}

// A line that reads on to stored frame q, else a new one, else the one used least recently.
wm_video_decoder::decoding_line& wm_video_decoder::lineFor(std::int64_t q, std::size_t key)
{
    decoding_line* chosen = nullptr;
    for (const std::unique_ptr<decoding_line>& line : lines_)
        if (canGoOn(*line, q, key))
            chosen = line.get();
    if (!chosen && lines_.size() < maxLines) {
        std::unique_ptr<decoding_line> line(new decoding_line);
        line->context = openContext();
        line->held = newFrame();
        lines_.push_back(std::move(line));
        chosen = lines_.back().get();
    }
    if (!chosen) {
        chosen = lines_.front().get();
        for (const std::unique_ptr<decoding_line>& line : lines_)
            if (line->lastUse < chosen->lastUse)
                chosen = line.get();
    }
    chosen->lastUse = ++uses_;
    return *chosen;
}

// Leaves the picture of stored frame q in the line's held picture.
void wm_video_decoder::decodeStored(decoding_line& l, std::int64_t q, std::size_t key)
{
    failing_ = &l;
    if (!canGoOn(l, q, key))
        restart(l, key);
    // Pictures decoded on the way to q are kept for later requests; reading
    // in order passes none and keeps none.
    keeping_ = q != l.nextIn;
    for (;;) {
        if (l.heldStamp == q)
            return;
        // Pictures that came out ahead of an earlier request.
        while (!l.ahead.empty() && stampOf(*l.ahead.front(), l) <= q) {
            av_frame_ptr next = std::move(l.ahead.front());
            l.ahead.pop_front();
            take(l, next);
        }
        if (l.heldStamp == q)
            return;
        if (receive(l)) {
            take(l, incoming_);
            continue;
        }
        const bool answered = l.nextIn > q && (!delays_ || l.ended || l.nextIn > q + reorderReach);
        if (!answered && !l.ended) {
            sendNext(l);
            continue;
        }
        // Frame q yields no picture of its own: it shows the latest one before it.
        if (l.heldStamp >= 0 && l.heldStamp < q)
            return;
        if (key == 0)
            fail(NS_E_INVALID_DATA, "the decoder yields no picture");
        restart(l, --key);
    }
}

// Whether reading on from where the line is reaches stored frame q without
// passing a key frame it could start at instead.
bool wm_video_decoder::canGoOn(const decoding_line& l, std::int64_t q, std::size_t key) const
{
    if (!l.positioned)
        return false;
    if (l.heldStamp == q)
        return true;
    for (const av_frame_ptr& picture : l.ahead)
        if (stampOf(*picture, l) == q)
            return true;
    return q >= l.nextIn && q >= l.firstFrame && keys_[key].key <= l.nextIn;
}

void wm_video_decoder::take(decoding_line& l, av_frame_ptr& picture)
{
    const std::int64_t stamp = stampOf(*picture, l);
    if (stamp < l.firstFrame) {
        av_frame_unref(picture.get());  // a picture of the lead-in to an entry point
        return;
    }
    if (keeping_)
        keep(*picture, stamp);
    if (stamp > wanted_) {
        l.ahead.push_back(std::move(picture));
        picture = newFrame();
    } else if (stamp >= l.heldStamp) {
        std::swap(l.held, picture);
        l.heldStamp = stamp;
        av_frame_unref(picture.get());
    } else {
        av_frame_unref(picture.get());
    }
}

// A reference to the picture, kept while the budget allows.
void wm_video_decoder::keep(const AVFrame& picture, std::int64_t stamp)
{
    const std::size_t bytes = pictureBytes(picture);
    if (bytes == 0 || bytes > keptBudget / 4 || kept_.count(stamp))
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
    recent_.push_front(stamp);
    kept_[stamp] = kept_picture{std::move(reference), recent_.begin()};
    keptBytes_ += bytes;
}

const AVFrame* wm_video_decoder::kept(std::int64_t stamp)
{
    const auto found = kept_.find(stamp);
    if (found == kept_.end())
        return nullptr;
    recent_.splice(recent_.begin(), recent_, found->second.place);
    return found->second.picture.get();
}

void wm_video_decoder::restart(decoding_line& l, std::size_t key)
{
    l.positioned = false;
    // A new decoder: a flushed one keeps tables that some pictures read before they write them.
    l.context = openContext();
    av_frame_unref(l.held.get());
    l.heldStamp = -1;
    l.ahead.clear();
    l.draining = l.ended = false;
    l.nextIn = keys_[key].start;
    l.firstFrame = keys_[key].key;
    l.positioned = true;
}

bool wm_video_decoder::receive(decoding_line& l)
{
    const int received = avcodec_receive_frame(l.context.get(), incoming_.get());
    if (received == 0)
        return true;
    if (received == AVERROR_EOF)
        l.ended = true;
    else if (received != AVERROR(EAGAIN))
        fail(NS_E_INVALID_DATA, "the decoder fails: " + av_error_text(received));
    return false;
}

void wm_video_decoder::sendNext(decoding_line& l)
{
    if (l.draining) {
        l.ended = true;
        return;
    }
    int sent;
    if (l.nextIn < static_cast<std::int64_t>(stream_.frames.size())) {
        const wm_coded_frame& frame = stream_.frames[static_cast<std::size_t>(l.nextIn)];
        av_packet_unref(packet_.get());
        if (av_new_packet(packet_.get(), frame.size) < 0)
            throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for a frame of " +
                                              std::to_string(frame.size) + " bytes");
        try {
            file_.readFrame(stream_, static_cast<std::size_t>(l.nextIn), packet_->data);
        } catch (const wm_error& e) {
            fail(e.code, e.what());
        }
        if (frame.key)
            packet_->flags |= AV_PKT_FLAG_KEY;
        packet_->pts = packet_->dts = l.nextIn++;
        sent = av_send_counted(l.context.get(), packet_.get());
        av_packet_unref(packet_.get());
    } else {
        l.draining = true;
        sent = av_send_counted(l.context.get(), nullptr);
    }
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        fail(NS_E_INVALID_DATA, "the decoder refuses frame " + std::to_string(l.nextIn - 1) + ": " + av_error_text(sent));
}

std::int64_t wm_video_decoder::stampOf(const AVFrame& picture, const decoding_line& l) const
{
    if (picture.pts != AV_NOPTS_VALUE)
        return picture.pts;
    if (picture.pkt_dts != AV_NOPTS_VALUE)
        return picture.pkt_dts;
    return l.nextIn - 1;
}

void wm_video_decoder::fail(HRESULT code, const std::string& what)
{
    // The state of the line at work is unknown: it starts at a key frame next time.
    if (failing_)
        failing_->positioned = false;
    throw wm_error(code, "wm_video_decoder - stored frame " + std::to_string(wanted_) + ": " + what);
}
