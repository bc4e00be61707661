/*
 * Answers IWMHeaderInfo attribute queries from a parsed ASF header, turning lookups and copies
 * into result codes.
 */
#include "wm_header_answers.h"

#include "asferr.h"

#include <cstring>

HRESULT wm_attribute_count(const asf_header& header, WORD stream, WORD* count)
{
    if (!count)
        return E_POINTER;
    *count = header.count(stream);
    return S_OK;
}

HRESULT wm_attribute_by_name(const asf_header& header, WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type,
                             BYTE* value, WORD* length)
{
    if (!stream || !name || !type || !length)
        return E_POINTER;
    // The name is narrowed character by character to char16_t for the header's lookup.
    std::u16string key;
    for (const WCHAR* c = name; *c; ++c)
        key += static_cast<char16_t>(*c);
    const asf_attribute* a = header.find(*stream, key);
    if (!a)
        return ASF_E_NOTFOUND;
    if (a->value.size() > 0xFFFF)
        return ASF_E_BUFFERTOOSMALL;  // a WORD cannot even say its length
    const WORD needed = static_cast<WORD>(a->value.size());
    *type = a->type;
    // With no value buffer the call only reports the type and length, so a caller can size its
    // buffer first.
    if (value) {
        if (*length < needed)
            return ASF_E_BUFFERTOOSMALL;
        if (needed)
            std::memcpy(value, a->value.data(), needed);
    }
    *length = needed;
    return S_OK;
}
