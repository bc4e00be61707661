// A scripted Video4Linux2 device behind the capture layer's seam: it answers
// the calls the drivers make as its script says, and counts what is left
// open. It replaces the system's calls while it exists.
#pragma once

#include "cap_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <linux/videodev2.h>
#include <set>
#include <string>
#include <sys/mman.h>
#include <vector>

// A fake device whose script fields are read on every call, so a test may change them between
// calls. Descriptors are 100 plus the device index, and each buffer is found again through an mmap
// offset that is its index times 0x100000.
class scripted_device : public cap_device_calls {
public:
    // The script.
    std::set<int> present{0};              // driver indices that exist
    bool canCapture = true;
    bool canStream = true;                 // else read() only
    std::vector<std::uint32_t> formats{V4L2_PIX_FMT_YUYV};
    bool keepsItsSize = false;             // answers every request with its own size
    // With -1 it never sticks. A positive count drops by one on each TRY_FMT or S_FMT and is
    // honoured until it reaches 0. With 2, the first two requests get their size and every later
    // one gets 176 x 144.
    int answersBeforeStuck = -1;           // after this many format requests, answers 176 x 144 to all
    std::uint32_t width = 320, height = 240, pixelFormat = V4L2_PIX_FMT_YUYV;
    std::uint32_t linePadding = 0;         // bytes after each row
    bool grabFails = false;
    // How its YUV levels are to be read: the range, or the colour space's default for it.
    std::uint32_t quantization = V4L2_QUANTIZATION_DEFAULT;
    std::uint32_t colorspace = V4L2_COLORSPACE_SRGB;
    // The bytes of one frame of the current format; by default a ramp.
    std::function<std::string(const v4l2_pix_format&)> picture;

    // What is left: open descriptors and mapped buffers.
    std::set<int> open_;
    int mapped = 0;
    int framesTaken = 0;

    scripted_device() { capUseDeviceCalls(this); }
    ~scripted_device() override { capUseDeviceCalls(nullptr); }

    // A 0 marks the compressed formats as having no line pitch. Every format not listed, YUYV
    // included, counts as 2 bytes a pixel.
    static std::uint32_t bytesPerPixel(std::uint32_t f)
    {
        switch (f) {
        case V4L2_PIX_FMT_RGB24:
        case V4L2_PIX_FMT_BGR24: return 3;
        case V4L2_PIX_FMT_GREY: return 1;
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG: return 0;
        default: return 2;
        }
    }

    // At 320 x 240 YUYV with linePadding 8, bytesperline is 648 and sizeimage is 155520. For
    // MJPEG, bytesperline is 0 and sizeimage is width times height times 2, which is 153600 at
    // that size.
    v4l2_pix_format current() const
    {
        v4l2_pix_format p{};
        p.width = width;
        p.height = height;
        p.pixelformat = pixelFormat;
        p.field = V4L2_FIELD_NONE;
        const std::uint32_t bpp = bytesPerPixel(pixelFormat);
        p.bytesperline = bpp ? width * bpp + linePadding : 0;
        p.sizeimage = bpp ? p.bytesperline * height : width * height * 2;
        p.colorspace = colorspace;
        p.quantization = quantization;
        return p;
    }

    // Only "/dev/video" followed by an index listed in `present` opens. /dev/video2 gives
    // descriptor 102. Opening the same index twice yields the same descriptor, which the set holds
    // once.
    int open(const char* path, int) override
    {
        const std::string p = path;
        const std::string prefix = "/dev/video";
        if (p.compare(0, prefix.size(), prefix) != 0 || !present.count(std::stoi(p.substr(prefix.size()))))
            return fail(ENOENT);
        const int fd = 100 + std::stoi(p.substr(prefix.size()));
        open_.insert(fd);
        return fd;
    }

    // Closing a descriptor that is not open, or closing it again, fails with EBADF.
    int close(int fd) override { return open_.erase(fd) ? 0 : fail(EBADF); }

    int ioctl(int fd, unsigned long request, void* a) override
    {
        // Every request on a descriptor that is not open fails with EBADF, and requests not
        // handled below fail with ENOTTY.
        if (!open_.count(fd))
            return fail(EBADF);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto& c = *static_cast<v4l2_capability*>(a);
            c = v4l2_capability{};
            std::strcpy(reinterpret_cast<char*>(c.card), "scripted");
            // A device that cannot capture reports output instead, and one that cannot stream
            // reports read/write only.
            c.device_caps = (canCapture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_VIDEO_OUTPUT) |
                            (canStream ? V4L2_CAP_STREAMING : V4L2_CAP_READWRITE);
            c.capabilities = c.device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto& d = *static_cast<v4l2_fmtdesc*>(a);
            if (d.index >= formats.size())
                return fail(EINVAL);
            d.pixelformat = formats[d.index];
            return 0;
        }
        case VIDIOC_G_FMT:
            static_cast<v4l2_format*>(a)->fmt.pix = current();
            return 0;
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto& p = static_cast<v4l2_format*>(a)->fmt.pix;
            // Setting the format while buffers are allocated fails with EBUSY, but TRY_FMT still
            // answers.
            if (request == VIDIOC_S_FMT && !buffers.empty())
                return fail(EBUSY);
            // A requested pixel format that the device does not list is replaced by the first
            // listed one.
            const std::uint32_t f =
                std::find(formats.begin(), formats.end(), p.pixelformat) != formats.end() ? p.pixelformat : formats[0];
            std::uint32_t w = keepsItsSize ? width : p.width, h = keepsItsSize ? height : p.height;
            if (answersBeforeStuck == 0)
                w = 176, h = 144;
            else if (answersBeforeStuck > 0)
                --answersBeforeStuck;
            // The new values are set so that current() can build the answer. TRY_FMT then puts the
            // old ones back, so only S_FMT changes the device, though both use up the
            // answersBeforeStuck count.
            const std::uint32_t oldW = width, oldH = height, oldF = pixelFormat;
            width = w, height = h, pixelFormat = f;
            p = current();
            if (request == VIDIOC_TRY_FMT)
                width = oldW, height = oldH, pixelFormat = oldF;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto& r = *static_cast<v4l2_requestbuffers*>(a);
            if (!canStream)
                return fail(EINVAL);
            if (mapped)
                return fail(EBUSY);
            // At most three buffers are made, each of the current sizeimage. This fails while any
            // buffer is mapped, and any queued buffers are forgotten. A count of 0 frees them all,
            // which allows S_FMT again.
            buffers.assign(std::min<std::uint32_t>(r.count, 3), std::string(current().sizeimage, '\0'));
            r.count = static_cast<std::uint32_t>(buffers.size());
            queued.clear();
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto& b = *static_cast<v4l2_buffer*>(a);
            if (b.index >= buffers.size())
                return fail(EINVAL);
            b.length = static_cast<std::uint32_t>(buffers[b.index].size());
            b.m.offset = b.index * 0x100000;
            return 0;
        }
        case VIDIOC_QBUF:
            queued.push_back(static_cast<v4l2_buffer*>(a)->index);
            return 0;
        // A frame needs a poll since the last one taken and a queued buffer; grabFails is checked
        // before either. The frame is cut to fit the buffer, and bytesused says how much was
        // copied.
        case VIDIOC_DQBUF: {
            if (grabFails)
                return fail(EIO);
            if (!ready || queued.empty())
                return fail(EAGAIN);
            ready = false;
            auto& b = *static_cast<v4l2_buffer*>(a);
            b.index = queued.front();
            queued.pop_front();
            const std::string bytes = frame();
            std::string& buffer = buffers[b.index];
            std::memcpy(&buffer[0], bytes.data(), std::min(bytes.size(), buffer.size()));
            b.bytesused = static_cast<std::uint32_t>(std::min(bytes.size(), buffer.size()));
            ++framesTaken;
            return 0;
        }
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF:
            return 0;
        default:
            return fail(ENOTTY);
        }
    }

    // The length must equal the buffer's size. The returned pointer is the buffer string itself,
    // so the caller sees what DQBUF copies into it.
    void* mmap(std::size_t length, int, int, int, off_t offset) override
    {
        const std::size_t index = static_cast<std::size_t>(offset) / 0x100000;
        if (index >= buffers.size() || length != buffers[index].size())
            return (errno = EINVAL), MAP_FAILED;
        ++mapped;
        return &buffers[index][0];
    }

    // The address is ignored; only the count of mapped buffers goes down.
    int munmap(void*, std::size_t) override { return --mapped, 0; }

    // Only a device that cannot stream reads. At most `count` bytes are copied, and a poll must
    // come before each frame.
    ssize_t read(int fd, void* to, std::size_t count) override
    {
        if (!open_.count(fd) || canStream)
            return fail(EINVAL);
        if (grabFails)
            return fail(EIO);
        if (!ready)
            return fail(EAGAIN);
        ready = false;
        const std::string bytes = frame();
        const std::size_t n = std::min(count, bytes.size());
        std::memcpy(to, bytes.data(), n);
        ++framesTaken;
        return static_cast<ssize_t>(n);
    }

    // Every poll reports ready and allows one frame for the next DQBUF or read.
    int poll(int, int) override { return ready = true, 1; }

private:
    static int fail(int e) { return (errno = e), -1; }

    // The default ramp gives byte i the value i*7 + framesTaken, modulo 256. Byte 1 is 7 in the
    // first frame and 8 in the next, so every frame taken differs.
    std::string frame() const
    {
        const v4l2_pix_format p = current();
        if (picture)
            return picture(p);
        std::string bytes(p.sizeimage, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + framesTaken);
        return bytes;
    }

    std::vector<std::string> buffers;
    std::deque<std::uint32_t> queued;
    bool ready = false;
};
