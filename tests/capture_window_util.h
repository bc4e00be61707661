// Capture windows in tests: a window that is destroyed at the end, the texts
// its callbacks heard, and its format block.
#pragma once

#include <vfw.h>

#include <cstring>
#include <string>
#include <vector>

// What the callbacks of every window heard, newest last.
struct capture_log {
    std::vector<std::string> errors, statuses;
    std::vector<std::string> frames;  // the bytes of each VIDEOHDR
    std::vector<VIDEOHDR> headers;
    // One static log serves every window. Each capture_window constructor empties it, so it holds
    // what was heard since the newest window was made.
    static capture_log& current()
    {
        static capture_log log;
        return log;
    }
};

inline LRESULT logError(HWND, int, LPCSTR text)
{
    capture_log::current().errors.push_back(text);
    return TRUE;
}
inline LRESULT logStatus(HWND, int, LPCSTR text)
{
    capture_log::current().statuses.push_back(text);
    return TRUE;
}
// The header and the dwBytesUsed bytes at lpData are copied as they are when the callback runs.
inline LRESULT logFrame(HWND, LPVIDEOHDR header)
{
    capture_log::current().headers.push_back(*header);
    capture_log::current().frames.emplace_back(reinterpret_cast<const char*>(header->lpData), header->dwBytesUsed);
    return TRUE;
}

class capture_window {
public:
    // With the three logging callbacks installed, not connected.
    capture_window() : handle(capCreateCaptureWindowA("test", 0, 0, 0, 160, 120, nullptr, 0))
    {
        // The log is emptied before the callbacks are set, so nothing from an earlier window
        // remains.
        capture_log::current() = capture_log();
        send(WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(&logError));
        send(WM_CAP_SET_CALLBACK_STATUSA, 0, reinterpret_cast<LPARAM>(&logStatus));
        send(WM_CAP_SET_CALLBACK_FRAME, 0, reinterpret_cast<LPARAM>(&logFrame));
    }
    ~capture_window() { DestroyWindow(handle); }
    capture_window(const capture_window&) = delete;
    capture_window& operator=(const capture_window&) = delete;

    LRESULT send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(handle, message, w, l); }
    LRESULT connect(int index) { return send(WM_CAP_DRIVER_CONNECT, static_cast<WPARAM>(index)); }
    LRESULT setFormat(const std::vector<unsigned char>& block)
    {
        return send(WM_CAP_SET_VIDEOFORMAT, block.size(), reinterpret_cast<LPARAM>(block.data()));
    }
    // The first send, with no buffer, asks for the block's size. The second fills the block. A
    // size of 0 gives an empty vector.
    std::vector<unsigned char> format()
    {
        std::vector<unsigned char> block(static_cast<std::size_t>(send(WM_CAP_GET_VIDEOFORMAT)));
        if (!block.empty())
            send(WM_CAP_GET_VIDEOFORMAT, block.size(), reinterpret_cast<LPARAM>(block.data()));
        return block;
    }
    // Returns "" when no error was heard.
    std::string lastError() const
    {
        const auto& e = capture_log::current().errors;
        return e.empty() ? "" : e.back();
    }

    HWND handle;
};

// A format block: the header, then `colours` (palette entries or masks).
inline std::vector<unsigned char> formatBlock(std::int32_t width, std::int32_t height, int bitCount,
                                              std::uint32_t compression, const std::vector<std::uint32_t>& colours = {})
{
    // biClrUsed is set to the number of colours. Each colour follows the 40 header bytes as four
    // little-endian bytes, so greyPalette gives a block of 40 + 1024 = 1064 bytes.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = compression;
    h.biClrUsed = static_cast<DWORD>(colours.size());
    std::vector<unsigned char> block(reinterpret_cast<unsigned char*>(&h), reinterpret_cast<unsigned char*>(&h) + 40);
    for (std::uint32_t c : colours)
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<unsigned char>(c >> (8 * i)));
    return block;
}

inline std::vector<std::uint32_t> greyPalette()
{
    // Entry i has i in each of its three low bytes, so entry 128 is 0x808080 and the top byte
    // stays 0.
    std::vector<std::uint32_t> p;
    for (std::uint32_t i = 0; i < 256; ++i)
        p.push_back(i | i << 8 | i << 16);
    return p;
}

inline BITMAPINFOHEADER headerOf(const std::vector<unsigned char>& block)
{
    BITMAPINFOHEADER h{};
    // A block shorter than 40 bytes gives an all-zero header.
    if (block.size() >= 40)
        std::memcpy(&h, block.data(), 40);
    return h;
}
