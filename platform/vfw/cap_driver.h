// A capture driver: one Video4Linux2 device behind a capture window.
//
// It keeps what it delivers as a bitmap format block, negotiates a new one
// with the device, and takes, converts and hands out frames. Every failure
// is reported through `events.error` with an IDS_CAP_ number and a text
// naming the device; the calls then answer false.
#pragma once

#include "vfw.h"

#include "cap_frame_converter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct v4l2_format;

class cap_driver {
public:
    struct events {
        std::function<void(int, const std::string&)> status;
        std::function<void(int, const std::string&)> error;
        std::function<void(VIDEOHDR&)> frame;
    };

    // Null when device `index` cannot be opened, cannot capture video, or
    // offers no format the layer converts.
    static std::unique_ptr<cap_driver> connect(int index, events sink);
    ~cap_driver();
    cap_driver(const cap_driver&) = delete;
    cap_driver& operator=(const cap_driver&) = delete;

    // The format block of what grab delivers.
    const std::vector<unsigned char>& formatBlock() const { return block_; }
    bool setFormat(const unsigned char* block, std::size_t bytes);
    bool grab();
    CAPDRIVERCAPS caps() const;
    CAPSTATUS status() const;

private:
    cap_driver(int index, int fd, std::uint32_t capabilities, events sink);

    bool fail(int id, const std::string& why) const;
    bool failErrno(int id, const std::string& call) const;
    // Asks the device for width x height in `pixelFormat`; true with `answer`
    // set when it gives exactly that (`set`: VIDIOC_S_FMT, else VIDIOC_TRY_FMT).
    bool negotiate(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, bool set, v4l2_format& answer);
    // The device's formats the layer converts, in the device's order.
    std::vector<std::uint32_t> convertibleFormats();
    void adopt(const v4l2_format& device, const cap_bitmap_layout& bitmap, std::vector<unsigned char> block);
    bool startStreaming();
    void stopStreaming();
    // The newest frame: its buffer index (streaming) and byte count.
    bool newestFrame(int& index, std::size_t& bytes);

    int index_, fd_;
    std::uint32_t capabilities_;
    events sink_;
    std::string name_;  // /dev/videoN

    cap_device_format device_{};
    cap_bitmap_layout bitmap_{};
    std::vector<unsigned char> block_;
    std::unique_ptr<cap_frame_converter> converter_;
    std::vector<unsigned char> frame_;  // the delivered bitmap

    struct mapping {
        void* address;
        std::size_t length;
    };
    std::vector<mapping> buffers_;
    std::vector<unsigned char> readBuffer_;
    bool streaming_ = false;
    std::uint32_t sizeImage_ = 0;
    std::int64_t firstFrameMs_ = -1;
    DWORD framesGrabbed_ = 0;
};
