// A handle of the library, destroyed on every way out.
#pragma once

#include "tarvo.h"

#include <string>

class opened_source {
public:
    explicit opened_source(const std::string& name) : handle(ext_tarvo_createVSFile(name.c_str())) {}
    ~opened_source()
    {
        if (ok())
            ext_tarvo_destroy(handle);
    }
    opened_source(const opened_source&) = delete;
    opened_source& operator=(const opened_source&) = delete;
    bool ok() const { return handle >= 0; }
    const int32_t handle;
};
