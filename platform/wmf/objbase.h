// The COM basics the Windows Media interfaces stand on: GUIDs, result codes,
// IUnknown and CoInitialize. On Windows this is the system's header; here
// our layer gives the same names. Objects count their references as COM
// objects do and go when the count reaches 0; a count is not atomic (the
// library creates no threads).
#pragma once

#include <cstdint>
#include <cstring>

#include "windef.h"

typedef std::uint64_t QWORD;

#define STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_NOTIMPL ((HRESULT)0x80004001UL)
#define E_NOINTERFACE ((HRESULT)0x80004002UL)
#define E_POINTER ((HRESULT)0x80004003UL)
#define E_ACCESSDENIED ((HRESULT)0x80070005UL)
#define E_FAIL ((HRESULT)0x80004005UL)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFUL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EUL)
#define E_INVALIDARG ((HRESULT)0x80070057UL)

class IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;

protected:
    ~IUnknown() = default;  // objects go through Release, never delete
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

extern "C" {
// Nothing to start here; S_FALSE on every call after a thread's first, as COM answers.
HRESULT CoInitialize(LPVOID pvReserved);
}
