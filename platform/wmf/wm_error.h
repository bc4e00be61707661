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

// Runs `body` (which answers S_OK or another code); its failures become the
// code the call answers, as a COM method must not throw.
template <class Body>
HRESULT wm_answer(Body body)
{
    try {
        return body();
    } catch (const wm_error& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
