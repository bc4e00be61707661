// A file opened for binary reading that never reads past its end.
//
// The size is measured once at opening; every read, skip and seek is checked
// against it first, so a size field that lies can neither make a caller read
// beyond the file nor leave a buffer partly filled. Failures are answers
// (false), so that each caller words them in its own terms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class checked_file {
public:
    // Opens `path`; isOpen() tells whether that worked.
    explicit checked_file(const std::string& path);
    ~checked_file();
    checked_file(const checked_file&) = delete;
    checked_file& operator=(const checked_file&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    std::int64_t size() const { return size_; }
    std::int64_t position() const { return position_; }
    // Bytes between the read position and the end.
    std::int64_t remaining() const { return size_ - position_; }

    // Exactly `bytes` bytes from the read position, or false (nothing is
    // read when the file holds fewer); the position moves past what was read.
    bool read(void* buffer, std::int64_t bytes);
    // The same at an absolute offset; calls from several threads at once
    // each read what they ask for (decoders read ahead on threads of their own).
    bool readAt(std::int64_t offset, void* buffer, std::int64_t bytes);
    // Moves the read position within [0, size]; false outside it.
    bool seekTo(std::int64_t offset);
    bool skip(std::int64_t bytes) { return bytes <= remaining() && seekTo(position_ + bytes); }
    // One line without its line feed; false at the end with nothing read.
    bool readLine(std::string& line);
    // A read failed for another reason than the end of the file.
    bool readError() const { return readError_; }

private:
    bool moveStream();

    std::mutex readingAt_;
    std::FILE* file_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    std::int64_t streamPosition_ = 0;  // where the stream stands; -1 when unknown
    bool readError_ = false;
};
