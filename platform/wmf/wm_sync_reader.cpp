// The synchronous reader: outputs from the file's streams, samples from
// each video stream's decoder. Its header information answers as the
// metadata editor's, and also each video stream's "NumberOfFrames": the
// frames its packets hold, which a header may not tell right.
#include "asferr.h"
#include "com_object.h"
#include "nserror.h"
#include "wide_name.h"
#include "wm_asf_file.h"
#include "wm_error.h"
#include "wm_header_answers.h"
#include "wm_output_props.h"
#include "wm_sample.h"
#include "wm_video_decoder.h"
#include "wmsdkidl.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

namespace {

// Deleter for the reused sample: it gives up the reader's reference instead of deleting, since
// callers may still hold their own.
struct sample_release {
    void operator()(wm_sample* s) const { s->Release(); }
};

// One output per stream, in the file's stream order; stream points into the file's stream list, so
// an output must not outlive the file it came from.
struct reader_output {
    const wm_stream_info* stream;
    WM_MEDIA_TYPE type;
    std::vector<BYTE> format;
    std::unique_ptr<wm_video_decoder> decoder;  // video outputs only
    std::int64_t next = 0;                      // the frame GetNextSample delivers
    bool durations = false;                     // "VideoSampleDurations"
    std::unique_ptr<wm_sample, sample_release> spare;  // reused while no caller holds it
};

// Fills a video output's type as bottom-up 24-bit RGB of the decoder's size; the format block is a
// byte copy of the VIDEOINFOHEADER.
void describeVideo(reader_output& out, const wm_video_decoder& decoder, REFERENCE_TIME fileTimePerFrame,
                   DWORD bitRate)
{
    VIDEOINFOHEADER v;
    std::memset(&v, 0, sizeof v);
    v.rcSource = v.rcTarget = RECT{0, 0, decoder.width(), decoder.height()};
    v.dwBitRate = bitRate;
    // The file's time per frame wins when positive, else the decoder's mean: frames at 0, 400000
    // and 800000 give 400000, and a single frame gives 0.
    v.AvgTimePerFrame = fileTimePerFrame > 0 ? fileTimePerFrame : decoder.meanTimePerFrame();
    v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v.bmiHeader.biWidth = decoder.width();
    v.bmiHeader.biHeight = decoder.height();  // positive: bottom row first
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 24;
    v.bmiHeader.biCompression = BI_RGB;
    // Each sample's size, e.g. 320 x 240 gives 320 x 3 x 240 = 230400 bytes.
    v.bmiHeader.biSizeImage = static_cast<DWORD>(decoder.frameBytes());
    out.type.majortype = WMMEDIATYPE_Video;
    out.type.subtype = WMMEDIASUBTYPE_RGB24;
    out.type.bFixedSizeSamples = TRUE;
    out.type.bTemporalCompression = FALSE;
    out.type.lSampleSize = static_cast<ULONG>(decoder.frameBytes());
    out.type.formattype = WMFORMAT_VideoInfo;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&v);
    out.format.assign(bytes, bytes + sizeof v);
}

// Announces 16-bit PCM with the stream's channels and rate; audio outputs get no decoder, so this
// type is only reported, never delivered.
void describeAudio(reader_output& out, const asf_stream& s)
{
    WAVEFORMATEX w;
    std::memset(&w, 0, sizeof w);
    const WORD channels = s.channels;
    w.wFormatTag = WAVE_FORMAT_PCM;
    // A channel count of 0 or of 256 and more becomes 1.
    w.nChannels = static_cast<WORD>(channels > 0 && channels < 256 ? channels : 1);
    w.nSamplesPerSec = s.samplesPerSecond <= 0x7FFFFFFF ? s.samplesPerSecond : 0;
    w.wBitsPerSample = 16;
    // Two bytes per channel: 2 channels at 44100 Hz give a block of 4 and 176400 bytes a second.
    w.nBlockAlign = static_cast<WORD>(w.nChannels * 2);
    w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    out.type.majortype = WMMEDIATYPE_Audio;
    out.type.subtype = WMMEDIASUBTYPE_PCM;
    out.type.bFixedSizeSamples = TRUE;
    out.type.lSampleSize = w.nBlockAlign;
    out.type.formattype = WMFORMAT_WaveFormatEx;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&w);
    out.format.assign(bytes, bytes + sizeof w);
}

// Opens a file into one reader_output per stream; only outputs with a decoder deliver samples, and
// every stream-number lookup scans outputs_ in order.
class wm_sync_reader final : public com_object<IWMSyncReader, IWMHeaderInfo> {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWMSyncReader)
            return handOut<IWMSyncReader>(this, object);
        if (riid == IID_IWMHeaderInfo)
            return handOut<IWMHeaderInfo>(this, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHOD(Open)(const WCHAR* name) override
    {
        if (file_)
            return NS_E_INVALID_REQUEST;
        // Outputs are built in locals and moved into the members only once every stream's decoder
        // is built, so a throw from any stream leaves the reader closed and Open can be retried.
        return wm_answer([&] {
            std::unique_ptr<wm_asf_file> file(new wm_asf_file(wm_narrow_name(name)));
            std::vector<reader_output> outputs;
            for (const wm_stream_info& s : file->streams()) {
                reader_output out{&s, {}, {}, nullptr, 0, false, nullptr};
                std::memset(&out.type, 0, sizeof out.type);
                // Streams of any other kind keep a zeroed type and no decoder.
                if (s.kind == asf_stream_kind::video) {
                    out.decoder.reset(new wm_video_decoder(*file, s));
                    describeVideo(out, *out.decoder, file->header().avgTimePerFrame(s.number),
                                  file->header().bitRate(s.number));
                } else if (s.kind == asf_stream_kind::audio) {
                    describeAudio(out, *s.properties);
                }
                outputs.push_back(std::move(out));
            }
            // Moving the pointer leaves the file object in place, so the decoders' references to
            // *file and each output's stream pointer stay valid.
            file_ = std::move(file);
            outputs_ = std::move(outputs);
            return S_OK;
        });
    }

    STDMETHOD(Close)() override
    {
        if (!file_)
            return NS_E_INVALID_REQUEST;
        // The outputs go first, since their decoders refer to the file.
        outputs_.clear();
        file_.reset();
        return S_OK;
    }

    // Only open-ended ranges are taken; with frames at 0, 400000 and 800000, a start of 500000
    // moves each video output to frame 2, and a start past the last frame to frameCount, so the
    // next sample answers NS_E_NO_MORE_SAMPLES.
    STDMETHOD(SetRange)(QWORD start, LONGLONG duration) override
    {
        if (!file_ || duration != 0)
            return NS_E_INVALID_REQUEST;
        for (reader_output& out : outputs_)
            if (out.decoder)
                out.next = out.decoder->firstFrameAtOrAfter(start);
        return S_OK;
    }

    STDMETHOD(SetRangeByFrame)(WORD stream, QWORD frame, LONGLONG count) override
    {
        reader_output* out = outputForStream(stream);
        if (!out || !out->decoder || count != 0)
            return NS_E_INVALID_REQUEST;
        const QWORD last = static_cast<QWORD>(out->decoder->frameCount());
        // Frames past the end are clamped to frameCount, so they read as the end of the stream.
        out->next = static_cast<std::int64_t>(frame < last ? frame : last);
        return S_OK;
    }

    STDMETHOD(GetNextSample)(WORD stream, INSSBuffer** sample, QWORD* time, QWORD* duration, DWORD* flags,
                             DWORD* outputNumber, WORD* streamNumber) override
    {
        if (!sample || !time || !duration || !flags)
            return E_POINTER;
        *sample = nullptr;
        // Stream 0 picks the first video output.
        reader_output* out = stream == 0 ? firstVideoOutput() : outputForStream(stream);
        if (!out || !out->decoder)
            return NS_E_INVALID_REQUEST;
        wm_video_decoder& decoder = *out->decoder;
        if (out->next >= decoder.frameCount())
            return NS_E_NO_MORE_SAMPLES;
        const HRESULT decoded = wm_answer([&] {
            // A new sample replaces the spare when there is none or references() reports more than
            // one, so a sample that a caller still holds is not written over.
            if (!out->spare || out->spare->references() > 1)
                out->spare.reset(new wm_sample(decoder.frameBytes()));
            decoder.decode(out->next, out->spare->data());
            return S_OK;
        });
        // On failure next is not advanced, so the following call tries the same frame again.
        if (FAILED(decoded))
            return decoded;
        // Post-increment: frame is the one just decoded, and next moves on to the one after it.
        const std::int64_t frame = out->next++;
        *time = decoder.sampleTime(frame);
        *duration = out->durations ? decoder.sampleDuration(frame) : 0;
        *flags = decoder.isKey(frame) ? WM_SF_CLEANPOINT : 0;
        if (outputNumber)
            *outputNumber = static_cast<DWORD>(out - outputs_.data());
        if (streamNumber)
            *streamNumber = out->stream->number;
        // The caller's reference is added here; the reader keeps its own in spare for reuse.
        out->spare->AddRef();
        *sample = out->spare.get();
        return S_OK;
    }

    STDMETHOD(GetOutputCount)(DWORD* count) override
    {
        if (!count)
            return E_POINTER;
        if (!file_)
            return NS_E_INVALID_REQUEST;
        *count = static_cast<DWORD>(outputs_.size());
        return S_OK;
    }

    STDMETHOD(GetOutputProps)(DWORD output, IWMOutputMediaProps** props) override
    {
        if (!props)
            return E_POINTER;
        *props = nullptr;
        // While closed outputs_ is empty, so every output number answers E_INVALIDARG.
        if (output >= outputs_.size())
            return E_INVALIDARG;
        try {
            *props = new wm_output_props(outputs_[output].type, outputs_[output].format);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    STDMETHOD(GetStreamNumberForOutput)(DWORD output, WORD* stream) override
    {
        if (!stream)
            return E_POINTER;
        if (output >= outputs_.size())
            return E_INVALIDARG;
        *stream = outputs_[output].stream->number;
        return S_OK;
    }

    STDMETHOD(GetOutputNumberForStream)(WORD stream, DWORD* output) override
    {
        if (!output)
            return E_POINTER;
        reader_output* out = outputForStream(stream);
        if (!out)
            return E_INVALIDARG;
        *output = static_cast<DWORD>(out - outputs_.data());
        return S_OK;
    }

    STDMETHOD(SetOutputSetting)(DWORD output, LPCWSTR name, WMT_ATTR_DATATYPE type, const BYTE* value,
                                WORD length) override
    {
        if (!name || !value)
            return E_POINTER;
        if (output >= outputs_.size())
            return E_INVALIDARG;
        // Only this one name is taken, and only on an output with a decoder.
        if (std::wcscmp(name, g_wszVideoSampleDurations) != 0 || !outputs_[output].decoder)
            return NS_E_UNSUPPORTED_PROPERTY;
        if (type != WMT_TYPE_BOOL || length != 4)
            return E_INVALIDARG;
        // Any nonzero byte of the 4-byte BOOL turns durations on, so the byte order does not
        // matter.
        outputs_[output].durations = (value[0] | value[1] | value[2] | value[3]) != 0;
        return S_OK;
    }

    STDMETHOD(GetAttributeCount)(WORD stream, WORD* count) override
    {
        if (!file_)
            return count ? NS_E_INVALID_REQUEST : E_POINTER;
        return wm_attribute_count(file_->header(), stream, count);
    }

    STDMETHOD(GetAttributeByName)(WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                  WORD* length) override
    {
        if (!file_)
            return stream && name && type && length ? NS_E_INVALID_REQUEST : E_POINTER;
        return wm_attribute_by_name(file_->header(), stream, name, type, value, length);
    }

private:
    // Null for a number no output has, which is every number while closed.
    reader_output* outputForStream(WORD stream)
    {
        for (reader_output& out : outputs_)
            if (out.stream->number == stream)
                return &out;
        return nullptr;
    }
    reader_output* firstVideoOutput()
    {
        for (reader_output& out : outputs_)
            if (out.decoder)
                return &out;
        return nullptr;
    }

    // Destroyed in reverse: the outputs (decoders, samples) before the file they read.
    std::unique_ptr<wm_asf_file> file_;
    std::vector<reader_output> outputs_;
};

} // namespace

// The reader starts with no file; Open must succeed before any output or sample call can answer.
HRESULT WMCreateSyncReader(IUnknown*, DWORD, IWMSyncReader** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = new (std::nothrow) wm_sync_reader;
    return *reader ? S_OK : E_OUTOFMEMORY;
}
