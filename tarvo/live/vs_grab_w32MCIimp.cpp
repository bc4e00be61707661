// The capture window's life: created, connected, its format settled (the
// driver's own when it refuses the requested one), entered in the window
// table with its callbacks; then one grab per frame; at the end disconnected,
// its entry and callbacks removed, destroyed.
//
// A grabbed frame is read from the driver's buffer after the grab message has
// returned: the capture layer keeps that buffer until the window's next grab,
// format change or disconnection. Its byte count must be that of the image
// (rows packed) or of the image with its rows padded to 4 bytes, as bitmaps
// are stored; the padding is dropped. Any other count (a compressed frame, a
// frame of another size) is refused: nothing is copied past the image.
#include "tarvo/live/vs_grab_w32MCIimp.h"

#include "tarvo/image/img_util.h"
#include "tarvo/live/vs_grab_w32MCI_windows.h"
#include "tarvo/source/layer_reason.h"
#include "tarvo/source/text_failure.h"

#include "row_padding.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

LRESULT CALLBACK frameCallback(HWND window, LPVIDEOHDR header)
{
    if (vs_grab_w32MCI_frame* record = captureWindows.find(window)) {
        record->data = header->lpData;
        record->bytes = header->dwBytesUsed;
    }
    return TRUE;
}

// Status and error texts both become the window's title.
LRESULT CALLBACK titleCallback(HWND window, int, LPCSTR text)
{
    SetWindowTextA(window, text);
    return TRUE;
}

// A step the capture layer refused: its reason goes with the failure. On
// Windows the capture window answers only 0 and keeps no reason.
[[noreturn]] void layerFail(const char* message)
{
#ifndef _WIN32
    layer_reason::note("capture", capGetLastErrorText());
#endif
    throwText(message);
}

// Destroys the window on every way out of the constructor that does not finish.
class window_guard {
public:
    explicit window_guard(std::function<void()> destroy) : destroy_(std::move(destroy)) {}
    ~window_guard()
    {
        if (destroy_)
            destroy_();
    }
    void release() { destroy_ = nullptr; }

private:
    std::function<void()> destroy_;
};

} // namespace

vs_grab_w32MCIimp::vs_grab_w32MCIimp(HWND parent, std::int32_t width, std::int32_t height, std::int32_t bitCount,
                                     int driver, bool showSourceDialog)
    : parent_(parent), frameFormat_(width, height, bitCount / 8, 0), requested_(width, height, bitCount)
{
    window_ = capCreateCaptureWindowA("Greb greb greb", parent_ ? WS_CHILD : 0, 0, 0, width, height, parent_, driver);
    if (!window_)
        throwText("vs_grab_w32MCIimp::vs_grab_w32MCIimp - couldn't open capture window.");
    window_guard guard([this] { destroyWindow(); });

    if (send(WM_CAP_DRIVER_CONNECT, static_cast<WPARAM>(driver), 0) == 0)
        layerFail("vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver.");

    if (send(WM_CAP_SET_VIDEOFORMAT, requested_.blockBytes(), reinterpret_cast<LPARAM>(requested_.block())) == 0) {
        const LRESULT size = send(WM_CAP_GET_VIDEOFORMAT, 0, 0);
        driverFormat_.assign(static_cast<std::size_t>(size > 0 ? size : 0), 0);
        send(WM_CAP_GET_VIDEOFORMAT, driverFormat_.size(), reinterpret_cast<LPARAM>(driverFormat_.data()));
        if (send(WM_CAP_SET_VIDEOFORMAT, driverFormat_.size(), reinterpret_cast<LPARAM>(driverFormat_.data())) == 0) {
            driverFormat_.clear();
            layerFail("vs_grab_w32MCI::vs_grab_w32MCI - couldn't set video format.");
        }
    }

    send(WM_CAP_DRIVER_GET_CAPS, sizeof caps_, reinterpret_cast<LPARAM>(&caps_));
    send(WM_CAP_GET_STATUS, sizeof status_, reinterpret_cast<LPARAM>(&status_));
    SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(status_.uiImageWidth),
                 static_cast<int>(status_.uiImageHeight), SWP_NOMOVE | SWP_NOZORDER);

    captureWindows.enter(window_);
    // Through the callback types, so that a callback of another calling
    // convention does not compile.
    const CAPSTATUSCALLBACKA status = &titleCallback;
    const CAPERRORCALLBACKA error = &titleCallback;
    const CAPVIDEOCALLBACK frame = &frameCallback;
    send(WM_CAP_SET_CALLBACK_STATUSA, 0, reinterpret_cast<LPARAM>(status));
    send(WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(error));
    send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(frame));
    guard.release();

    if (showSourceDialog && caps_.fHasDlgVideoSource)
        send(WM_CAP_DLG_VIDEOSOURCE, 0, 0);
}

vs_grab_w32MCIimp::~vs_grab_w32MCIimp()
{
    send(WM_CAP_DRIVER_DISCONNECT, 0, 0);
    driverFormat_.clear();
    destroyWindow();
}

void vs_grab_w32MCIimp::destroyWindow()
{
    if (!window_)
        return;
    captureWindows.remove(window_);
    send(WM_CAP_SET_CALLBACK_STATUSA, 0, 0);
    send(WM_CAP_SET_CALLBACK_ERRORA, 0, 0);
    send(WM_CAP_SET_CALLBACK_FRAME, 0, 0);
    DestroyWindow(window_);
    window_ = nullptr;
}

LRESULT vs_grab_w32MCIimp::send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return window_ && IsWindow(window_) ? SendMessageA(window_, message, wParam, lParam) : 0;
}

const img_fmt& vs_grab_w32MCIimp::format() const
{
    if (driverFormat_.size() >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER driver;
        std::memcpy(&driver, driverFormat_.data(), sizeof driver);
        frameFormat_ = img_fmt(driver.biWidth, driver.biHeight, driver.biBitCount / 8, 0);
    } else {
        const BITMAPINFOHEADER& wanted = requested_.header;
        frameFormat_ = img_fmt(wanted.biWidth, wanted.biHeight, wanted.biBitCount / 8, 0);
    }
    return frameFormat_;
}

void vs_grab_w32MCIimp::getFrame(img_wrap& image)
{
    image.reformat(format());
    vs_grab_w32MCI_frame* record = captureWindows.find(window_);
    if (record)
        record->bytes = 0;
    send(WM_CAP_GRAB_FRAME_NOSTOP, 0, 0);
    if (!record || record->bytes == 0)
        layerFail("vs_grab_w32MCIimp::getFrame - error while grabbing image frame");
    copyFrame(record->data, record->bytes, image);
    if (image.fmt().szPixel() == 3)
        img_util::flipEndian3(image);
    else if (image.fmt().szPixel() == 4)
        img_util::flipEndian4(image);
}

void vs_grab_w32MCIimp::copyFrame(const unsigned char* data, DWORD bytes, img_wrap& image) const
{
    const img_fmt& f = image.fmt();
    const std::size_t line = static_cast<std::size_t>(f.szLine());
    const std::size_t rows = static_cast<std::size_t>(f.height());
    const std::size_t stored = static_cast<std::size_t>(paddedRowBytes(f.szLine()));
    if (bytes == line * rows) {
        std::memcpy(image.bitsToOverwrite(), data, line * rows);
    } else if (bytes == stored * rows) {
        unsigned char* out = image.bitsToOverwrite();
        for (std::size_t y = 0; y < rows; ++y)
            std::memcpy(out + y * line, data + y * stored, line);
    } else {
        throw std::runtime_error("vs_grab_w32MCIimp::getFrame - a frame of " + std::to_string(bytes) +
                                 " bytes does not fit the image of " + std::to_string(f.width()) + " x " +
                                 std::to_string(f.height()) + " pixels of " + std::to_string(f.szPixel()) +
                                 " bytes (" + std::to_string(line * rows) + " bytes)");
    }
}
