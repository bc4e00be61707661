#include "wm_video_decoder.h"

#include "av_error_text.h"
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
    : file_(file), stream_(stream), width_(checkedSide(file.parameters(stream.index).width)),
      height_(checkedSide(file.parameters(stream.index).height)), converter_(width_, height_, 24)
{
    const AVCodecParameters& p = file.parameters(stream.index);
    const AVCodec* codec = avcodec_find_decoder(p.codec_id);
    if (!codec)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no decoder for stream " + std::to_string(stream.number));
    // A picture's rows must fit the sample and its length a DWORD.
    if (av_image_check_size2(static_cast<unsigned>(width_), static_cast<unsigned>(height_), INT64_MAX, AV_PIX_FMT_NONE,
                             av_quiet_log_offset, nullptr) < 0 ||
        frameBytes() > 0x7FFFFFFFu)
        throw wm_error(NS_E_INVALID_DATA, "wm_video_decoder - no " + std::string(codec->name) + " pictures of " +
                                              std::to_string(width_) + " x " + std::to_string(height_) + " pixels");

    context_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    incoming_ = newFrame();
    held_ = newFrame();
    if (!context_ || !packet_ || avcodec_parameters_to_context(context_.get(), &p) < 0)
        throw wm_error(E_OUTOFMEMORY, "wm_video_decoder - out of memory for a decoder");
    context_->log_level_offset = av_quiet_log_offset;
    context_->thread_count = 1;  // the library starts no threads
    const int opened = avcodec_open2(context_.get(), codec, nullptr);
    if (opened < 0)
        throw wm_error(NS_E_INVALID_DATA, std::string("wm_video_decoder - can't open the ") + codec->name +
                                              " decoder: " + av_error_text(opened));
    delays_ = (codec->capabilities & AV_CODEC_CAP_DELAY) != 0;

    const std::vector<wm_coded_frame>& frames = stream.frames;
    order_.resize(frames.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](std::int64_t a, std::int64_t b) {
        return frames[static_cast<std::size_t>(a)].pts < frames[static_cast<std::size_t>(b)].pts;
    });
    for (std::size_t q = 0; q < frames.size(); ++q)
        if (q == 0 || frames[q].key)
            keys_.push_back(static_cast<std::int64_t>(q));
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

void wm_video_decoder::decode(std::int64_t frame, unsigned char* out)
{
    decodeStored(order_[static_cast<std::size_t>(frame)]);
    try {
        const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(lineBytes());
        converter_.convert(*held_, out + (height_ > 0 ? (height_ - 1) * line : 0), -line);
    } catch (const av_picture_error& e) {
        fail(NS_E_INVALID_DATA, e.what());
    }
}

// Leaves the picture of stored frame q in held_.
void wm_video_decoder::decodeStored(std::int64_t q)
{
    wanted_ = q;
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), q);
    std::size_t key = static_cast<std::size_t>(after - keys_.begin()) - 1;
    if (!canGoOn(q, key))
        restart(key);
    for (;;) {
        if (heldStamp_ == q)
            return;
        // Pictures that came out ahead of an earlier request.
        while (!ahead_.empty() && stampOf(*ahead_.front()) <= q) {
            av_frame_ptr next = std::move(ahead_.front());
            ahead_.pop_front();
            take(next);
        }
        if (heldStamp_ == q)
            return;
        if (receive()) {
            take(incoming_);
            continue;
        }
        const bool answered = nextIn_ > q && (!delays_ || ended_ || nextIn_ > q + reorderReach);
        if (!answered && !ended_) {
            sendNext();
            continue;
        }
        // Frame q yields no picture of its own: it shows the latest one before it.
        if (heldStamp_ >= 0 && heldStamp_ < q)
            return;
        if (key == 0)
            fail(NS_E_INVALID_DATA, "the decoder yields no picture");
        restart(--key);
    }
}

// Whether reading on from where the decoder is reaches stored frame q
// without passing a key frame it could start at instead.
bool wm_video_decoder::canGoOn(std::int64_t q, std::size_t key) const
{
    if (!positioned_ || file_.movedBy() != this)
        return false;
    if (heldStamp_ == q)
        return true;
    for (const av_frame_ptr& picture : ahead_)
        if (stampOf(*picture) == q)
            return true;
    return q >= nextIn_ && keys_[key] <= nextIn_;
}

void wm_video_decoder::take(av_frame_ptr& picture)
{
    const std::int64_t stamp = stampOf(*picture);
    if (stamp > wanted_) {
        ahead_.push_back(std::move(picture));
        picture = newFrame();
    } else if (stamp >= heldStamp_) {
        std::swap(held_, picture);
        heldStamp_ = stamp;
        av_frame_unref(picture.get());
    } else {
        av_frame_unref(picture.get());
    }
}

void wm_video_decoder::restart(std::size_t key)
{
    positioned_ = false;
    avcodec_flush_buffers(context_.get());
    av_frame_unref(held_.get());
    heldStamp_ = -1;
    ahead_.clear();
    draining_ = ended_ = false;
    positionDemuxer(keys_[key]);
    nextIn_ = keys_[key];
    positioned_ = true;
}

// Makes the demuxer's next packet of the stream stored frame `stored`.
void wm_video_decoder::positionDemuxer(std::int64_t stored)
{
    const std::vector<wm_coded_frame>& frames = stream_.frames;
    if (file_.movedBy() != this || demuxNext_ > stored) {
        pending_ = false;
        demuxNext_ = -1;
        const wm_coded_frame& target = frames[static_cast<std::size_t>(stored)];
        if (stored > 0 && target.pts > 0) {
            file_.seek(stream_.index, target.pts, this);
            // Where it landed: the first packet names its frame by position and time.
            if (file_.readPacket(stream_.index, packet_.get())) {
                std::int64_t found = -1;
                for (std::size_t i = 0; i < frames.size(); ++i)
                    if (frames[i].pos == packet_->pos && frames[i].pts == packet_->pts) {
                        if (found >= 0) {
                            found = -1;  // two frames alike: no telling which
                            break;
                        }
                        found = static_cast<std::int64_t>(i);
                    }
                if (found >= 0 && found <= stored) {
                    demuxNext_ = found;
                    pending_ = true;
                }
            }
        }
        if (demuxNext_ < 0) {
            file_.seek(stream_.index, 0, this);
            demuxNext_ = 0;
        }
    }
    while (demuxNext_ < stored)
        if (!readNext())
            fail(NS_E_FILE_READ, "the data ends before frame " + std::to_string(demuxNext_));
}

// The demuxer's next packet of the stream into packet_, stored frame demuxNext_.
bool wm_video_decoder::readNext()
{
    if (pending_) {
        pending_ = false;
    } else if (!file_.readPacket(stream_.index, packet_.get())) {
        return false;
    }
    ++demuxNext_;
    return true;
}

bool wm_video_decoder::receive()
{
    const int received = avcodec_receive_frame(context_.get(), incoming_.get());
    if (received == 0)
        return true;
    if (received == AVERROR_EOF)
        ended_ = true;
    else if (received != AVERROR(EAGAIN))
        fail(NS_E_INVALID_DATA, "the decoder fails: " + av_error_text(received));
    return false;
}

void wm_video_decoder::sendNext()
{
    if (draining_) {
        ended_ = true;
        return;
    }
    int sent;
    if (nextIn_ < static_cast<std::int64_t>(stream_.frames.size())) {
        const wm_coded_frame& expected = stream_.frames[static_cast<std::size_t>(nextIn_)];
        if (!readNext())
            fail(NS_E_FILE_READ, "the data ends before frame " + std::to_string(nextIn_));
        if (packet_->pos != expected.pos || (packet_->pts != AV_NOPTS_VALUE && packet_->pts != expected.pts))
            fail(NS_E_FILE_READ, "frame " + std::to_string(nextIn_) + " is not where it was at opening");
        packet_->pts = packet_->dts = nextIn_++;
        sent = avcodec_send_packet(context_.get(), packet_.get());
        av_packet_unref(packet_.get());
    } else {
        draining_ = true;
        sent = avcodec_send_packet(context_.get(), nullptr);
    }
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        fail(NS_E_INVALID_DATA, "the decoder refuses frame " + std::to_string(nextIn_ - 1) + ": " + av_error_text(sent));
}

std::int64_t wm_video_decoder::stampOf(const AVFrame& picture) const
{
    if (picture.pts != AV_NOPTS_VALUE)
        return picture.pts;
    if (picture.pkt_dts != AV_NOPTS_VALUE)
        return picture.pkt_dts;
    return nextIn_ - 1;
}

void wm_video_decoder::fail(HRESULT code, const std::string& what)
{
    // The decoder's and the demuxer's state are unknown: start at a key frame,
    // found by a seek, next time.
    positioned_ = false;
    file_.claim(nullptr);
    throw wm_error(code, "wm_video_decoder - stored frame " + std::to_string(wanted_) + ": " + what);
}
