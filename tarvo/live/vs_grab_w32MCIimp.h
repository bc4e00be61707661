// The driver work of the capture-window source: a capture window connected
// to capture driver `driver`, its format settled, its callbacks installed.
#pragma once

#include "tarvo/image/img_fmt.h"
#include "tarvo/image/img_wrap.h"
#include "tarvo/live/bi_wrap.h"

#include <vfw.h>

#include <vector>

class vs_grab_w32MCIimp {
public:
    vs_grab_w32MCIimp(HWND parent, std::int32_t width, std::int32_t height, std::int32_t bitCount, int driver,
                      bool showSourceDialog);
    ~vs_grab_w32MCIimp();
    vs_grab_w32MCIimp(const vs_grab_w32MCIimp&) = delete;
    vs_grab_w32MCIimp& operator=(const vs_grab_w32MCIimp&) = delete;

    // The driver's own format when it refused the requested one, else the requested one.
    const img_fmt& format() const;
    // Grabs a new frame into `image`: rows as the driver gives them, pixels red first.
    void getFrame(img_wrap& image);

    HWND captureWindow() const { return window_; }

private:
    // SendMessageA while the window exists; 0 otherwise.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Destruction steps from the table entry on: entry, callbacks, window.
    void destroyWindow();
    void copyFrame(const unsigned char* data, DWORD bytes, img_wrap& image) const;

    HWND parent_;
    HWND window_ = nullptr;
    CAPDRIVERCAPS caps_{};
    CAPSTATUS status_{};
    mutable img_fmt frameFormat_;
    BiWrap requested_;
    std::vector<unsigned char> driverFormat_;  // empty: the driver took the requested format
};
