// The Video4Linux2 side of a capture driver.
//
// The device is opened non-blocking: a grab drains every frame the device
// has ready, keeps the newest, and only then waits (up to frameWaitMs) for
// one. Formats are negotiated with VIDIOC_TRY_FMT before VIDIOC_S_FMT, so a
// refused request leaves the device as it was. Streaming (memory-mapped
// buffers, or read() for devices without streaming) starts with the first
// grab after a format is settled and stops before the next change.
#include "cap_driver.h"

#include "bitmap_info_header.h"
#include "byte_order.h"
#include "cap_device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

namespace {

// The single poll wait in `newestFrame`. Its message divides it by 1000, so it reports "5
// seconds".
constexpr int frameWaitMs = 5000;
// Only a request: `startStreaming` maps as many buffers as VIDIOC_REQBUFS answers with.
constexpr std::uint32_t bufferCount = 4;
constexpr std::int32_t largestSide = 32768;  // larger pictures are refused

// Fetches the current calls on each use rather than keeping them.
cap_device_calls& device() { return capDeviceCalls(); }

std::int64_t nowMs()
{
    // Uses the steady clock, so capture times do not jump when the wall clock is set. Only
    // differences from `firstFrameMs_` are used.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The block GET_VIDEOFORMAT answers for a layout: the header, then the grey
// palette for 8 bits or the masks for BI_BITFIELDS.
std::vector<unsigned char> blockFor(const cap_bitmap_layout& b, bool bitFields)
{
    bitmap_info_header h;
    h.setWidth(b.width);
    h.setHeight(b.height);
    h.setBitCount(b.bitCount);
    h.setCompression(bitFields ? BI_BITFIELDS : BI_RGB);
    h.setImageBytes(static_cast<std::int32_t>(b.bytes()));
    // A palette of 256 entries for 8 bits, three masks for BI_BITFIELDS, nothing otherwise. A
    // 16-bit BI_BITFIELDS block is thus the header plus 12 bytes.
    const int entries = b.bitCount == 8 ? 256 : bitFields ? 3 : 0;
    h.setColoursUsed(entries);
    std::vector<unsigned char> block(h.raw, h.raw + bitmap_info_header::bytes);
    // The resize zero-fills the colour area, so each entry's fourth byte stays 0.
    block.resize(bitmap_info_header::bytes + 4 * static_cast<std::size_t>(entries));
    unsigned char* colours = block.data() + bitmap_info_header::bytes;
    for (int i = 0; i < entries; ++i) {
        // Entry i holds i in its blue, green and red bytes, which is exactly what setFormat checks
        // when it accepts an 8-bit block.
        if (b.bitCount == 8)
            writeLE32(colours + 4 * i, i | i << 8 | i << 16);
        else
            writeLE32(colours + 4 * i, static_cast<std::int32_t>(b.masks[i]));
    }
    return block;
}

// A mask of one run of bits within 16.
bool contiguous16(std::uint32_t mask)
{
    // Masks above 16 bits are refused, as is zero, which would also make the shift loop below
    // endless.
    if (mask == 0 || mask > 0xFFFF)
        return false;
    while (!(mask & 1u))
        mask >>= 1;
    // Once the trailing zeros are shifted off, one run is all ones, and adding 1 carries clear of
    // it. 0x3E0 becomes 0x1F, and 0x1F & 0x20 = 0 is accepted. 0x5 & 0x6 = 4 is refused.
    return (mask & (mask + 1)) == 0;
}

cap_device_format deviceFormatOf(const v4l2_format& f)
{
    const v4l2_pix_format& p = f.fmt.pix;
    cap_device_format d;
    d.pixelFormat = p.pixelformat;
    d.width = static_cast<std::int32_t>(p.width);
    d.height = static_cast<std::int32_t>(p.height);
    d.bytesPerLine = p.bytesperline;
    // A device that names no range leaves it to its colour space, by V4L2's
    // rule: full for JPEG's and for RGB, limited for the others.
    const bool rgb = p.pixelformat == V4L2_PIX_FMT_RGB24 || p.pixelformat == V4L2_PIX_FMT_BGR24;
    // When the device sets a range, it is used as given. Otherwise V4L2's default for the colour
    // space and encoding decides.
    const std::uint32_t quantization =
        p.quantization != V4L2_QUANTIZATION_DEFAULT
            ? p.quantization
            : static_cast<std::uint32_t>(V4L2_MAP_QUANTIZATION_DEFAULT(rgb, p.colorspace, p.ycbcr_enc));
    d.fullRange = quantization == V4L2_QUANTIZATION_FULL_RANGE;
    return d;
}

std::string sizeText(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

std::unique_ptr<cap_driver> cap_driver::connect(int index, events sink)
{
    const std::string name = "/dev/video" + std::to_string(index);
    if (index < 0) {
        sink.error(IDS_CAP_VIDEO_OPEN_ERROR, name + ": no such driver");
        return nullptr;
    }
    const int fd = device().open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        sink.error(IDS_CAP_VIDEO_OPEN_ERROR, "can't open " + name + ": " + std::strerror(errno));
        return nullptr;
    }
    v4l2_capability cap{};
    if (device().ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
        const int e = errno;
        device().close(fd);
        sink.error(IDS_CAP_VIDEO_OPEN_ERROR, name + ": no Video4Linux2 device (VIDIOC_QUERYCAP: " + std::strerror(e) + ")");
        return nullptr;
    }
    // `device_caps` describes this node when V4L2_CAP_DEVICE_CAPS is set. Otherwise the whole
    // device's capabilities are used.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // Needs video capture and at least one way to get frames: streaming or read().
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE))) {
        device().close(fd);
        sink.error(IDS_CAP_VIDEO_OPEN_ERROR, name + ": no video capture");
        return nullptr;
    }
    // From here the driver owns `fd`, and returning nullptr destroys it, closing `fd`. The
    // failures above close it by hand.
    std::unique_ptr<cap_driver> driver(new cap_driver(index, fd, caps, std::move(sink)));

    // The device's own format, or the first of its formats the layer converts at its size.
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (device().ioctl(fd, VIDIOC_G_FMT, &current) != 0) {
        driver->failErrno(IDS_CAP_VIDEO_OPEN_ERROR, "VIDIOC_G_FMT");
        return nullptr;
    }
    const std::int32_t width = static_cast<std::int32_t>(current.fmt.pix.width);
    const std::int32_t height = static_cast<std::int32_t>(current.fmt.pix.height);
    std::vector<std::uint32_t> candidates;
    // Candidates are the device's current format first, if it is convertible, then the other
    // convertible formats in the device's order.
    if (capConverts(current.fmt.pix.pixelformat))
        candidates.push_back(current.fmt.pix.pixelformat);
    for (std::uint32_t f : driver->convertibleFormats())
        if (f != current.fmt.pix.pixelformat)
            candidates.push_back(f);
    for (std::uint32_t f : candidates) {
        v4l2_format answer{};
        // The size is never changed, only the pixel format. The format already in effect is only
        // tried, while any other is set at once with VIDIOC_S_FMT.
        if (width > 0 && height > 0 && width <= largestSide && height <= largestSide &&
            driver->negotiate(f, width, height, f != current.fmt.pix.pixelformat, answer)) {
            const bool grey = f == V4L2_PIX_FMT_GREY;
            // Grey becomes an 8-bit bitmap and every other format 24-bit BI_RGB. The masks stay
            // zero, since neither uses them.
            const cap_bitmap_layout bitmap{width, height, grey ? 8 : 24, {0, 0, 0}};
            driver->adopt(answer, bitmap, blockFor(bitmap, false));
            return driver;
        }
    }
    // Reached when the current size is zero or over `largestSide`, or when no candidate gives
    // exactly that size.
    driver->fail(IDS_CAP_VIDEO_OPEN_ERROR, name + ": no " + sizeText(current.fmt.pix.width, current.fmt.pix.height) +
                                               " picture format that the capture layer converts");
    return nullptr;
}

cap_driver::cap_driver(int index, int fd, std::uint32_t capabilities, events sink)
    : index_(index), fd_(fd), capabilities_(capabilities), sink_(std::move(sink)),
      name_("/dev/video" + std::to_string(index))
{
}

cap_driver::~cap_driver()
{
    // Buffers are unmapped and released before the descriptor is closed.
    stopStreaming();
    device().close(fd_);
}

bool cap_driver::fail(int id, const std::string& why) const
{
    // The error callback is optional. The result is always false, so callers can return
    // `fail(...)` directly.
    if (sink_.error)
        sink_.error(id, why);
    return false;
}

bool cap_driver::failErrno(int id, const std::string& call) const
{
    // Reads errno itself, so it must run before anything else that could change errno. connect
    // saves errno before its close for that reason.
    return fail(id, name_ + ": " + call + ": " + std::strerror(errno));
}

std::vector<std::uint32_t> cap_driver::convertibleFormats()
{
    std::vector<std::uint32_t> formats;
    // Enumerates until VIDIOC_ENUM_FMT fails, which ends the list, or until 256 entries, whichever
    // comes first.
    for (std::uint32_t i = 0; i < 256; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (device().ioctl(fd_, VIDIOC_ENUM_FMT, &d) != 0)
            break;
        if (capConverts(d.pixelformat))
            formats.push_back(d.pixelformat);
    }
    return formats;
}

bool cap_driver::negotiate(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, bool set,
                           v4l2_format& answer)
{
    // Cleared each time so nothing from an earlier attempt stays. When the device adjusts the
    // request, `answer` holds what it offers, which setFormat uses for its "it offers" text.
    answer = v4l2_format{};
    answer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    answer.fmt.pix.width = static_cast<std::uint32_t>(width);
    answer.fmt.pix.height = static_cast<std::uint32_t>(height);
    answer.fmt.pix.pixelformat = pixelFormat;
    // Asks for progressive frames. The answer is accepted with V4L2_FIELD_NONE or V4L2_FIELD_ANY.
    answer.fmt.pix.field = V4L2_FIELD_NONE;
    if (device().ioctl(fd_, set ? VIDIOC_S_FMT : VIDIOC_TRY_FMT, &answer) != 0)
        return false;
    const v4l2_pix_format& p = answer.fmt.pix;
    // Only an exact answer counts: a device that rounds 641 to 640 pixels is treated as refusing.
    return p.pixelformat == pixelFormat && p.width == static_cast<std::uint32_t>(width) &&
           p.height == static_cast<std::uint32_t>(height) &&
           (p.field == V4L2_FIELD_NONE || p.field == V4L2_FIELD_ANY);
}

void cap_driver::adopt(const v4l2_format& device, const cap_bitmap_layout& bitmap, std::vector<unsigned char> block)
{
    // Replaces every piece of format state together. The converter is built from the new `device_`
    // and `bitmap_`, and its constructor can throw `cap_frame_error`.
    device_ = deviceFormatOf(device);
    sizeImage_ = device.fmt.pix.sizeimage;
    bitmap_ = bitmap;
    block_ = std::move(block);
    converter_.reset(new cap_frame_converter(device_, bitmap_));
    // The delivered bitmap starts zeroed at its full size.
    frame_.assign(bitmap_.bytes(), 0);
    // Capture times start again at 0 with the first frame in the new format.
    firstFrameMs_ = -1;
}

bool cap_driver::setFormat(const unsigned char* block, std::size_t bytes)
{
    const std::string place = name_ + ": WM_CAP_SET_VIDEOFORMAT: ";
    if (!block || bytes < static_cast<std::size_t>(bitmap_info_header::bytes))
        return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "a format block of " + std::to_string(bytes) + " bytes");
    const bitmap_info_header h = bitmap_info_header::read(block);
    // The header's own size field: the colour data begins after it. Headers longer than the basic
    // one are accepted while they fit in `bytes`.
    const std::size_t headerBytes = static_cast<std::uint32_t>(h.size());
    if (headerBytes < static_cast<std::size_t>(bitmap_info_header::bytes) || headerBytes > bytes)
        return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "a header size of " + std::to_string(headerBytes) + " in " +
                                                  std::to_string(bytes) + " bytes");
    const std::int32_t width = h.width(), height = h.height(), bits = h.bitCount();
    const std::uint32_t compression = static_cast<std::uint32_t>(h.compression());
    if (h.planes() != 1)
        return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + std::to_string(h.planes()) + " planes");
    if (width <= 0 || height <= 0 || width > largestSide || height > largestSide)
        return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "pictures of " + std::to_string(width) + " x " +
                                                  std::to_string(height) + " pixels are not delivered");
    cap_bitmap_layout bitmap{width, height, bits, {0, 0, 0}};
    const unsigned char* colours = block + headerBytes;
    const std::size_t colourBytes = bytes - headerBytes;
    bool bitFields = false;
    if (compression == BI_RGB && bits == 8) {
        // Grey levels only: the palette, if given, must be the grey ramp.
        const std::uint32_t used = static_cast<std::uint32_t>(readLE32(block + 32));
        const std::size_t entries = used == 0 ? 256 : used;
        // Each entry's fourth byte is not checked, only blue, green and red.
        bool grey = entries == 256 && colourBytes >= 4 * entries;
        for (std::size_t i = 0; grey && i < entries; ++i)
            grey = colours[4 * i] == i && colours[4 * i + 1] == i && colours[4 * i + 2] == i;
        if (!grey)
            return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "8 bits are delivered only with the 256-level grey palette");
    } else if (compression == BI_RGB && bits == 16) {
        // 16-bit BI_RGB means 5-5-5. The masks are set so the converter packs it directly, while
        // `bitFields` stays false so the kept block is BI_RGB without masks.
        bitmap.masks[0] = 0x7C00, bitmap.masks[1] = 0x03E0, bitmap.masks[2] = 0x001F;
    } else if (compression == BI_BITFIELDS && bits == 16) {
        if (colourBytes < 12)
            return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "BI_BITFIELDS without its three masks");
        for (int c = 0; c < 3; ++c)
            bitmap.masks[c] = static_cast<std::uint32_t>(readLE32(colours + 4 * c));
        const std::uint32_t* m = bitmap.masks;
        // For example, 5-6-5 masks 0xF800, 0x07E0 and 0x001F pass. Overlapping masks or broken
        // runs of bits are refused.
        if (!contiguous16(m[0]) || !contiguous16(m[1]) || !contiguous16(m[2]) || (m[0] & m[1]) || (m[0] & m[2]) ||
            (m[1] & m[2]))
            return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "the masks must be separate runs of bits within 16");
        bitFields = true;
    } else if (!(compression == BI_RGB && (bits == 24 || bits == 32))) {
        return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + std::to_string(bits) + "-bit pictures of compression " +
                                                  std::to_string(compression) + " are not delivered");
    }

    // The device's formats: grey first for grey levels, then the one in use, then the others.
    std::vector<std::uint32_t> candidates = convertibleFormats();
    // If enumeration finds nothing convertible, the format in use is still tried.
    if (candidates.empty())
        candidates.push_back(device_.pixelFormat);
    // Moves `f` to the front and keeps the others' order: toFront(C) on [A, B, C] gives [C, A, B].
    // A format the list lacks is ignored. Grey is moved last, so it ends up first.
    auto toFront = [&](std::uint32_t f) {
        auto at = std::find(candidates.begin(), candidates.end(), f);
        if (at != candidates.end())
            std::rotate(candidates.begin(), at, at + 1);
    };
    toFront(device_.pixelFormat);
    if (bits == 8)
        toFront(V4L2_PIX_FMT_GREY);
    v4l2_format answer{};
    std::string nearest;
    for (std::uint32_t f : candidates) {
        if (!negotiate(f, width, height, false, answer)) {
            // Keeps only the first refused answer that names a size.
            if (nearest.empty() && answer.fmt.pix.width != 0)
                nearest = " (it offers " + sizeText(answer.fmt.pix.width, answer.fmt.pix.height) + ")";
            continue;
        }
        // Streaming stops only after VIDIOC_TRY_FMT has succeeded, so a request refused by every
        // candidate leaves the streaming state untouched.
        stopStreaming();  // the device takes no new format while it streams
        if (!negotiate(f, width, height, true, answer))
            return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "VIDIOC_S_FMT does not give the " + sizeText(width, height) +
                                                      " " + capFourccText(f) + " pictures VIDIOC_TRY_FMT promised");
        // The block describes what the caller asked for, rebuilt rather than copied, so it holds
        // only the fields the driver uses.
        std::vector<unsigned char> kept = blockFor(bitmap, bitFields);
        try {
            adopt(answer, bitmap, std::move(kept));
        } catch (const cap_frame_error& e) {
            return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + e.what());
        }
        return true;
    }
    return fail(IDS_CAP_VIDEO_SIZE_ERROR, place + "the device gives no " + sizeText(width, height) + " pictures" + nearest);
}

bool cap_driver::startStreaming()
{
    // Called on every grab, so it does nothing once started.
    if (streaming_)
        return true;
    if (!(capabilities_ & V4L2_CAP_STREAMING)) {
        // The read() buffer holds the larger of the device's frame size and the bitmap size.
        // `streaming_` marks this mode as started too.
        readBuffer_.assign(std::max<std::size_t>(sizeImage_, frame_.size()), 0);
        streaming_ = true;
    } else {
        v4l2_requestbuffers request{};
        request.count = bufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (device().ioctl(fd_, VIDIOC_REQBUFS, &request) != 0)
            return failErrno(IDS_CAP_DRIVER_ERROR, "VIDIOC_REQBUFS");
        // Set before the buffers exist, so each failure below can call `stopStreaming` to release
        // whatever was set up so far.
        streaming_ = true;  // from here on stopStreaming releases what is set up
        if (request.count == 0) {
            stopStreaming();
            return fail(IDS_CAP_DRIVER_ERROR, name_ + ": VIDIOC_REQBUFS gives no buffers");
        }
        // A buffer joins `buffers_` only after it is queried, mapped and queued. So
        // `stopStreaming` unmaps exactly those, and a buffer that fails midway is unmapped here.
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer b{};
            b.index = i;
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            bool ok = device().ioctl(fd_, VIDIOC_QUERYBUF, &b) == 0;
            void* address = ok ? device().mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset)
                               : MAP_FAILED;
            if (address == MAP_FAILED || device().ioctl(fd_, VIDIOC_QBUF, &b) != 0) {
                failErrno(IDS_CAP_DRIVER_ERROR, ok ? "buffer " + std::to_string(i) : "VIDIOC_QUERYBUF");
                if (address != MAP_FAILED)
                    device().munmap(address, b.length);
                stopStreaming();
                return false;
            }
            buffers_.push_back({address, b.length});
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (device().ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
            failErrno(IDS_CAP_DRIVER_ERROR, "VIDIOC_STREAMON");
            stopStreaming();
            return false;
        }
    }
    // The text says "by read()" when `buffers_` is empty, meaning the device does not stream.
    if (sink_.status)
        sink_.status(IDS_CAP_STAT_CAP_INIT, name_ + ": " + sizeText(device_.width, device_.height) + " " +
                                                capFourccText(device_.pixelFormat) + " frames" +
                                                (buffers_.empty() ? " by read()" : ", memory-mapped"));
    return true;
}

void cap_driver::stopStreaming()
{
    if (!streaming_)
        return;
    // Cleared before the cleanup, so a second call returns at once.
    streaming_ = false;
    readBuffer_.clear();
    if (!(capabilities_ & V4L2_CAP_STREAMING))
        return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Stops capture, then unmaps the buffers. VIDIOC_REQBUFS with a count of 0 then releases them
    // on the device.
    device().ioctl(fd_, VIDIOC_STREAMOFF, &type);
    for (const mapping& m : buffers_)
        device().munmap(m.address, m.length);
    buffers_.clear();
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    device().ioctl(fd_, VIDIOC_REQBUFS, &none);
}

bool cap_driver::newestFrame(int& index, std::size_t& bytes)
{
    // Stays -1 on the read() path, where the frame lies in `readBuffer_`.
    index = -1;
    // At most two passes: take what is ready, poll once, then take again. `waited` marks the
    // second pass.
    for (bool waited = false;; waited = true) {
        if (buffers_.empty()) {
            // The device is non-blocking, so with nothing ready read() fails with EAGAIN instead
            // of waiting.
            const ssize_t n = device().read(fd_, readBuffer_.data(), readBuffer_.size());
            if (n >= 0) {
                bytes = static_cast<std::size_t>(n);
                return true;
            }
        } else {
            // Every frame ready, keeping the newest.
            for (;;) {
                v4l2_buffer b{};
                b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                b.memory = V4L2_MEMORY_MMAP;
                // Fails with EAGAIN once no filled buffer is left, which ends the draining.
                if (device().ioctl(fd_, VIDIOC_DQBUF, &b) != 0)
                    break;
                if (b.index >= buffers_.size())
                    return fail(IDS_CAP_DRIVER_ERROR, name_ + ": VIDIOC_DQBUF gives buffer " + std::to_string(b.index) +
                                                          " of " + std::to_string(buffers_.size()));
                // The older frame is queued again so the device can fill it. Only the newest
                // buffer stays dequeued, and grab hands it back.
                if (index >= 0) {
                    v4l2_buffer older{};
                    older.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                    older.memory = V4L2_MEMORY_MMAP;
                    older.index = static_cast<std::uint32_t>(index);
                    device().ioctl(fd_, VIDIOC_QBUF, &older);
                }
                index = static_cast<int>(b.index);
                // A frame flagged as an error gets 0 bytes, which grab reports as damaged.
                // `bytesused` is capped at the mapped length.
                bytes = (b.flags & V4L2_BUF_FLAG_ERROR) ? 0 : std::min<std::size_t>(b.bytesused, buffers_[b.index].length);
            }
            if (index >= 0)
                return true;
        }
        // errno here comes from the read() or VIDIOC_DQBUF that just failed. Anything but EAGAIN
        // is a real failure.
        if (errno != EAGAIN)
            return failErrno(IDS_CAP_NO_FRAME_CAP_ERROR, buffers_.empty() ? "read" : "VIDIOC_DQBUF");
        // Poll reported a frame, yet nothing could be taken.
        if (waited)
            return fail(IDS_CAP_NO_FRAME_CAP_ERROR, name_ + ": no frame is ready although the device said so");
        const int ready = device().poll(fd_, frameWaitMs);
        if (ready < 0)
            return failErrno(IDS_CAP_NO_FRAME_CAP_ERROR, "poll");
        if (ready == 0)
            return fail(IDS_CAP_NO_FRAME_CAP_ERROR,
                        name_ + ": no frame within " + std::to_string(frameWaitMs / 1000) + " seconds");
    }
}

bool cap_driver::grab()
{
    if (!startStreaming())
        return false;
    int index = -1;
    std::size_t bytes = 0;
    if (!newestFrame(index, bytes))
        return false;
    const unsigned char* data =
        index >= 0 ? static_cast<const unsigned char*>(buffers_[static_cast<std::size_t>(index)].address) : readBuffer_.data();
    std::string failure;
    try {
        // A 0-byte frame is reported as damaged, on either the read() or the streaming path.
        if (bytes == 0)
            failure = "the device marks the frame as damaged";
        else
            converter_->convert(data, bytes, frame_.data());
    } catch (const cap_frame_error& e) {
        failure = e.what();
    }
    // The buffer is returned to the device even when conversion failed. A VIDIOC_QBUF failure is
    // reported only if nothing failed before it.
    if (index >= 0) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = static_cast<std::uint32_t>(index);
        if (device().ioctl(fd_, VIDIOC_QBUF, &b) != 0 && failure.empty())
            return failErrno(IDS_CAP_DRIVER_ERROR, "VIDIOC_QBUF");
    }
    if (!failure.empty())
        return fail(IDS_CAP_NO_FRAME_CAP_ERROR, name_ + ": " + failure);

    // Times count from the first frame since the last adopt: frames at 10000 and 10033 ms get 0
    // and 33.
    const std::int64_t now = nowMs();
    if (firstFrameMs_ < 0)
        firstFrameMs_ = now;
    ++framesGrabbed_;
    // The header points into `frame_`, which the next grab overwrites.
    VIDEOHDR header{};
    header.lpData = frame_.data();
    header.dwBufferLength = static_cast<DWORD>(frame_.size());
    header.dwBytesUsed = static_cast<DWORD>(frame_.size());
    header.dwTimeCaptured = static_cast<DWORD>(now - firstFrameMs_);
    header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
    if (sink_.frame)
        sink_.frame(header);
    return true;
}

CAPDRIVERCAPS cap_driver::caps() const
{
    // Only the device index and the initialized flag are filled in. Every other capability reads
    // as zero.
    CAPDRIVERCAPS c{};
    c.wDeviceIndex = static_cast<UINT>(index_);
    c.fCaptureInitialized = TRUE;
    return c;
}

CAPSTATUS cap_driver::status() const
{
    CAPSTATUS s{};
    s.uiImageWidth = static_cast<UINT>(bitmap_.width);
    s.uiImageHeight = static_cast<UINT>(bitmap_.height);
    s.dwCurrentVideoFrame = framesGrabbed_;
    // Counts mapped buffers, so it is 0 when frames come by read() or streaming has not started.
    s.wNumVideoAllocated = static_cast<UINT>(buffers_.size());
    return s;
}
