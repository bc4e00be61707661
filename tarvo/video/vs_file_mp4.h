// The video of an MP4, MOV, Matroska or WebM file, frame by frame, as a
// player shows it (av_media_file.h): frames an edit list hides are left
// out, B-frames come in display order, a display rotation is applied.
//
// Frames come bottom row first, 3-byte pixels red first; the time stamp of
// a frame is its presentation time from the first frame's. The type is the
// extension the source was created for.
#pragma once

#include "tarvo/source/vs_file.h"

#include <memory>

class vs_file_mp4 : public vs_file {
public:
    static constexpr const char* registryKey = "mp4";

    // Throws std::runtime_error when the file, its video stream or a decoder
    // for it cannot be had.
    explicit vs_file_mp4(const vs_file_args& args, const char* key = registryKey);
    ~vs_file_mp4() override;

    const char* asciiDescriptor() const override;
    const char* typeName() const override { return key_; }
    std::int32_t size() const override;
    double fps() const override;
    const img_fmt& format() const override;
    std::int32_t timestamp() const override;
    void getFrame(img_wrap& image) override;

private:
    struct imp;
    std::unique_ptr<imp> imp_;
    const char* key_;
};

// The keys of the other extensions of the same containers.
namespace vs_file_mp4_keys {
inline constexpr char m4v[] = "m4v";
inline constexpr char mov[] = "mov";
inline constexpr char mkv[] = "mkv";
inline constexpr char webm[] = "webm";
} // namespace vs_file_mp4_keys

// The same source registered under another extension, whose type it answers.
template <const char* Key>
class vs_file_mp4_as : public vs_file_mp4 {
public:
    static constexpr const char* registryKey = Key;
    explicit vs_file_mp4_as(const vs_file_args& args) : vs_file_mp4(args, Key) {}
};
