// A failure inside the layer: the result code its call answers, and why.
#pragma once

#include "objbase.h"

#include <new>
#include <stdexcept>
#include <string>

class wm_error : public std::runtime_error {
public:
    wm_error(HRESULT code, const std::string& what) : std::runtime_error(what), code(code) {}
    HRESULT code;
};

// Keeps the reason that WMGetLastErrorText gives the calling thread.
void wm_keep_last_error(const char* text);

// Runs `body` (which answers S_OK or another code); its failures become the
// code the call answers, as a COM method must not throw, and their reason the
// thread's last error text.
template <class Body>
HRESULT wm_answer(Body body)
{
    try {
        return body();
    } catch (const wm_error& e) {
        wm_keep_last_error(e.what());
        return e.code;
    } catch (const std::bad_alloc&) {
        wm_keep_last_error("out of memory");
        return E_OUTOFMEMORY;
    }
}
