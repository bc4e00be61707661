// `tarvo info`: what a source is, as text for people or JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct source_info {
    struct format_run {  // frames first..last share one format
        std::int32_t first, last, width, height, szPixel, szLine;
    };
    std::string name, type, descriptor;
    std::int32_t frames = 0;
    double fps = 0.0;
    std::vector<format_run> formats;
};

// Opens `name` and reads its description; lists and directories, whose
// members may differ in size, are asked for every frame's format. False
// (with the library's report and the tool's reason on stderr) on failure.
bool describe(const std::string& name, source_info& info);

std::string asText(const source_info& info);
// A JSON object: name, type, descriptor, frames, fps, formats [{first, last, width, height, szPixel, szLine}].
std::string asJson(const source_info& info);
