// A handle of the library, destroyed on every way out, and the one way the
// tool reads a frame through it.
#pragma once

#include "tarvo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class opened_source {
public:
    explicit opened_source(const std::string& name) : handle(ext_tarvo_createVSFile(name.c_str())) {}
    // A handle created otherwise (ext_tarvo_createVSLive); -1 when that failed.
    explicit opened_source(std::int32_t created) : handle(created) {}
    ~opened_source()
    {
        if (ok())
            ext_tarvo_destroy(handle);
    }
    opened_source(const opened_source&) = delete;
    opened_source& operator=(const opened_source&) = delete;
    bool ok() const { return handle >= 0; }

    // The frame at the position, into `buffer` (resized to it), with its
    // format and time stamp. The format is asked first for every frame:
    // members of a text list differ in size, and the query's fetch is the
    // frame that getFrame then hands out. False when the library refused.
    bool fetch(ext_tarvo_fmt& format, std::vector<unsigned char>& buffer, std::int32_t& stamp) const
    {
        if (ext_tarvo_getFmt(handle, &format) != 0)
            return false;
        buffer.resize(static_cast<std::size_t>(format.szLine) * format.height);
        ext_tarvo_frame frame = {buffer.data(), 0};
        if (ext_tarvo_getFrame(handle, &frame) != 0)
            return false;
        stamp = frame.msDayUtc;
        return true;
    }

    const std::int32_t handle;
};
