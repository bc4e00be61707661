// A sample's bytes handed out by GetNextSample.
#pragma once

#include "com_object.h"
#include "wmsdkidl.h"

#include <vector>

// A byte buffer of fixed capacity for one decoded frame; its length starts at the capacity and can
// only be set within it.
class wm_sample final : public com_object<INSSBuffer> {
public:
    // The vector value-initializes, so a fresh sample holds zero bytes until the reader writes a
    // frame into it.
    explicit wm_sample(std::size_t bytes) : bytes_(bytes), length_(static_cast<DWORD>(bytes)) {}

    // Lets the reader decode a frame straight into the buffer.
    unsigned char* data() { return bytes_.data(); }

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_INSSBuffer)
            return handOut<INSSBuffer>(this, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD(GetLength)(DWORD* length) override
    {
        if (!length)
            return E_POINTER;
        *length = length_;
        return S_OK;
    }
    STDMETHOD(SetLength)(DWORD length) override
    {
        // Any length up to the capacity, 0 included, is accepted; the bytes are neither cleared
        // nor moved.
        if (length > bytes_.size())
            return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }
    STDMETHOD(GetMaxLength)(DWORD* length) override
    {
        if (!length)
            return E_POINTER;
        *length = static_cast<DWORD>(bytes_.size());
        return S_OK;
    }
    STDMETHOD(GetBuffer)(BYTE** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = bytes_.data();
        return S_OK;
    }
    STDMETHOD(GetBufferAndLength)(BYTE** buffer, DWORD* length) override
    {
        // Both pointers are required; neither is written when one is null.
        if (!buffer || !length)
            return E_POINTER;
        *buffer = bytes_.data();
        *length = length_;
        return S_OK;
    }

private:
    std::vector<BYTE> bytes_;
    DWORD length_;
};
