/*
 * Reads the video frames of a container file through av_media_file and serves them as a vs_file.
 * The imp opens the media, then fixes the frame format from its size at 3 bytes per pixel. Library
 * errors from opening or decoding are noted as the layer's reason and rethrown as
 * std::runtime_error. Frame count and times are clamped to 32 bits, and getFrame decodes the frame
 * at cur straight into the caller's image.
 */
#include "tarvo/video/vs_file_mp4.h"

#include "av_media_file.h"
#include "tarvo/source/layer_reason.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The layer's refusal: its reason goes with the library's message.
[[noreturn]] void layerFail(const std::string& message, const av_media_error& e)
{
    layer_reason::note("media file", e.reason);
    throw std::runtime_error(message);
}

std::unique_ptr<av_media_file> openMedia(const std::string& name)
{
    const std::string where = "vs_file_mp4::vs_file_mp4 - ";
    try {
        return std::unique_ptr<av_media_file>(new av_media_file(name));
    } catch (const av_media_error& e) {
        // Only unopenable and noVideo get their own wording; undecodable and memory fall through
        // to the library's message.
        switch (e.why) {
        case av_media_error::unopenable: layerFail(where + "can't open " + name, e);
        case av_media_error::noVideo: layerFail(where + "no video stream", e);
        case av_media_error::undecodable:
        case av_media_error::memory: break;
        }
        layerFail(where + e.what(), e);
    }
}

img_fmt frameFormat(const av_media_file& media)
{
    img_check_size("vs_file_mp4::vs_file_mp4", media.width(), media.height(), 3);
    return img_fmt(media.width(), media.height(), 3, 0);
}

std::int32_t clamped32(std::int64_t v)
{
    // For example, -5 gives 0 and 3000000000 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

struct vs_file_mp4::imp {
    // format is computed from *media, so media must stay declared before format.
    explicit imp(const char* name) : media(openMedia(name)), format(frameFormat(*media)), name(name) {}

    std::unique_ptr<av_media_file> media;
    img_fmt format;
    std::string name;
};

vs_file_mp4::vs_file_mp4(const vs_file_args& args, const char* key) : imp_(new imp(args.name)), key_(key) {}

vs_file_mp4::~vs_file_mp4() = default;

const char* vs_file_mp4::asciiDescriptor() const { return imp_->name.c_str(); }
std::int32_t vs_file_mp4::size() const { return clamped32(imp_->media->frameCount()); }
double vs_file_mp4::fps() const { return imp_->media->fps(); }
const img_fmt& vs_file_mp4::format() const { return imp_->format; }

std::int32_t vs_file_mp4::timestamp() const
{
    // A position outside 0 to size()-1 answers 0 instead of querying the media.
    return cur >= 0 && cur < size() ? clamped32(imp_->media->frameTime(cur)) : 0;
}

void vs_file_mp4::getFrame(img_wrap& image)
{
    if (cur < 0 || cur >= size())
        throw std::runtime_error("vs_file_mp4::getFrame - no frame " + std::to_string(cur));
    const img_fmt& f = imp_->format;
    // reformat comes first so the buffer written by decode holds width x height x 3 bytes.
    image.reformat(f);
    // The layer's rows are the frame's: red first, bottom row first, packed.
    try {
        imp_->media->decode(cur, image.bitsToOverwrite());
    } catch (const av_media_error& e) {
        layerFail("vs_file_mp4::getFrame - the decoder yields no picture for frame " + std::to_string(cur), e);
    }
}
