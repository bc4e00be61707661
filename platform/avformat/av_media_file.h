// The video of an MP4, MOV, Matroska or WebM file, frame by frame: the
// stream the file marks as default, else its first video stream (never an
// attached picture), its frames numbered in presentation order as a player
// shows them. Frames an edit list hides are no frames; B-frames come out
// in display order; a file cut short has the frames whose data is there.
//
// Frames are delivered upright (a display rotation of 90, 180 or 270 degrees
// applied, width and height swapped for 90 and 270) as packed 24-bit
// red-first rows, bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class av_media_error : public std::runtime_error {
public:
    enum kind {
        unopenable,  // the file cannot be opened or read as a media file
        noVideo,     // it has no video stream
        undecodable, // the stream has no decoder here, or a picture fails
        memory,      // out of memory
    };
    // `reason`: what libavformat or the decoder said, "" when nothing.
    av_media_error(kind why, const std::string& what, std::string reason = std::string())
        : std::runtime_error(what), why(why), reason(std::move(reason))
    {
    }
    kind why;
    std::string reason;
};

class av_media_file {
public:
    // Reads the container's header and the frame table of its video stream,
    // and decodes the first frame. Throws av_media_error.
    explicit av_media_file(const std::string& path);
    ~av_media_file();
    av_media_file(const av_media_file&) = delete;
    av_media_file& operator=(const av_media_file&) = delete;

    // Upright picture size.
    std::int32_t width() const;
    std::int32_t height() const;
    std::size_t frameBytes() const { return static_cast<std::size_t>(width()) * 3 * static_cast<std::size_t>(height()); }
    // Clockwise degrees applied to the stored pictures: 0, 90, 180 or 270.
    int rotation() const;

    std::int64_t frameCount() const;
    // The frame's presentation time in milliseconds from the first frame's.
    std::int64_t frameTime(std::int64_t frame) const;
    // The stream's average rate in frames per second, 0 when unknown.
    double fps() const;

    // Writes frame `frame` (below frameCount()) into `out`, frameBytes()
    // bytes. Throws av_media_error (undecodable, memory).
    void decode(std::int64_t frame, unsigned char* out);

private:
    struct imp;
    std::unique_ptr<imp> imp_;
};
