// The window table of the capture sources: for each capture window, the
// last frame its driver reported. The driver's callbacks get only the
// window, and find the frame record through this table. One table for the
// library, built after the creators and destroyed before them
// (tarvo/load_order.cpp); it outlives every capture source. Sources of
// several threads enter and remove their windows at once: the table has a
// lock. A window's record is touched only by the thread that grabs on it.
#pragma once

#include <vfw.h>

#include <cstddef>
#include <map>
#include <mutex>

struct vs_grab_w32MCI_frame {
    const unsigned char* data = nullptr;
    DWORD bytes = 0;
};

class vs_grab_w32MCI_windows {
public:
    // An empty frame record for `window`.
    void enter(HWND window)
    {
        std::lock_guard<std::mutex> hold(lock_);
        frames_[window] = vs_grab_w32MCI_frame();
    }
    void remove(HWND window)
    {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.erase(window);
    }
    // Null for a window that is not in the table; the record stays where it
    // is until its window is removed.
    vs_grab_w32MCI_frame* find(HWND window)
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto at = frames_.find(window);
        return at == frames_.end() ? nullptr : &at->second;
    }
    std::size_t size() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return frames_.size();
    }

private:
    mutable std::mutex lock_;
    std::map<HWND, vs_grab_w32MCI_frame> frames_;
};

extern vs_grab_w32MCI_windows captureWindows;
