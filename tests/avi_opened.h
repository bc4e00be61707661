// An AVI file opened through the file interface: its first video stream and
// a decoder, released in the right order.
#pragma once

#include <vfw.h>

#include <cstring>
#include <string>

struct opened_avi {
    explicit opened_avi(const std::string& path)
    {
        result = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr);
        if (result == AVIERR_OK)
            result = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
        if (result == AVIERR_OK)
            frame = AVIStreamGetFrameOpen(stream, nullptr);
    }
    ~opened_avi()
    {
        if (frame)
            AVIStreamGetFrameClose(frame);
        if (stream)
            AVIStreamRelease(stream);
        if (file)
            AVIFileRelease(file);
    }
    opened_avi(const opened_avi&) = delete;
    opened_avi& operator=(const opened_avi&) = delete;

    bool decodes() const { return frame != nullptr; }
    BITMAPINFOHEADER format() const
    {
        BITMAPINFOHEADER h;
        std::memset(&h, 0, sizeof h);
        LONG size = sizeof h;
        AVIStreamReadFormat(stream, 0, &h, &size);
        return h;
    }
    // The pixel area of the bitmap of `sample` (it follows the stream's format
    // block), or "" when there is none.
    std::string pixels(LONG sample, std::size_t imageBytes = 48)
    {
        LONG formatBytes = 0;
        AVIStreamReadFormat(stream, 0, nullptr, &formatBytes);
        const auto* bitmap = static_cast<const char*>(AVIStreamGetFrame(frame, sample));
        return bitmap ? std::string(bitmap + formatBytes, imageBytes) : std::string();
    }

    HRESULT result;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PGETFRAME frame = nullptr;
};
