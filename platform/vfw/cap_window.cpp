// The capture windows: a table of handles, each with its title, rectangle,
// callbacks and connected driver.
//
// The table is never destroyed, as the system's windows outlive a
// program's static objects: a source released at exit still finds its
// window. A window is held by shared ownership while it handles a message,
// so a callback that destroys it does not pull the driver away under the
// message. The table has a lock of its own: each thread creates and destroys
// its own windows, and a window is used by the thread that owns it, as the
// system's windows are.
#include "vfw.h"

#include "cap_driver.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

thread_local std::string lastErrorText;

struct cap_window {
    HWND handle;
    std::string title;
    RECT rect;
    int id;
    CAPSTATUSCALLBACKA status = nullptr;
    CAPERRORCALLBACKA error = nullptr;
    CAPVIDEOCALLBACK frame = nullptr;
    std::unique_ptr<cap_driver> driver;
    int busy = 0;         // messages being handled
    bool closing = false; // destroyed while busy: the driver goes when they end

    LRESULT handle_message(UINT message, WPARAM wParam, LPARAM lParam);
    bool connect(int index);
};

class cap_window_table {
public:
    std::shared_ptr<cap_window> find(HWND handle) const
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto at = windows_.find(handle);
        return at == windows_.end() ? nullptr : at->second;
    }
    HWND add(std::shared_ptr<cap_window> window)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (windows_.size() >= static_cast<std::size_t>(capWindowQuota))
            return nullptr;
        // Handles are never handed out twice.
        next_ += 4;
        window->handle = reinterpret_cast<HWND>(next_);
        windows_.emplace(window->handle, std::move(window));
        return reinterpret_cast<HWND>(next_);
    }
    std::shared_ptr<cap_window> remove(HWND handle)
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto at = windows_.find(handle);
        if (at == windows_.end())
            return nullptr;
        std::shared_ptr<cap_window> window = std::move(at->second);
        windows_.erase(at);
        return window;
    }

private:
    mutable std::mutex lock_;
    std::map<HWND, std::shared_ptr<cap_window>> windows_;
    std::uintptr_t next_ = 0x10000;
};

cap_window_table& windows()
{
    static cap_window_table* table = new cap_window_table;  // never destroyed, see above
    return *table;
}

bool cap_window::connect(int index)
{
    driver.reset();
    // The callbacks are looked up when they are called: they may change
    // while the driver lives.
    cap_driver::events sink;
    const HWND self = handle;
    sink.status = [self](int id, const std::string& text) {
        if (auto w = windows().find(self))
            if (w->status)
                w->status(self, id, text.c_str());
    };
    sink.error = [self](int id, const std::string& text) {
        lastErrorText = text;
        if (auto w = windows().find(self))
            if (w->error)
                w->error(self, id, text.c_str());
    };
    sink.frame = [self](VIDEOHDR& header) {
        if (auto w = windows().find(self))
            if (w->frame)
                w->frame(self, &header);
    };
    driver = cap_driver::connect(index, std::move(sink));
    return driver != nullptr;
}

template <class Record>
LRESULT copyRecord(const Record& record, WPARAM size, LPARAM destination)
{
    if (!destination)
        return FALSE;
    std::memcpy(reinterpret_cast<void*>(destination), &record, std::min<std::size_t>(size, sizeof record));
    return TRUE;
}

LRESULT cap_window::handle_message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CAP_SET_CALLBACK_ERRORA:
        error = reinterpret_cast<CAPERRORCALLBACKA>(lParam);
        return TRUE;
    case WM_CAP_SET_CALLBACK_STATUSA:
        status = reinterpret_cast<CAPSTATUSCALLBACKA>(lParam);
        return TRUE;
    case WM_CAP_SET_CALLBACK_FRAME:
        frame = reinterpret_cast<CAPVIDEOCALLBACK>(lParam);
        return TRUE;
    case WM_CAP_DRIVER_CONNECT:
        return connect(static_cast<int>(wParam)) ? TRUE : FALSE;
    case WM_CAP_DRIVER_DISCONNECT:
        if (!driver)
            return FALSE;
        driver.reset();
        return TRUE;
    }
    if (!driver)
        return FALSE;  // every other message needs a driver
    switch (message) {
    case WM_CAP_DRIVER_GET_CAPS:
        return copyRecord(driver->caps(), wParam, lParam);
    case WM_CAP_GET_STATUS:
        return copyRecord(driver->status(), wParam, lParam);
    case WM_CAP_DLG_VIDEOSOURCE:
        return FALSE;
    case WM_CAP_GET_VIDEOFORMAT: {
        const std::vector<unsigned char>& block = driver->formatBlock();
        if (lParam)
            std::memcpy(reinterpret_cast<void*>(lParam), block.data(), std::min<std::size_t>(wParam, block.size()));
        return static_cast<LRESULT>(block.size());
    }
    case WM_CAP_SET_VIDEOFORMAT:
        return driver->setFormat(reinterpret_cast<const unsigned char*>(lParam), wParam) ? TRUE : FALSE;
    case WM_CAP_GRAB_FRAME:
    case WM_CAP_GRAB_FRAME_NOSTOP:
        return driver->grab() ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

extern "C" {

HWND capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                             HWND hwndParent, int nID)
{
    (void)dwStyle;
    if (hwndParent && !windows().find(hwndParent))
        return nullptr;
    auto window = std::make_shared<cap_window>();
    window->title = lpszWindowName ? lpszWindowName : "";
    window->rect = RECT{x, y, x + nWidth, y + nHeight};
    window->id = nID;
    return windows().add(std::move(window));
}

BOOL IsWindow(HWND hWnd) { return windows().find(hWnd) ? TRUE : FALSE; }

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    lastErrorText.clear();
    const std::shared_ptr<cap_window> window = windows().find(hWnd);
    if (!window || window->closing)
        return 0;
    ++window->busy;
    const LRESULT result = window->handle_message(Msg, wParam, lParam);
    if (--window->busy == 0 && window->closing)
        window->driver.reset();
    return result;
}

BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags)
{
    const std::shared_ptr<cap_window> w = windows().find(hWnd);
    if (!w)
        return FALSE;
    RECT& r = w->rect;
    if (!(uFlags & SWP_NOMOVE)) {
        r.right += X - r.left, r.bottom += Y - r.top;
        r.left = X, r.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE))
        r.right = r.left + cx, r.bottom = r.top + cy;
    return TRUE;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    const std::shared_ptr<cap_window> w = windows().find(hWnd);
    if (!w)
        return FALSE;
    w->title = lpString ? lpString : "";
    return TRUE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    const std::shared_ptr<cap_window> w = windows().find(hWnd);
    if (!w || !lpString || nMaxCount <= 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(nMaxCount - 1));
    std::memcpy(lpString, w->title.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect)
{
    const std::shared_ptr<cap_window> w = windows().find(hWnd);
    if (!w || !lpRect)
        return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

BOOL DestroyWindow(HWND hWnd)
{
    const std::shared_ptr<cap_window> w = windows().remove(hWnd);
    if (!w)
        return FALSE;
    if (w->busy > 0)
        w->closing = true;
    else
        w->driver.reset();
    return TRUE;
}

LPCSTR capGetLastErrorText(void) { return lastErrorText.c_str(); }

} // extern "C"
