/*
 * Runs `tarvo live`: parses the arguments, creates a live source through the library and copies
 * its frames into a frame_dump, numbered from 0. Arguments that don't parse return -1 before
 * anything is opened, so main can print the usage. A failing source or write returns 1 after its
 * message, and only a full run reaches finish().
 */
#include "live_command.h"

#include "failure_reason.h"
#include "frame_dump.h"
#include "opened_source.h"

#include <cstdio>

namespace {

// "640x480x3": width, height, bytes per pixel.
bool parseFormat(const std::string& text, int& width, int& height, int& szPixel)
{
    // The %c catches trailing text: "640x480x3" converts 3 items, while "640x480x3p" converts 4
    // and is rejected.
    char tail = 0;
    return std::sscanf(text.c_str(), "%dx%dx%d%c", &width, &height, &szPixel, &tail) == 3 && width > 0 &&
           height > 0 && szPixel > 0;
}

bool parseCount(const std::string& text, int& value)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%d%c", &value, &tail) == 1 && value >= 0;
}

} // namespace

int liveCommand(const std::vector<std::string>& args)
{
    const bool capture = args.size() >= 2 && args[1] == "capture";
    const std::size_t first = capture ? 3 : 2;  // the format's place
    // In capture mode the driver index sits at 2, so test takes 4 or 5 arguments and capture takes
    // 5 or 6.
    if (args.size() < 2 || (args[1] != "test" && !capture) || args.size() < first + 2 || args.size() > first + 3)
        return -1;
    int driver = 0, width = 0, height = 0, szPixel = 0, frames = 10;
    if ((capture && !parseCount(args[2], driver)) || !parseFormat(args[first], width, height, szPixel) ||
        (args.size() == first + 3 && !parseCount(args[first + 2], frames)))
        return -1;
    const std::string dir = args[first + 1];
    const std::string label = "live " + args[1];
    // The capture layer's reason names the device; the tool's line names the driver it was given.
    const std::string subject = capture ? "driver " + std::to_string(driver) : label;

    const opened_source source(ext_tarvo_createVSLive(capture ? "w32MCI" : "test", driver, width, height, szPixel));
    if (!source.ok()) {
        explainLayerFailure(subject);
        return 1;
    }
    frame_dump out(dir, label, frames);
    if (!out.ok())
        return 1;
    std::vector<unsigned char> buffer;
    for (int i = 0; i < frames; ++i) {
        ext_tarvo_fmt f;
        std::int32_t stamp = 0;
        if (!source.fetch(f, buffer, stamp)) {
            explainLayerFailure(subject);
            return 1;
        }
        // No rgb555 is passed, so 2-byte live frames are written as 16-bit grey.
        if (!out.write(i, stamp, f.width, f.height, f.szPixel, f.szLine, buffer.data()))
            return 1;
    }
    out.finish();
    return 0;
}
