// A failure inside the layer: the result code its call answers, and why.
#pragma once

#include "objbase.h"

#include <stdexcept>
#include <string>

class wm_error : public std::runtime_error {
public:
    wm_error(HRESULT code, const std::string& what) : std::runtime_error(what), code(code) {}
    HRESULT code;
};
