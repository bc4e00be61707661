// tarvo: opens picture sources through the library and shows or dumps them.
// The usage text below is the reference; `tarvo --help` prints it.
#include "failure_reason.h"
#include "frame_dump.h"
#include "live_command.h"
#include "opened_source.h"
#include "source_info.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Printed on stdout for help, and on stderr with status 2 for arguments that don't fit.
const char usageText[] =
    "usage: tarvo info [--json] NAME...\n"
    "       tarvo dump NAME DIR [--from FIRST] [--to LAST] [--step STEP]\n"
    "       tarvo live test WxHxB DIR [N]\n"
    "       tarvo live capture INDEX WxHxB DIR [N]\n"
    "       tarvo samples [DIR]\n"
    "       tarvo --help | --version\n"
    "\n"
    "NAME is an AVI or Windows Media file, a text list (.txt), a raster sequence\n"
    "(.srs), a PNM, BMP or Sun raster image, or a directory (ending in /).\n"
    "\n"
    "info     type, descriptor, frame count, rate and frame format of each source\n"
    "         (of every frame of a list); --json prints one JSON array for scripts\n"
    "dump     frames FIRST to LAST (default: all) every STEP-th, into DIR (made\n"
    "         with its parents; an earlier dump there is removed first) as\n"
    "         frameNNNNNN.pgm (grey) or .ppm (colour), top row first, and\n"
    "         DIR/timestamps.txt with each frame's time stamp in milliseconds\n"
    "live     N frames (10) of the test pattern or of capture driver INDEX\n"
    "         (/dev/videoINDEX), W x H pixels of B bytes, written as dump writes\n"
    "samples  info and dump of every bundled sample into DIR (tarvo-samples)\n";

int usageError()
{
    std::cerr << usageText;
    return 2;
}

// A help word anywhere wins over every command: "tarvo dump x.avi out --help" only prints the
// usage.
bool isHelp(const std::string& a) { return a == "--help" || a == "-h" || a == "help"; }

bool parseFrame(const std::string& text, std::int32_t& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text, trailing characters as in "12x", negatives and values above INT32_MAX;
    // strtol skips leading white space, so " 7" passes.
    if (text.empty() || *end != '\0' || v < 0 || v > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// A failed name gets its reason on stderr and sets status 1, but the other names are still
// described. JSON objects are gathered and printed as one array at the end, so the array holds
// only the sources that worked.
int info(const std::vector<std::string>& names, bool json)
{
    bool ok = true;
    std::vector<std::string> described;
    for (const std::string& name : names) {
        source_info i;
        if (!describe(name, i)) {
            ok = false;
            continue;
        }
        if (json)
            described.push_back(asJson(i));
        else
            std::cout << asText(i);
    }
    if (json) {
        std::cout << "[";
        for (std::size_t k = 0; k < described.size(); ++k)
            std::cout << (k ? ",\n " : "") << described[k];
        std::cout << "]\n";
    }
    return ok ? 0 : 1;
}

struct frame_range {
    std::int32_t first = 0, last = -1, step = 1;  // last -1: the last frame
};

bool dump(const std::string& name, const std::string& dir, frame_range range)
{
    opened_source s(name);
    if (!s.ok()) {
        explainFailure(name);
        return false;
    }
    const std::int32_t frames = ext_tarvo_size(s.handle);
    if (range.last < 0)
        range.last = frames - 1;
    // The range is checked before frame_dump exists, so a bad range leaves an earlier dump in DIR
    // untouched; for example, --to 100 on a 50-frame source fails here.
    if (range.first > range.last || range.last >= frames) {
        std::cerr << "tarvo: " << name << ": frames " << range.first << " to " << range.last
                  << " asked of a source of " << frames << " frames\n";
        return false;
    }
    // 2-byte frames of video files are 5-5-5 colour; of image files, grey.
    const std::string type = ext_tarvo_type(s.handle);
    const bool rgb555 = type == "avi" || type == "wmv";
    // The number of frames to write: first 0, last 9 and step 4 give 9/4+1 = 3 frames (0, 4, 8).
    frame_dump out(dir, name, (range.last - range.first) / range.step + 1);
    if (!out.ok())
        return false;
    std::vector<unsigned char> buffer;
    for (std::int32_t p = range.first; p <= range.last; p += range.step) {
        ext_tarvo_fmt f;
        std::int32_t stamp = 0;
        if (ext_tarvo_seek(s.handle, p) != 0 || !s.fetch(f, buffer, stamp)) {
            explainFailure(name);
            return false;
        }
        if (!out.write(p, stamp, f.width, f.height, f.szPixel, f.szLine, buffer.data(), rgb555))
            return false;
        // With last 9 and step 4, after p=8 the test 8 > 5 ends the loop, so p only advances when
        // p+step stays within last.
        if (p > range.last - range.step)
            break;  // the next step would pass INT32_MAX
    }
    out.finish();
    return true;
}

int dumpCommand(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return usageError();
    frame_range range;
    // Options come in pairs after NAME and DIR, and a repeated option keeps its last value. An
    // unknown option, a missing value or a bad number is a usage error.
    for (std::size_t k = 3; k < args.size(); k += 2) {
        std::int32_t* target = args[k] == "--from" ? &range.first
                               : args[k] == "--to" ? &range.last
                               : args[k] == "--step" ? &range.step
                                                     : nullptr;
        if (!target || k + 1 >= args.size() || !parseFrame(args[k + 1], *target))
            return usageError();
    }
    // A step of 0 would never advance p.
    if (range.step < 1)
        return usageError();
    return dump(args[1], args[2], range) ? 0 : 1;
}

// The bundled samples: installed beside the program, or in the source tree it was built from.
std::string sampleDir()
{
    char self[4096];
    // readlink adds no terminating NUL, so n gives the length. /usr/bin/tarvo leads to
    // /usr/bin/../share/tarvo/samples; if that is missing, the built-in TARVO_SAMPLE_DIR is used.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir = dir.substr(0, dir.rfind('/')) + "/../share/tarvo/samples";
        struct stat status;
        if (stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return dir;
    }
    return TARVO_SAMPLE_DIR;
}

int samples(const std::string& into)
{
    const std::string dir = sampleDir();
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // Skips hidden entries (including . and ..), README.md and names without an extension.
            if (n[0] != '.' && n != "README.md" && n.find('.') != std::string::npos)
                names.push_back(n);
        }
        closedir(d);
    }
    if (names.empty()) {
        std::cerr << "tarvo: no samples in " << dir << "\n";
        return 1;
    }
    // readdir returns entries in no set order, so sorting makes runs repeatable.
    std::sort(names.begin(), names.end());
    bool ok = true;
    for (const std::string& n : names) {
        // info is called first and ok is tested last, so both calls always run and a failed sample
        // never stops the rest.
        ok = info({dir + "/" + n}, false) == 0 && ok;
        std::string folder = n;
        // clip.avi goes to INTO/clip-avi, which gives each sample its own folder.
        std::replace(folder.begin(), folder.end(), '.', '-');
        ok = dump(dir + "/" + n, into + "/" + folder, frame_range()) && ok;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError();
    if (std::any_of(args.begin(), args.end(), isHelp)) {
        std::cout << usageText;
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "tarvo " << TARVO_VERSION << "\n";
        return 0;
    }
    if (args[0] == "info") {
        // --json counts only right after info; anywhere else it is taken as a name.
        const bool json = args.size() > 1 && args[1] == "--json";
        const std::vector<std::string> names(args.begin() + (json ? 2 : 1), args.end());
        return names.empty() ? usageError() : info(names, json);
    }
    if (args[0] == "dump")
        return dumpCommand(args);
    // More than one argument after samples falls through to the usage error.
    if (args[0] == "samples" && args.size() <= 2)
        return samples(args.size() == 2 ? args[1] : "tarvo-samples");
    if (args[0] == "live") {
        const int status = liveCommand(args);
        // -1 means the arguments didn't fit, and it falls through to the usage.
        if (status >= 0)
            return status;
    }
    return usageError();
}
