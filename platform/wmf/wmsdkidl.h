// The interfaces of the Windows Media Format SDK's synchronous reader and
// metadata editor, with the records they exchange. On Windows this is the
// system's header; elsewhere our layer (this folder) gives the same calls,
// records and result codes, on our own ASF reading and libavcodec.
//
// What the reader promises:
// - One output per stream of the file, numbered from 0 in the order of the
//   file's stream properties; GetStreamNumberForOutput gives the stream's
//   own number (1 to 127).
// - A video output delivers 24-bit RGB, blue first, bottom row first, rows
//   packed (width x 3 bytes, no padding): its media type announces exactly
//   that (subtype RGB24, a VIDEOINFOHEADER with biBitCount 24, biCompression
//   BI_RGB and a positive biHeight) and every sample is width x 3 x height
//   bytes. AvgTimePerFrame is the stream's own when the file gives one, else
//   the mean distance of its frames' time stamps, 0 for a single frame.
// - Frames of a video stream are numbered from 0 in presentation order.
//   SetRangeByFrame(stream, p, 0) makes the next GetNextSample of that stream
//   deliver frame p exactly; SetRange(t, 0) the first frame whose sample
//   time is at or after t. Reading on without repositioning decodes each
//   frame once. Past the last frame GetNextSample answers
//   NS_E_NO_MORE_SAMPLES.
// - Sample times are in 100 ns units from the start of the presentation
//   (the file's preroll taken off).
// - Only video outputs deliver samples; other streams are announced but
//   GetNextSample of them answers NS_E_INVALID_REQUEST.
//
// What the metadata editor's header information answers, from the ASF
// header objects themselves (stream 0: the file's attributes):
// - "Seekable" and "Broadcast" (WMT_TYPE_BOOL, 4 bytes) from the flags of the
//   File Properties object, "Duration" (WMT_TYPE_QWORD, 100 ns units) as its
//   play duration less its preroll;
// - every other name from the file's content descriptions (the Extended
//   Content Description object, then the Metadata and Metadata Library
//   objects of the Header Extension), with the type stored there; booleans
//   always as 4 bytes, texts as zero-terminated wide characters.
// - ASF_E_NOTFOUND for a name the file does not hold.
// The reader's header information (QueryInterface for IWMHeaderInfo, once a
// file is open) answers the same, and besides, for each video stream's
// number, "NumberOfFrames" (WMT_TYPE_QWORD): the frames its data packets
// hold, which a header cut short or edited may not tell right.
#pragma once

#include "objbase.h"

typedef std::int64_t REFERENCE_TIME;

typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX;

#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1
#endif

// A media type and its format block; GetMediaType puts the block right
// after the record in the caller's buffer and points pbFormat at it.
typedef struct _WMMediaType {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
} WM_MEDIA_TYPE;

typedef enum WMT_ATTR_DATATYPE {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
} WMT_ATTR_DATATYPE;

// GetNextSample flags.
#define WM_SF_CLEANPOINT 0x1
#define WM_SF_DISCONTINUITY 0x2
#define WM_SF_DATALOSS 0x4

inline constexpr GUID WMMEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID WMMEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID WMMEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID WMMEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID WMFORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID WMFORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

inline constexpr IID IID_INSSBuffer = {0xE1CD3524, 0x03D7, 0x11D2, {0x9E, 0xED, 0x00, 0x60, 0x97, 0xD2, 0xD7, 0xCF}};
inline constexpr IID IID_IWMMediaProps = {0x96406BCE, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMOutputMediaProps = {0x96406BD7, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMSyncReader = {0x9397F121, 0x7705, 0x4DC9, {0xB0, 0x49, 0x98, 0xB6, 0x98, 0x18, 0x84, 0x14}};
inline constexpr IID IID_IWMMetadataEditor = {0x96406BD9, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
inline constexpr IID IID_IWMHeaderInfo = {0x15CC68E3, 0x27CC, 0x4ECD, {0xB2, 0x22, 0x3F, 0x5D, 0x02, 0xD8, 0x0B, 0xD5}};

inline constexpr const WCHAR* g_wszWMSeekable = L"Seekable";
inline constexpr const WCHAR* g_wszWMBroadcast = L"Broadcast";
inline constexpr const WCHAR* g_wszWMDuration = L"Duration";
inline constexpr const WCHAR* g_wszWMNumberOfFrames = L"NumberOfFrames";
inline constexpr const WCHAR* g_wszWMVideoFrameRate = L"WM/VideoFrameRate";
inline constexpr const WCHAR* g_wszVideoSampleDurations = L"VideoSampleDurations";

// A sample's bytes; they stay valid until the sample is released.
class INSSBuffer : public IUnknown {
public:
    STDMETHOD(GetLength)(DWORD* pdwLength) = 0;
    STDMETHOD(SetLength)(DWORD dwLength) = 0;
    STDMETHOD(GetMaxLength)(DWORD* pdwLength) = 0;
    STDMETHOD(GetBuffer)(BYTE** ppdwBuffer) = 0;
    STDMETHOD(GetBufferAndLength)(BYTE** ppdwBuffer, DWORD* pdwLength) = 0;
};

class IWMMediaProps : public IUnknown {
public:
    STDMETHOD(GetType)(GUID* pguidType) = 0;
    // With pType null only *pcbType is set, to the bytes the media type
    // needs; ASF_E_BUFFERTOOSMALL when *pcbType is less than that.
    STDMETHOD(GetMediaType)(WM_MEDIA_TYPE* pType, DWORD* pcbType) = 0;
    // The output's type is fixed: NS_E_INVALID_OUTPUT_FORMAT for any other.
    STDMETHOD(SetMediaType)(WM_MEDIA_TYPE* pType) = 0;
};

class IWMOutputMediaProps : public IWMMediaProps {
public:
    // Outputs belong to no group and no connection: empty names.
    STDMETHOD(GetStreamGroupName)(WCHAR* pwszName, WORD* pcchName) = 0;
    STDMETHOD(GetConnectionName)(WCHAR* pwszName, WORD* pcchName) = 0;
};

class IWMSyncReader : public IUnknown {
public:
    // NS_E_FILE_OPEN_FAILED when the file cannot be read, ASF_E_BADFILE when
    // it is no ASF file this layer reads, E_ACCESSDENIED when its content is
    // encrypted, NS_E_INVALID_REQUEST when a file is open already.
    STDMETHOD(Open)(const WCHAR* pwszFilename) = 0;
    STDMETHOD(Close)() = 0;
    // cnsDuration 0: to the end; other durations are refused (NS_E_INVALID_REQUEST).
    STDMETHOD(SetRange)(QWORD cnsStartTime, LONGLONG cnsDuration) = 0;
    // cFramesToRead 0: to the end; NS_E_INVALID_REQUEST for a stream without
    // frames (no video) or another count.
    STDMETHOD(SetRangeByFrame)(WORD wStreamNum, QWORD qwFrameNumber, LONGLONG cFramesToRead) = 0;
    // The next sample of stream wStreamNum (a video stream). NS_E_NO_MORE_SAMPLES
    // past its last frame; NS_E_FILE_READ when the file no longer holds what
    // it held at opening; NS_E_INVALID_DATA when its frame cannot be decoded.
    STDMETHOD(GetNextSample)(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime, QWORD* pcnsDuration,
                             DWORD* pdwFlags, DWORD* pdwOutputNum, WORD* pwStreamNum) = 0;
    STDMETHOD(GetOutputCount)(DWORD* pcOutputs) = 0;
    STDMETHOD(GetOutputProps)(DWORD dwOutputNum, IWMOutputMediaProps** ppOutput) = 0;
    STDMETHOD(GetStreamNumberForOutput)(DWORD dwOutput, WORD* pwStreamNum) = 0;
    STDMETHOD(GetOutputNumberForStream)(WORD wStreamNum, DWORD* pdwOutput) = 0;
    // "VideoSampleDurations" (WMT_TYPE_BOOL) on a video output: GetNextSample
    // then gives each frame's duration (else 0). Other settings:
    // NS_E_UNSUPPORTED_PROPERTY.
    STDMETHOD(SetOutputSetting)(DWORD dwOutputNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type, const BYTE* pValue,
                                WORD cbLength) = 0;
};

class IWMHeaderInfo : public IUnknown {
public:
    STDMETHOD(GetAttributeCount)(WORD wStreamNum, WORD* pcAttributes) = 0;
    // With pValue null only *pcbLength is set; ASF_E_BUFFERTOOSMALL when
    // *pcbLength is less than the value's bytes; ASF_E_NOTFOUND for a name
    // the header does not hold (or a header that could not be read).
    STDMETHOD(GetAttributeByName)(WORD* pwStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType, BYTE* pValue,
                                  WORD* pcbLength) = 0;
};

// Reads only: the header of a file opened here is never written.
class IWMMetadataEditor : public IUnknown {
public:
    // NS_E_FILE_OPEN_FAILED, ASF_E_BADFILE as for the reader.
    STDMETHOD(Open)(const WCHAR* pwszFilename) = 0;
    STDMETHOD(Close)() = 0;
    STDMETHOD(Flush)() = 0;
};

extern "C" {
// pUnkCert and dwRights are ignored (no rights management).
HRESULT WMCreateSyncReader(IUnknown* pUnkCert, DWORD dwRights, IWMSyncReader** ppSyncReader);
HRESULT WMCreateEditor(IWMMetadataEditor** ppEditor);
// Why the calling thread's last failing call of this layer failed ("" when
// none has): the layer's own words, beside the result code the call answered.
LPCSTR WMGetLastErrorText(void);
}
