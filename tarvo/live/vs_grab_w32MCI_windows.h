// The window table of the capture sources: for each capture window, the
// last frame its driver reported. The driver's callbacks get only the
// window, and find the frame record through this table. One table for the
// library, built after the creators and destroyed before them
// (tarvo/load_order.cpp); it outlives every capture source.
#pragma once

#include <vfw.h>

#include <cstddef>
#include <map>

struct vs_grab_w32MCI_frame {
    const unsigned char* data = nullptr;
    DWORD bytes = 0;
};

class vs_grab_w32MCI_windows {
public:
    // An empty frame record for `window`.
    void enter(HWND window) { frames_[window] = vs_grab_w32MCI_frame(); }
    void remove(HWND window) { frames_.erase(window); }
    // Null for a window that is not in the table.
    vs_grab_w32MCI_frame* find(HWND window)
    {
        auto at = frames_.find(window);
        return at == frames_.end() ? nullptr : &at->second;
    }
    std::size_t size() const { return frames_.size(); }

private:
    std::map<HWND, vs_grab_w32MCI_frame> frames_;
};

extern vs_grab_w32MCI_windows captureWindows;
