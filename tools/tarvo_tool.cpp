// tarvo: opens picture sources through the library's exported interface.
//
//   tarvo info NAME...    type, descriptor, frame count, rate and format of each source
//   tarvo dump NAME DIR   every frame as PGM (grey) or PPM (colour), top row first,
//                         and DIR/timestamps.txt with each frame's time stamp
//   tarvo live test WxHxB DIR [N]            N frames (10) of the test pattern, as dump writes them
//   tarvo live capture INDEX WxHxB DIR [N]   N frames (10) of capture driver INDEX (/dev/videoINDEX)
//   tarvo                 info and dump of every bundled sample
#include "avi_layer_reason.h"
#include "live_command.h"
#include "pnm_frame.h"
#include "tarvo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Opens a handle and closes it on every way out.
class source {
public:
    explicit source(const std::string& name) : handle(ext_tarvo_createVSFile(name.c_str())) {}
    ~source()
    {
        if (ok())
            ext_tarvo_destroy(handle);
    }
    bool ok() const { return handle >= 0; }
    int32_t handle;
};

// After the library's own report of a failure on an AVI file, the reason
// its AVI layer gives (for `frame`, when a frame failed).
void explainAviFailure(const std::string& name, int32_t frame = -1)
{
    if (!isAviName(name))
        return;
    const std::string why = aviLayerReason(name, frame);
    if (!why.empty())
        std::cerr << "tarvo: " << name << ": the AVI layer says: " << why << "\n";
}

bool info(const std::string& name)
{
    source s(name);
    ext_tarvo_fmt f;
    if (!s.ok() || ext_tarvo_getFmt(s.handle, &f) != 0) {
        explainAviFailure(name, s.ok() ? 0 : -1);
        return false;
    }
    std::cout << name << "\n"
              << "  type        " << ext_tarvo_type(s.handle) << "\n"
              << "  descriptor  " << ext_tarvo_asciiDescriptor(s.handle) << "\n"
              << "  frames      " << ext_tarvo_size(s.handle) << "\n"
              << "  rate        " << ext_tarvo_fps(s.handle) << " frames/s\n"
              << "  format      " << f.width << " x " << f.height << ", " << f.szPixel << " bytes/pixel, "
              << f.szLine << " bytes/line\n";
    return true;
}

bool dump(const std::string& name, const std::string& dir)
{
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::cerr << "tarvo: can't make " << dir << ": " << std::strerror(errno) << "\n";
        return false;
    }
    source s(name);
    if (!s.ok()) {
        explainAviFailure(name);
        return false;
    }
    const int32_t frames = ext_tarvo_size(s.handle);
    std::ofstream stamps(dir + "/timestamps.txt");
    std::vector<unsigned char> buffer;
    // The format is asked before every frame: members of a text list differ in
    // size, and the query's fetch is the frame getFrame then hands out.
    for (int32_t i = 0; i < frames; ++i) {
        ext_tarvo_fmt f;
        bool fetched = ext_tarvo_seek(s.handle, i) == 0 && ext_tarvo_getFmt(s.handle, &f) == 0;
        ext_tarvo_frame frame = {nullptr, 0};
        if (fetched) {
            buffer.resize(static_cast<std::size_t>(f.szLine) * f.height);
            frame.bits = buffer.data();
            fetched = ext_tarvo_getFrame(s.handle, &frame) == 0;
        }
        if (!fetched) {
            explainAviFailure(name, i);
            return false;
        }
        char file[32];
        std::snprintf(file, sizeof file, "frame%06d.%s", i, f.szPixel >= 3 ? "ppm" : "pgm");
        if (!writePnm(dir + "/" + file, f.width, f.height, f.szPixel, f.szLine, buffer.data())) {
            std::cerr << "tarvo: can't write " << dir << "/" << file << "\n";
            return false;
        }
        stamps << file << " " << frame.msDayUtc << "\n";
        if (frames > 20 && (i + 1) % 10 == 0)
            std::cerr << "\rtarvo: " << name << ": frame " << i + 1 << " of " << frames << std::flush;
    }
    if (frames > 20)
        std::cerr << "\n";
    std::cout << name << ": " << frames << " frames written to " << dir << "\n";
    return true;
}

std::vector<std::string> bundledSamples()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(TARVO_SAMPLE_DIR)) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n[0] != '.' && n != "README.md" && n.find('.') != std::string::npos)
                names.push_back(std::string(TARVO_SAMPLE_DIR) + "/" + n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int usage()
{
    std::cerr << "usage: tarvo info NAME...\n"
                 "       tarvo dump NAME DIR\n"
                 "       tarvo live test WxHxB DIR [N]\n"
                 "       tarvo live capture INDEX WxHxB DIR [N]\n"
                 "       tarvo            (info and dump of the bundled samples)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        const std::vector<std::string> samples = bundledSamples();
        if (samples.empty()) {
            std::cerr << "tarvo: no samples in " << TARVO_SAMPLE_DIR << "\n";
            return 1;
        }
        bool ok = true;
        for (const std::string& name : samples) {
            const std::string base = name.substr(name.rfind('/') + 1);
            ok = info(name) && dump(name, "tarvo-samples-" + base.substr(0, base.rfind('.')) + "-" +
                                              base.substr(base.rfind('.') + 1)) && ok;
        }
        return ok ? 0 : 1;
    }
    if (args[0] == "info" && args.size() >= 2) {
        bool ok = true;
        for (std::size_t i = 1; i < args.size(); ++i)
            ok = info(args[i]) && ok;
        return ok ? 0 : 1;
    }
    if (args[0] == "dump" && args.size() == 3)
        return dump(args[1], args[2]) ? 0 : 1;
    if (args[0] == "live") {
        const int status = liveCommand(args);
        if (status >= 0)
            return status;
    }
    return usage();
}
