// The metadata editor, for reading: its header information answers from
// the ASF header objects of the file it opened.
#include "asf_header.h"
#include "asferr.h"
#include "com_object.h"
#include "nserror.h"
#include "wide_name.h"
#include "wm_error.h"
#include "wm_header_answers.h"
#include "wmsdkidl.h"

#include <memory>
#include <new>

namespace {

// Holds at most one parsed header between Open and Close, and every header-information call
// answers from it; without one, each call answers NS_E_INVALID_REQUEST once its pointers pass.
class wm_metadata_editor final : public com_object<IWMMetadataEditor, IWMHeaderInfo> {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is handed out as the IWMMetadataEditor interface.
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
        // If asf_header::read throws, header_ is never reset, so the editor stays closed and Open
        // can be tried again.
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
        if (!header_)
            return count ? NS_E_INVALID_REQUEST : E_POINTER;
        return wm_attribute_count(*header_, stream, count);
    }

    STDMETHOD(GetAttributeByName)(WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                  WORD* length) override
    {
        if (!header_)
            return stream && name && type && length ? NS_E_INVALID_REQUEST : E_POINTER;
        return wm_attribute_by_name(*header_, stream, name, type, value, length);
    }

private:
    // Null while closed; whether it is set is the open state that Open, Close and Flush test.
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
