// The media type of one reader output, as GetOutputProps hands it out.
#pragma once

#include "asferr.h"
#include "com_object.h"
#include "nserror.h"
#include "wmsdkidl.h"

#include <cstring>
#include <vector>

// Owns its own copy of one output's media type and format block, so it does not depend on the
// reader that made it.
class wm_output_props final : public com_object<IWMOutputMediaProps> {
public:
    // `format`: the block pbFormat points at.
    wm_output_props(const WM_MEDIA_TYPE& type, std::vector<BYTE> format) : type_(type), format_(std::move(format))
    {
        // cbFormat follows the block actually held, and the record's pointers are cleared because
        // only GetMediaType fills pbFormat, inside the caller's buffer.
        type_.cbFormat = static_cast<ULONG>(format_.size());
        type_.pbFormat = nullptr;
        type_.pUnk = nullptr;
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWMMediaProps || riid == IID_IWMOutputMediaProps)
            return handOut<IWMOutputMediaProps>(this, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD(GetType)(GUID* type) override
    {
        if (!type)
            return E_POINTER;
        *type = type_.majortype;
        return S_OK;
    }
    STDMETHOD(GetMediaType)(WM_MEDIA_TYPE* type, DWORD* bytes) override
    {
        if (!bytes)
            return E_POINTER;
        // The record and its block share one buffer, so with an empty block the need is just
        // sizeof(WM_MEDIA_TYPE).
        const DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + format_.size());
        // A null type is a size query: only *bytes is set.
        if (!type) {
            *bytes = needed;
            return S_OK;
        }
        if (*bytes < needed)
            return ASF_E_BUFFERTOOSMALL;
        *type = type_;
        BYTE* block = reinterpret_cast<BYTE*>(type) + sizeof(WM_MEDIA_TYPE);
        if (!format_.empty())
            std::memcpy(block, format_.data(), format_.size());
        // pbFormat points into the caller's own buffer, so the record it returns is only usable
        // while that buffer lives.
        type->pbFormat = format_.empty() ? nullptr : block;
        *bytes = needed;
        return S_OK;
    }
    STDMETHOD(SetMediaType)(WM_MEDIA_TYPE*) override { return NS_E_INVALID_OUTPUT_FORMAT; }
    STDMETHOD(GetStreamGroupName)(WCHAR* name, WORD* length) override { return emptyName(name, length); }
    STDMETHOD(GetConnectionName)(WCHAR* name, WORD* length) override { return emptyName(name, length); }

private:
    // Answers an empty wide string, whose length is one character, the terminator; a null name is
    // a length query, and a buffer of 0 characters is too small.
    static HRESULT emptyName(WCHAR* name, WORD* length)
    {
        if (!length)
            return E_POINTER;
        if (name) {
            if (*length < 1)
                return ASF_E_BUFFERTOOSMALL;
            name[0] = 0;
        }
        *length = 1;
        return S_OK;
    }

    WM_MEDIA_TYPE type_;
    std::vector<BYTE> format_;
};
