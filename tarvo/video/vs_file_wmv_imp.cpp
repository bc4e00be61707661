#include "tarvo/video/vs_file_wmv_imp.h"

#include "tarvo/image/img_rows.h"
#include "tarvo/source/diagnostic_line.h"
#include "tarvo/source/layer_reason.h"
#include "tarvo/source/text_failure.h"

#include <objbase.h>
#include <wmsdk.h>
#ifdef _WIN32
#include "windows_error_text.h"
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// COM objects released when they go out of scope, also when opening fails.
template <class Interface>
struct com_release {
    void operator()(Interface* object) const { object->Release(); }
};
template <class Interface>
using com_owned = std::unique_ptr<Interface, com_release<Interface>>;

// The name widened by the run time's multibyte conversion. A name the
// locale cannot convert is widened byte by byte, a byte above 127 as a lone
// low surrogate (U+DC80 to U+DCFF): no conversion gives one, so the layer
// narrows it back to that byte, where a character of the same value would
// become the locale's bytes for it ("\xE9" would open "\xC3\xA9" in UTF-8).
#ifdef _WIN32
// On Windows the name widened from the ANSI code page, as the system's
// narrow calls (AVIFileOpenA, fopen) read it, so that a name reaches the
// same file here as there.
std::vector<wchar_t> wideName(const std::string& name)
{
    const int length = static_cast<int>(name.size()) + 1;
    const int needed = MultiByteToWideChar(CP_ACP, 0, name.c_str(), length, nullptr, 0);
    std::vector<wchar_t> wide(needed > 0 ? static_cast<std::size_t>(needed) : 1, 0);
    if (needed > 0)
        MultiByteToWideChar(CP_ACP, 0, name.c_str(), length, wide.data(), needed);
    return wide;
}
#else
std::vector<wchar_t> wideName(const std::string& name)
{
    std::vector<wchar_t> wide(name.size() + 1);
    const std::size_t converted = std::mbstowcs(wide.data(), name.c_str(), wide.size());
    if (converted == static_cast<std::size_t>(-1)) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(name[i]);
            wide[i] = static_cast<wchar_t>(byte < 0x80 ? byte : 0xDC00 + byte);
        }
        wide[name.size()] = 0;
    } else {
        wide[converted < wide.size() ? converted : wide.size() - 1] = 0;
    }
    return wide;
}
#endif

const GUID& majorType(const std::vector<BYTE>& mediaType)
{
    return reinterpret_cast<const WM_MEDIA_TYPE*>(mediaType.data())->majortype;
}

// A frame count, truncated, as a 32-bit count: counts beyond it answer its
// largest value.
std::int32_t countOf(double frames)
{
    if (!(frames >= 0))
        return 0;
    if (frames >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(frames);
}

// Frames per second of the video output's AvgTimePerFrame, rounded, at
// least 1; 0 when it gives none.
std::int32_t rateOf(REFERENCE_TIME timePerFrame)
{
    if (timePerFrame <= 0)
        return 0;
    const double rate = std::floor(10000000.0 / static_cast<double>(timePerFrame) + 0.5);
    return rate < 1 ? 1 : static_cast<std::int32_t>(rate);
}

// A call the Windows Media layer refused with `result`: its reason goes
// with the failure. Windows keeps no text of its own; there the result is
// worded.
[[noreturn]] void layerFail(const char* message, HRESULT result)
{
#ifdef _WIN32
    layer_reason::note("Windows Media", windowsErrorText(static_cast<DWORD>(result)));
#else
    static_cast<void>(result);
    layer_reason::note("Windows Media", WMGetLastErrorText());
#endif
    throwText(message);
}

// 100 ns units of frame p at the rate, truncated; a rate that gives no time
// (0 or negative, from the file's attribute) answers 0.
QWORD timeOfFrame(std::int32_t p, std::int32_t rate)
{
    const double time = p * (10000000.0 / rate);
    if (!(time >= 0) || time >= 18446744073709551615.0)
        return 0;
    return static_cast<QWORD>(time);
}

} // namespace

vs_file_wmv_imp::vs_file_wmv_imp(const char* name) : name_(name), format_(10, 10, 1, 0)
{
    CoInitialize(nullptr);

    IWMSyncReader* created = nullptr;
    const HRESULT made = WMCreateSyncReader(nullptr, 0, &created);
    if (FAILED(made) || !created)
        layerFail("vs_file_wmv_imp - couldn't create a reader", made);
    com_owned<IWMSyncReader> reader(created);

    const std::vector<wchar_t> wide = wideName(name_);
    const HRESULT opened = reader->Open(wide.data());
    if (FAILED(opened))
        layerFail("vs_file_wmv_imp - couldn't open input file", opened);

    // The video output: the last one that carries video.
    DWORD outputs = 0;
    reader->GetOutputCount(&outputs);
    bool video = false;
    REFERENCE_TIME timePerFrame = 0;
    for (DWORD i = 0; i < outputs; ++i) {
        IWMOutputMediaProps* props = nullptr;
        if (FAILED(reader->GetOutputProps(i, &props)) || !props)
            continue;
        com_owned<IWMOutputMediaProps> owned(props);
        DWORD bytes = 0;
        if (FAILED(props->GetMediaType(nullptr, &bytes)) || bytes < sizeof(WM_MEDIA_TYPE))
            continue;
        std::vector<BYTE> buffer(bytes);
        if (FAILED(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &bytes)))
            continue;
        if (!IsEqualGUID(majorType(buffer), WMMEDIATYPE_Video))
            continue;
        video = true;
        outputNumber_ = i;
        reader->GetStreamNumberForOutput(i, &streamNumber_);
        const WM_MEDIA_TYPE* type = reinterpret_cast<const WM_MEDIA_TYPE*>(buffer.data());
        if (IsEqualGUID(type->formattype, WMFORMAT_VideoInfo) && type->pbFormat &&
            type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            VIDEOINFOHEADER info;
            std::memcpy(&info, type->pbFormat, sizeof info);
            img_check_size("vs_file_wmv_imp", info.bmiHeader.biWidth, info.bmiHeader.biHeight,
                           info.bmiHeader.biBitCount / 8);
            format_ = img_fmt(info.bmiHeader.biWidth, info.bmiHeader.biHeight, info.bmiHeader.biBitCount / 8, 0);
            timePerFrame = info.AvgTimePerFrame;
        }
    }
    if (!video)
        throwText("vs_file_wmv_imp - input file has no video output");

    const BYTE yes[4] = {'T', 'R', 'U', 'E'};
    reader->SetOutputSetting(outputNumber_, L"VideoSampleDurations", WMT_TYPE_BOOL, yes, 4);

    // The header attributes; a header that cannot be read has none.
    IWMMetadataEditor* editorCreated = nullptr;
    WMCreateEditor(&editorCreated);
    com_owned<IWMMetadataEditor> editor(editorCreated);
    IWMHeaderInfo* headerFound = nullptr;
    if (editor) {
        editor->Open(wide.data());
        editor->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&headerFound));
    }
    com_owned<IWMHeaderInfo> header(headerFound);
    const auto attribute = [&](const wchar_t* attributeName, void* value, WORD bytes) -> HRESULT {
        if (!header)
            return ASF_E_NOTFOUND;
        WORD stream = 0;
        WMT_ATTR_DATATYPE type;
        return header->GetAttributeByName(&stream, attributeName, &type, static_cast<BYTE*>(value), &bytes);
    };

    BOOL seekable = 0;
    attribute(L"Seekable", &seekable, sizeof seekable);
    if (!seekable)
        throwText("vs_file_wmv_imp - input file is not seekable");

    // A file without a rate attribute: the video output's time per frame,
    // and 25 only when that is not given either.
    frameRate_ = 0;
    const bool rateFromOutput = FAILED(attribute(L"WM/VideoFrameRate", &frameRate_, sizeof frameRate_));
    if (rateFromOutput) {
        frameRate_ = rateOf(timePerFrame);
        if (frameRate_ == 0)
            frameRate_ = 25;
    }

    // A count query that fails for any reason is answered as a missing one:
    // the count then follows from the duration (100 ns units), at the rate
    // the file states, or else in frames of the video output's time per
    // frame, rounded: the whole frames per second of a 29.97 file would
    // count a frame too many in every thousand.
    QWORD frames = 0;
    if (FAILED(attribute(L"NumberOfFrames", &frames, sizeof frames))) {
        QWORD duration = 0;
        attribute(L"Duration", &duration, sizeof duration);
        if (rateFromOutput && timePerFrame > 0)
            frameCount_ = countOf(std::floor(static_cast<double>(duration) / static_cast<double>(timePerFrame) + 0.5));
        else
            frameCount_ = countOf(frameRate_ * (duration / 10.0 / 1000.0 / 1000.0));
    } else {
        frameCount_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(frames));
    }

    // A reader that counted the video stream's frames in its packets knows
    // better than a header cut short, edited or filled with its fields'
    // largest values: its count holds, and every frame of it reads.
    IWMHeaderInfo* countedFound = nullptr;
    reader->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&countedFound));
    const com_owned<IWMHeaderInfo> counted(countedFound);
    QWORD held = 0;
    WORD stream = streamNumber_, bytes = sizeof held;
    WMT_ATTR_DATATYPE type;
    if (counted &&
        SUCCEEDED(counted->GetAttributeByName(&stream, L"NumberOfFrames", &type, reinterpret_cast<BYTE*>(&held), &bytes)) &&
        type == WMT_TYPE_QWORD && bytes == sizeof held)
        frameCount_ = countOf(static_cast<double>(held));

    reader_ = reader.release();
}

vs_file_wmv_imp::~vs_file_wmv_imp() { reader_->Release(); }

std::int32_t vs_file_wmv_imp::size() const { return frameCount_; }
double vs_file_wmv_imp::fps() const { return frameRate_; }
const char* vs_file_wmv_imp::asciiDescriptor() const { return name_.c_str(); }
const img_fmt& vs_file_wmv_imp::format() const { return format_; }

std::int32_t vs_file_wmv_imp::timestamp() const
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sampleTime_ / 10000.0 + 0.5));
}

void vs_file_wmv_imp::getFrame(img_wrap& image, std::int32_t frame)
{
    if (frame != nextFrame_) {
        nextFrame_ = frame;
        const HRESULT moved = reader_->SetRangeByFrame(streamNumber_, static_cast<QWORD>(frame), 0);
        if (moved == NS_E_INVALID_REQUEST)
            reader_->SetRange(timeOfFrame(frame, frameRate_), 0);
    }

    INSSBuffer* sample = nullptr;
    QWORD duration = 0;
    DWORD flags = 0;
    const HRESULT read = reader_->GetNextSample(streamNumber_, &sample, &sampleTime_, &duration, &flags, nullptr, nullptr);
    if (read == NS_E_NO_MORE_SAMPLES)
        throwText("vs_file_wmv_imp::getFrame - undetected EOF");
    if (FAILED(read) || !sample) {
        writeDiagnostic("CRKO\n");
        layerFail("vs_file_wmv_imp::getFrame - did not succeed to get a frame", read);
    }
    com_owned<INSSBuffer> owned(sample);

    BYTE* bytes = nullptr;
    DWORD length = 0;
    sample->GetBufferAndLength(&bytes, &length);
    if (static_cast<std::int64_t>(length) != static_cast<std::int64_t>(format_.szImage()))
        throwText("vs_file_wmv_imp::getFrame - buffer size mismatch");

    // Copied and turned red first in one pass: the bytes of a copy followed
    // by flipEndian3 (or flipEndian4), the rows in the sample's order.
    image.reformat(format_);
    unsigned char* bits = image.bitsToOverwrite();
    const std::size_t line = static_cast<std::size_t>(format_.szLine());
    const std::size_t pixels = static_cast<std::size_t>(format_.width());
    for (std::int32_t y = 0; y < format_.height(); ++y) {
        unsigned char* to = bits + static_cast<std::size_t>(y) * line;
        const unsigned char* from = bytes + static_cast<std::size_t>(y) * line;
        if (format_.szPixel() == 3)
            img_rows::copyRedFirst3(to, from, pixels);
        else if (format_.szPixel() == 4)
            img_rows::copyRedFirst4(to, from, pixels);
        else
            std::memcpy(to, from, line);
    }
    ++nextFrame_;
}
