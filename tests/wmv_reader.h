// The synchronous reader opened on a file, and its samples as bytes.
#pragma once

#include <wmsdk.h>

#include <cstdlib>
#include <string>
#include <vector>

struct opened_wmv {
    explicit opened_wmv(const std::string& path)
    {
        WMCreateSyncReader(nullptr, 0, &reader);
        std::vector<wchar_t> wide(path.size() + 1);
        std::mbstowcs(wide.data(), path.c_str(), wide.size());
        result = reader->Open(wide.data());
    }
    ~opened_wmv() { reader->Release(); }
    opened_wmv(const opened_wmv&) = delete;
    opened_wmv& operator=(const opened_wmv&) = delete;

    // The media type of an output, in the buffer GetMediaType filled.
    std::vector<BYTE> mediaType(DWORD output)
    {
        IWMOutputMediaProps* props = nullptr;
        if (FAILED(reader->GetOutputProps(output, &props)))
            return {};
        DWORD bytes = 0;
        props->GetMediaType(nullptr, &bytes);
        std::vector<BYTE> type(bytes);
        props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(type.data()), &bytes);
        props->Release();
        return type;
    }

    // The next sample of `stream`: its bytes, or "" with `result` set.
    std::string next(WORD stream, QWORD* time = nullptr)
    {
        INSSBuffer* sample = nullptr;
        QWORD t = 0, duration = 0;
        DWORD flags = 0;
        result = reader->GetNextSample(stream, &sample, &t, &duration, &flags, nullptr, nullptr);
        if (time)
            *time = t;
        if (FAILED(result))
            return "";
        BYTE* bytes = nullptr;
        DWORD length = 0;
        sample->GetBufferAndLength(&bytes, &length);
        std::string out(reinterpret_cast<const char*>(bytes), length);
        sample->Release();
        return out;
    }

    IWMSyncReader* reader = nullptr;
    HRESULT result;
};
