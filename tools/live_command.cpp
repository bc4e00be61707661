#include "live_command.h"

#include "frame_dump.h"

#include "tarvo/image/img_wrap.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_grab.h"

#include <vfw.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

// "640x480x3": width, height, bytes per pixel.
bool parseFormat(const std::string& text, int& width, int& height, int& szPixel)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%dx%dx%d%c", &width, &height, &szPixel, &tail) == 3 && width > 0 &&
           height > 0 && szPixel > 0;
}

bool parseCount(const std::string& text, int& value)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%d%c", &value, &tail) == 1 && value >= 0;
}

// The failure a library object raised, as the exports would report it.
template <class Call>
bool reported(const std::string& what, Call call)
{
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        std::cerr << "tarvo: " << what << ": " << e.what() << "\n";
    } catch (const char* text) {
        std::cerr << "tarvo: " << what << ": " << text << "\n";
    }
    return false;
}

// Why capture driver `driver` does not connect, as the capture layer tells
// its error callback ("" when it connects after all). The source installs
// its callbacks only once connected, so the tool asks on a window of its own.
std::string captureLayerReason(int driver)
{
    static std::string reason;
    reason.clear();
    HWND window = capCreateCaptureWindowA("tarvo", 0, 0, 0, 1, 1, nullptr, driver);
    if (!window)
        return "";
    SendMessageA(window, WM_CAP_SET_CALLBACK_ERRORA, 0, reinterpret_cast<LPARAM>(+[](HWND, int, LPCSTR text) -> LRESULT {
                     reason = text;
                     return TRUE;
                 }));
    if (SendMessageA(window, WM_CAP_DRIVER_CONNECT, static_cast<WPARAM>(driver), 0))
        reason.clear();
    DestroyWindow(window);
    return reason;
}

} // namespace

int liveCommand(const std::vector<std::string>& args)
{
    const bool capture = args.size() >= 2 && args[1] == "capture";
    const std::size_t first = capture ? 3 : 2;  // the format's place
    if (args.size() < 2 || (args[1] != "test" && !capture) || args.size() < first + 2 || args.size() > first + 3)
        return -1;
    int driver = 0, width = 0, height = 0, szPixel = 0, frames = 10;
    if ((capture && !parseCount(args[2], driver)) || !parseFormat(args[first], width, height, szPixel) ||
        (args.size() == first + 3 && !parseCount(args[first + 2], frames)))
        return -1;
    const std::string dir = args[first + 1];
    const std::string key = capture ? "w32MCI" : "test";

    std::unique_ptr<vs_grab> source;
    std::unique_ptr<img_fmt> format;
    if (!reported("live " + args[1], [&] {
            format.reset(new img_fmt(width, height, szPixel, 0));
            const vs_grab_args grabArgs{format.get(), driver, 0};
            source.reset(util::registry::create<vs_grab>(key, grabArgs));
        })) {
        const std::string why = capture ? captureLayerReason(driver) : "";
        if (!why.empty())
            std::cerr << "tarvo: driver " << driver << ": the capture layer says: " << why << "\n";
        return 1;
    }
    frame_dump out(dir, "live " + args[1], frames);
    if (!out.ok())
        return 1;
    img_wrap image;
    for (int i = 0; i < frames; ++i) {
        std::int32_t stamp = 0;
        if (!reported("live " + args[1] + ": frame " + std::to_string(i), [&] {
                source->getFrame(image);
                stamp = source->timestamp();
            }))
            return 1;
        const img_fmt& f = image.fmt();
        if (f.szPixel() == 4 && (f.pixelType() & 4)) {
            std::cerr << "tarvo: no picture file for 4-byte real pixels\n";
            return 1;
        }
        if (!out.write(i, stamp, f.width(), f.height(), f.szPixel(), f.szLine(), image.rawBits()))
            return 1;
    }
    out.finish();
    return 0;
}
