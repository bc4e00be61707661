// IWMHeaderInfo's answers from an ASF header: one home for the metadata
// editor and the reader, which both hand out header information.
#pragma once

#include "asf_header.h"
#include "wmsdkidl.h"

HRESULT wm_attribute_count(const asf_header& header, WORD stream, WORD* count);
HRESULT wm_attribute_by_name(const asf_header& header, WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type,
                             BYTE* value, WORD* length);
