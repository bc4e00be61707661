// The result codes of the ASF layer of the Windows Media Format SDK.
#pragma once

#include "objbase.h"

#define ASF_E_BUFFERTOOSMALL ((HRESULT)0xC00D07D2L)
#define ASF_E_BADFILE ((HRESULT)0xC00D07D5L)
#define ASF_E_NOTFOUND ((HRESULT)0xC00D07F0L)
