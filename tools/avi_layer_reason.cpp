/*
 * Replays the library's steps on an AVI file (open it, take its first video stream, open a frame
 * decoder and, when asked, decode one frame) and returns the first failing step's name with the
 * layer's last error text. The opened struct owns the three references and the AVIFile
 * initialisation. Each early return therefore releases them in reverse order and ends with
 * AVIFileExit.
 */
#include "avi_layer_reason.h"

#include <vfw.h>

#include <algorithm>
#include <cctype>

namespace {

// The layer's references, released on every way out.
struct opened {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
    opened() { AVIFileInit(); }
    ~opened()
    {
        if (frames)
            AVIStreamGetFrameClose(frames);
        if (stream)
            AVIStreamRelease(stream);
        if (file)
            AVIFileRelease(file);
        AVIFileExit();
    }
};

// Gives for example "AVIFileOpen: <text>"; a null or empty text becomes "no reason given".
std::string reason(const char* step)
{
    const char* text = AVIGetLastErrorText();
    return std::string(step) + ": " + (text && *text ? text : "no reason given");
}

} // namespace

bool isAviName(const std::string& name)
{
    // The last dot counts, so "clip.v1.AVI" yields "avi" after lowercasing, and a name with no dot
    // is never an AVI name.
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "avi";
}

std::string aviLayerReason(const std::string& name, std::int32_t frame)
{
    opened avi;
    if (AVIFileOpenA(&avi.file, name.c_str(), OF_READ, nullptr) != AVIERR_OK)
        return reason("AVIFileOpen");
    if (AVIFileGetStream(avi.file, &avi.stream, streamtypeVIDEO, 0) != AVIERR_OK)
        return reason("AVIFileGetStream");
    avi.frames = AVIStreamGetFrameOpen(avi.stream, nullptr);
    if (!avi.frames)
        return reason("AVIStreamGetFrameOpen");
    // The frame is counted from the stream's start sample, which is added here; a negative frame
    // stops once the decoder has opened.
    if (frame >= 0 && !AVIStreamGetFrame(avi.frames, AVIStreamStart(avi.stream) + frame))
        return reason(("AVIStreamGetFrame (frame " + std::to_string(frame) + ")").c_str());
    return "";
}
