/*
 * Writes frames into one directory as numbered PNM files, plus a timestamps.txt index. The
 * constructor makes the directory, clears the frames and index of an earlier dump and opens the
 * new index; callers check ok() before writing. On a terminal, and for more than 20 frames, writes
 * redraw a progress line every 10 frames, and finish() ends that line before its summary on
 * stdout.
 */
#include "frame_dump.h"

#include "pnm_frame.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "a/b/c" is made as "a", then "a/b", then "a/b/c", with EEXIST ignored; searching from index 1
// avoids an empty prefix for a leading '/'. The final stat rejects a dir that exists as a file.
bool makeDirectories(const std::string& dir)
{
    for (std::string::size_type at = 1; at != std::string::npos; ++at) {
        at = dir.find('/', at);
        const std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat status;
    return stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "frame" + digits + ".pgm"/".ppm": a frame this tool wrote.
bool isFrameFile(const std::string& name)
{
    // A name needs "frame", at least one digit and the extension, so more than 9 characters. The
    // digits must run exactly up to the extension: "frame000012.ppm" matches, "frame12a.pgm" does
    // not.
    if (name.size() <= 9 || name.compare(0, 5, "frame") != 0)
        return false;
    const std::string::size_type extension = name.size() - 4;
    return (name.compare(extension, 4, ".pgm") == 0 || name.compare(extension, 4, ".ppm") == 0) &&
           name.find_first_not_of("0123456789", 5) == extension;
}

// Names are collected before any removal, so the directory does not change while readdir walks it;
// files with other names stay.
bool removeEarlierDump(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    std::vector<std::string> old;
    while (dirent* e = readdir(d))
        if (isFrameFile(e->d_name) || std::strcmp(e->d_name, "timestamps.txt") == 0)
            old.push_back(dir + "/" + e->d_name);
    closedir(d);
    for (const std::string& path : old)
        if (std::remove(path.c_str()) != 0)
            return false;
    return true;
}

} // namespace

frame_dump::frame_dump(const std::string& dir, const std::string& label, std::int32_t frames)
    : dir_(dir), label_(label), frames_(frames), terminal_(isatty(2) != 0)
{
    if (!makeDirectories(dir) || !removeEarlierDump(dir)) {
        std::cerr << "tarvo: can't make " << dir << " or clear it: " << std::strerror(errno) << "\n";
        return;
    }
    stamps_.open(dir + "/timestamps.txt");
    ok_ = static_cast<bool>(stamps_);
    if (!ok_)
        std::cerr << "tarvo: can't write " << dir << "/timestamps.txt\n";
}

frame_dump::~frame_dump()
{
    // finish() clears terminal_, so this only ends a progress line left by a run that stopped
    // early.
    if (terminal_ && written_ > 0 && frames_ > 20)
        std::cerr << "\n";
}

bool frame_dump::write(std::int32_t position, std::int32_t stamp, std::int32_t width, std::int32_t height,
                       std::int32_t szPixel, std::int32_t szLine, const unsigned char* bits, bool rgb555)
{
    char file[32];
    // The position is zero-padded, so 42 gives frame000042.pgm; the extension is ppm for pixels of
    // 3 or more bytes, or whenever rgb555 is set.
    std::snprintf(file, sizeof file, "frame%06d.%s", position, szPixel >= 3 || rgb555 ? "ppm" : "pgm");
    if (!writePnm(dir_ + "/" + file, width, height, szPixel, szLine, bits, rgb555)) {
        std::cerr << "tarvo: can't write " << dir_ << "/" << file << "\n";
        return false;
    }
    stamps_ << file << " " << stamp << "\n";
    ++written_;
    // Progress only where somebody watches it: a log gets the closing line alone.
    if (terminal_ && frames_ > 20 && written_ % 10 == 0)
        std::cerr << "\rtarvo: " << label_ << ": frame " << written_ << " of " << frames_ << std::flush;
    return true;
}

void frame_dump::finish()
{
    if (terminal_ && frames_ > 20) {
        std::cerr << "\n";
        terminal_ = false;
    }
    std::cout << label_ << ": " << written_ << " frames written to " << dir_ << "\n";
}
