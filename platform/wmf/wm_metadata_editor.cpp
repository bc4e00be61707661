// The metadata editor, for reading: its header information answers from
// the ASF header objects of the file it opened.
#include "asf_header.h"
#include "asferr.h"
#include "com_object.h"
#include "nserror.h"
#include "wide_name.h"
#include "wm_error.h"
#include "wmsdkidl.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

class wm_metadata_editor final : public com_object<IWMMetadataEditor, IWMHeaderInfo> {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWMMetadataEditor)
            return handOut<IWMMetadataEditor>(this, object);
        if (riid == IID_IWMHeaderInfo)
            return handOut<IWMHeaderInfo>(this, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHOD(Open)(const WCHAR* name) override
    {
        if (header_)
            return NS_E_INVALID_REQUEST;
        return wm_answer([&] {
            header_.reset(new asf_header(asf_header::read(wm_narrow_name(name))));
            return S_OK;
        });
    }
    STDMETHOD(Close)() override
    {
        if (!header_)
            return NS_E_INVALID_REQUEST;
        header_.reset();
        return S_OK;
    }
    STDMETHOD(Flush)() override { return header_ ? S_OK : NS_E_INVALID_REQUEST; }  // nothing is ever changed

    STDMETHOD(GetAttributeCount)(WORD stream, WORD* count) override
    {
        if (!count)
            return E_POINTER;
        if (!header_)
            return NS_E_INVALID_REQUEST;
        *count = header_->count(stream);
        return S_OK;
    }

    STDMETHOD(GetAttributeByName)(WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                  WORD* length) override
    {
        if (!stream || !name || !type || !length)
            return E_POINTER;
        if (!header_)
            return NS_E_INVALID_REQUEST;
        std::u16string key;
        for (const WCHAR* c = name; *c; ++c)
            key += static_cast<char16_t>(*c);
        const asf_attribute* a = header_->find(*stream, key);
        if (!a)
            return ASF_E_NOTFOUND;
        if (a->value.size() > 0xFFFF)
            return ASF_E_BUFFERTOOSMALL;  // a WORD cannot even say its length
        const WORD needed = static_cast<WORD>(a->value.size());
        *type = a->type;
        if (value) {
            if (*length < needed)
                return ASF_E_BUFFERTOOSMALL;
            if (needed)
                std::memcpy(value, a->value.data(), needed);
        }
        *length = needed;
        return S_OK;
    }

private:
    std::unique_ptr<asf_header> header_;
};

} // namespace

HRESULT WMCreateEditor(IWMMetadataEditor** editor)
{
    if (!editor)
        return E_POINTER;
    *editor = new (std::nothrow) wm_metadata_editor;
    return *editor ? S_OK : E_OUTOFMEMORY;
}
