/*
 * Opens the file once and measures its size by seeking to the end. The read position it keeps is
 * separate from where the C stream stands, so seekTo and skip only record a number and the stream
 * is moved only when a read needs it. readAt holds a mutex across its seek and read; read and
 * readLine take no lock.
 */
#include "checked_file.h"

#include <share.h>

#ifdef _WIN32
// On Windows the 64-bit seek and tell functions go by these other names.
#define fseeko _fseeki64
#define ftello _ftelli64
#endif

checked_file::checked_file(const std::string& path) : file_(_fsopen(path.c_str(), "rb", _SH_DENYNO))
{
    if (!file_)
        return;
    // Seeking to the end and telling gives the size. The stream then goes back to the start, which
    // matches the initial streamPosition_ of 0.
    if (fseeko(file_, 0, SEEK_END) != 0 || (size_ = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
        // A stream without a measurable length (a directory, a pipe) is no file to read.
        std::fclose(file_);
        file_ = nullptr;
        size_ = 0;
    }
}

checked_file::~checked_file()
{
    if (file_)
        std::fclose(file_);
}

bool checked_file::seekTo(std::int64_t offset)
{
    // An offset equal to the size is accepted: the position may stand at the end, where
    // remaining() is 0.
    if (!file_ || offset < 0 || offset > size_)
        return false;
    position_ = offset;
    return true;
}

// Brings the stream to the read position; sequential reads need no seek.
bool checked_file::moveStream()
{
    if (streamPosition_ == position_)
        return true;
    if (fseeko(file_, position_, SEEK_SET) != 0) {
        // Unknown, so the next read seeks again instead of trusting a failed move.
        streamPosition_ = -1;
        return false;
    }
    streamPosition_ = position_;
    return true;
}

bool checked_file::read(void* buffer, std::int64_t bytes)
{
    // A request longer than what remains is refused before any byte is read; a request of zero
    // bytes succeeds.
    if (!file_ || bytes < 0 || bytes > remaining() || !moveStream())
        return false;
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(bytes), file_);
    if (got != static_cast<std::size_t>(bytes)) {
        // The file shrank since it was measured, or the device failed.
        readError_ = readError_ || std::ferror(file_);
        std::clearerr(file_);
        // position_ is left where it was, so a failed read does not move the caller's position.
        streamPosition_ = -1;
        return false;
    }
    position_ += bytes;
    streamPosition_ = position_;
    return true;
}

bool checked_file::readAt(std::int64_t offset, void* buffer, std::int64_t bytes)
{
    // The lock keeps another readAt from moving the position between this seek and read.
    std::lock_guard<std::mutex> hold(readingAt_);
    return seekTo(offset) && read(buffer, bytes);
}

bool checked_file::readLine(std::string& line)
{
    line.clear();
    if (!file_ || remaining() == 0 || !moveStream())
        return false;
    int c;
    // Each character advances the position. The line feed is consumed but not stored, and a
    // carriage return before it stays in the line.
    while ((c = std::fgetc(file_)) != EOF) {
        ++position_;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(file_))
        readError_ = true;
    streamPosition_ = c == EOF ? -1 : position_;
    std::clearerr(file_);
    // A last line without a line feed still counts.
    return c != EOF || !line.empty();
}
