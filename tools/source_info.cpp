/*
 * Fills a source_info from an opened source and renders it as text or JSON. describe reads the
 * type, descriptor, frame count and rate once. It then groups formats into runs of consecutive
 * frames with the same width, height and pixel size. For these types it seeks to every frame; for
 * others, frame 0's format stands for all frames. The renderers only read the filled struct.
 */
#include "source_info.h"

#include "failure_reason.h"
#include "opened_source.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

// These are the types whose members may differ in size, so the format of each frame is read.
bool sizesMayChange(const std::string& type) { return type == "txt" || type == "/"; }

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

bool describe(const std::string& name, source_info& info)
{
    opened_source s(name);
    ext_tarvo_fmt f;
    // This first format is frame 0's, and it is used without a seek when p is 0.
    if (!s.ok() || ext_tarvo_getFmt(s.handle, &f) != 0) {
        explainFailure(name);
        return false;
    }
    info.name = name;
    info.type = ext_tarvo_type(s.handle);
    info.descriptor = ext_tarvo_asciiDescriptor(s.handle);
    info.frames = ext_tarvo_size(s.handle);
    info.fps = ext_tarvo_fps(s.handle);
    const std::int32_t asked = sizesMayChange(info.type) ? info.frames : 1;
    for (std::int32_t p = 0; p < asked; ++p) {
        if (p > 0 && (ext_tarvo_seek(s.handle, p) != 0 || ext_tarvo_getFmt(s.handle, &f) != 0)) {
            explainFailure(name);
            return false;
        }
        if (!info.formats.empty()) {
            source_info::format_run& last = info.formats.back();
            // szLine is not compared, so a run shows the line length of its first frame.
            if (last.width == f.width && last.height == f.height && last.szPixel == f.szPixel) {
                last.last = p;
                continue;
            }
        }
        info.formats.push_back({p, p, f.width, f.height, f.szPixel, f.szLine});
    }
    // A 250-frame AVI is asked only at frame 0, and this stretches its single run to 0-249.
    info.formats.back().last = info.frames - 1;
    return true;
}

std::string asText(const source_info& info)
{
    std::ostringstream out;
    out << info.name << "\n"
        << "  type        " << info.type << "\n"
        << "  descriptor  " << info.descriptor << "\n"
        << "  frames      " << info.frames << "\n"
        << "  rate        " << info.fps << " frames/s\n";
    for (const source_info::format_run& r : info.formats) {
        out << "  format      " << r.width << " x " << r.height << ", " << r.szPixel << " bytes/pixel, " << r.szLine
            << " bytes/line";
        if (info.formats.size() > 1)
            out << " (frames " << r.first << "-" << r.last << ")";
        out << "\n";
    }
    return out.str();
}

std::string asJson(const source_info& info)
{
    std::ostringstream out;
    out << "{\"name\": " << jsonText(info.name) << ", \"type\": " << jsonText(info.type)
        << ", \"descriptor\": " << jsonText(info.descriptor) << ", \"frames\": " << info.frames << ", \"fps\": ";
    // JSON has no infinity or NaN, so such a rate is written as null; 15 digits print a rate like
    // 29.97 as 29.97.
    if (std::isfinite(info.fps))
        out << std::setprecision(15) << info.fps;
    else
        out << "null";
    out << ", \"formats\": [";
    for (std::size_t k = 0; k < info.formats.size(); ++k) {
        const source_info::format_run& r = info.formats[k];
        out << (k ? ", " : "") << "{\"first\": " << r.first << ", \"last\": " << r.last << ", \"width\": " << r.width
            << ", \"height\": " << r.height << ", \"szPixel\": " << r.szPixel << ", \"szLine\": " << r.szLine << "}";
    }
    out << "]}";
    return out.str();
}
