// The AVI file interface's calls over our container reader and decoders.
// Handles are reference-counted objects; a stream keeps its file's contents
// alive, and a frame decoder its stream. No failure leaves a call as an
// exception: each becomes its result code (or a null result).
#include "vfw.h"

#ifndef _WIN32
#include "avi_container.h"
#include "avi_decoder.h"
#include "bitmap_info_header.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

// The reference count starts at 1 for the handle AVIFileOpenA returns, and AVIFileRelease deletes
// the record when it reaches 0. Streams share the container, so they stay readable after their
// file is released.
struct IAVIFile {
    ULONG references = 1;
    std::shared_ptr<avi_container> container;
};

// Each stream handle has its own count, starting at 1. stream() uses number as a position in the
// container's stream list.
struct IAVIStream {
    ULONG references = 1;
    std::shared_ptr<avi_container> container;
    int number = 0;
    const avi_stream& stream() const { return container->streams()[static_cast<std::size_t>(number)]; }
};

// Holds one reference on its stream, taken by AVIStreamGetFrameOpen and given back by
// AVIStreamGetFrameClose.
struct IGetFrame {
    PAVISTREAM stream = nullptr;
    std::unique_ptr<avi_frame_decoder> decoder;
};

namespace {

// Only AVIFileOpenA checks this count; AVIFileExit never takes it below zero, so an unmatched Exit
// does not cancel a later Init.
int initialised = 0;

// Why the calling thread's last failing call failed.
thread_local std::string lastErrorText;

// The result code of a failure in flight (inside a catch), its reason kept.
HRESULT failureCode()
{
    // Rethrows the exception being handled, so this may only be called from inside a catch block.
    // The narrower handlers come before std::exception so they are not absorbed by it.
    try {
        throw;
    } catch (const avi_error& e) {
        lastErrorText = e.what();
        return e.code;
    } catch (const std::bad_alloc&) {
        lastErrorText = "out of memory";
        return AVIERR_MEMORY;
    } catch (const std::exception& e) {
        lastErrorText = e.what();
        return AVIERR_INTERNAL;
    } catch (...) {
        lastErrorText = "unknown failure";
        return AVIERR_INTERNAL;
    }
}

// Runs body, which must return an HRESULT, and turns any exception it throws into a result code
// with its reason stored.
template <class Body>
HRESULT guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return failureCode();
    }
}

// A __int128 holds any product of two 64-bit values, so callers compute exactly and only clamp at
// the end.
LONG clampToLong(__int128 value)
{
    if (value > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

// a * b / c rounded to the nearest, halves away from zero; c > 0.
__int128 mulDivRound(__int128 a, __int128 b, __int128 c)
{
    // Example: product 2000, c 30 gives (2000 + 15) / 30 = 67, since 66.67 rounds up. For a
    // negative product the magnitude is rounded, so -2000 gives -67.
    const __int128 product = a * b;
    return product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c);
}

// floor(a / c); c > 0.
__int128 floorDiv(__int128 a, __int128 c) { return a >= 0 ? a / c : -((-a + c - 1) / c); }

// Example: scale 1, rate 30, sample 2 gives 2 x 1000 / 30 = 66.67, which rounds to 67 ms. Callers
// make sure rate is not 0.
LONG sampleToTime(const avi_stream& s, __int128 sample)
{
    return clampToLong(mulDivRound(sample, __int128(s.scale) * 1000, s.rate));
}

} // namespace

extern "C" {

void AVIFileInit(void) { ++initialised; }

void AVIFileExit(void)
{
    if (initialised > 0)
        --initialised;
}

// Once ppfile is known to be valid, *ppfile is nulled before any other check, so every later
// failure leaves the caller with null.
HRESULT AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, LPCLSID /*lpHandler*/)
{
    if (!ppfile)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    if (!szFile)
        return AVIERR_BADPARAM;
    if (!initialised)
        return CO_E_NOTINITIALIZED;
    if (uMode & (OF_WRITE | OF_READWRITE | OF_CREATE))
        return AVIERR_READONLY;
    return guarded([&] {
        // The handle leaves the unique_ptr only after the container is built, so a throwing
        // constructor frees it and *ppfile stays null.
        std::unique_ptr<IAVIFile> file(new IAVIFile);
        file->container = std::make_shared<avi_container>(szFile);
        *ppfile = file.release();
        return AVIERR_OK;
    });
}

ULONG AVIFileRelease(PAVIFILE pfile)
{
    if (!pfile)
        return 0;
    // Answers the count left; at 0 the handle is deleted and must not be used again.
    const ULONG left = --pfile->references;
    if (left == 0)
        delete pfile;
    return left;
}

HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam)
{
    if (!ppavi)
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    if (!pfile)
        return AVIERR_BADHANDLE;
    if (lParam < 0)
        return AVIERR_BADPARAM;
    return guarded([&] {
        // Counts down over matching streams only. Example: fccType video and lParam 1 skips the
        // first video stream and returns the second.
        LONG wanted = lParam;
        const std::vector<avi_stream>& streams = pfile->container->streams();
        for (const avi_stream& s : streams) {
            if (fccType != 0 && s.fccType != fccType)
                continue;
            if (wanted-- > 0)
                continue;
            std::unique_ptr<IAVIStream> stream(new IAVIStream);
            // The stream shares the container but takes no reference on the file handle.
            stream->container = pfile->container;
            stream->number = s.number;
            *ppavi = stream.release();
            return AVIERR_OK;
        }
        return AVIERR_NODATA;
    });
}

ULONG AVIStreamRelease(PAVISTREAM pavi)
{
    if (!pavi)
        return 0;
    const ULONG left = --pavi->references;
    if (left == 0)
        delete pavi;
    return left;
}

HRESULT AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi, LONG lSize)
{
    if (!pavi)
        return AVIERR_BADHANDLE;
    if (!psi || lSize < 0)
        return AVIERR_BADPARAM;
    const avi_stream& s = pavi->stream();
    AVISTREAMINFOA info;
    // Zeroing leaves dwCaps at 0 and keeps the last name byte 0, because strncpy copies at most 63
    // characters.
    std::memset(&info, 0, sizeof info);
    info.fccType = s.fccType;
    info.fccHandler = s.fccHandler;
    info.dwFlags = s.flags;
    info.wPriority = s.priority;
    info.wLanguage = s.language;
    info.dwScale = s.scale;
    info.dwRate = s.rate;
    info.dwStart = s.start;
    // Taken from AVIStreamLength, so for video this is the index's chunk count rather than the
    // header field.
    info.dwLength = static_cast<DWORD>(AVIStreamLength(pavi));
    info.dwInitialFrames = s.initialFrames;
    info.dwSuggestedBufferSize = s.suggestedBufferSize;
    info.dwQuality = s.quality;
    info.dwSampleSize = s.sampleSize;
    info.rcFrame.left = s.frame[0];
    info.rcFrame.top = s.frame[1];
    info.rcFrame.right = s.frame[2];
    info.rcFrame.bottom = s.frame[3];
    info.dwEditCount = 0;
    info.dwFormatChangeCount = 0;
    std::strncpy(info.szName, s.name.c_str(), sizeof info.szName - 1);
    // A smaller lSize copies a prefix of the record; a larger one copies only the record itself.
    std::memcpy(psi, &info, std::min<std::size_t>(sizeof info, static_cast<std::size_t>(lSize)));
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM pavi) { return pavi ? static_cast<LONG>(pavi->stream().start) : -1; }

LONG AVIStreamLength(PAVISTREAM pavi)
{
    if (!pavi)
        return -1;
    const avi_stream& s = pavi->stream();
    // A video stream has as many samples as its index has chunks, whatever
    // the header claims; other streams are taken at their header's word.
    if (s.fccType == streamtypeVIDEO)
        return clampToLong(s.index.size());
    // A header length above the LONG maximum is reported as that maximum.
    return static_cast<LONG>(std::min<DWORD>(s.length, std::numeric_limits<LONG>::max()));
}

LONG AVIStreamSampleToTime(PAVISTREAM pavi, LONG lSample)
{
    // A zero rate or scale would divide by zero in the conversion, so it answers -1 instead.
    if (!pavi || pavi->stream().rate == 0 || pavi->stream().scale == 0)
        return -1;
    return sampleToTime(pavi->stream(), lSample);
}

LONG AVIStreamTimeToSample(PAVISTREAM pavi, LONG lTime)
{
    if (!pavi || pavi->stream().rate == 0 || pavi->stream().scale == 0)
        return -1;
    const avi_stream& s = pavi->stream();
    // Kept in 128 bits, so start plus length cannot overflow.
    const __int128 first = AVIStreamStart(pavi);
    const __int128 end = first + AVIStreamLength(pavi);
    // Up to the first sample's own (rounded) time it is the first sample:
    // above 2000 samples a second that time may round up into the span of
    // the next one, and it must still convert back to the first.
    if (lTime <= sampleToTime(s, first))
        return clampToLong(first);
    // The sample whose span [n, n + 1) x scale / rate seconds holds the time.
    const __int128 sample = floorDiv(__int128(lTime) * s.rate, __int128(s.scale) * 1000);
    // Example: rate 30, scale 1, lTime 100 gives floor(3000 / 1000) = 3, whose span is 100 to
    // 133.3 ms. Times past the last span are held at end.
    return clampToLong(std::min(sample, end));
}

HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG /*lPos: formats do not change*/, LPVOID lpFormat, LONG* lpcbFormat)
{
    if (!pavi)
        return AVIERR_BADHANDLE;
    if (!lpcbFormat)
        return AVIERR_BADPARAM;
    const std::vector<unsigned char>& format = pavi->stream().format;
    // A null buffer is a size query; a negative *lpcbFormat is rejected only when bytes are to be
    // copied.
    if (!lpFormat) {
        *lpcbFormat = clampToLong(format.size());
        return AVIERR_OK;
    }
    if (*lpcbFormat < 0)
        return AVIERR_BADPARAM;
    // *lpcbFormat then holds the copied count, which the caller can compare with the size query to
    // detect truncation.
    const std::size_t copied = std::min<std::size_t>(format.size(), static_cast<std::size_t>(*lpcbFormat));
    std::memcpy(lpFormat, format.data(), copied);
    *lpcbFormat = static_cast<LONG>(copied);
    return AVIERR_OK;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted)
{
    if (!pavi)
        return nullptr;
    // Every failure answers null; exceptions leave their reason in lastErrorText through
    // failureCode.
    try {
        std::unique_ptr<IGetFrame> frame(new IGetFrame);
        // The decoder is opened before the layout check, so a stream that cannot be decoded fails
        // even when no layout is asked for.
        frame->decoder = avi_frame_decoder::open(pavi->container, pavi->number);
        if (lpbiWanted) {
            // Only the stream's own layout can be had.
            const std::vector<unsigned char>& f = pavi->stream().format;
            const bitmap_info_header stored = bitmap_info_header::read(f.data());
            BITMAPINFOHEADER own;
            own.biWidth = stored.width();
            own.biHeight = stored.height();
            own.biBitCount = static_cast<WORD>(stored.bitCount());
            // A zero width, height or bit count in the wanted header means any. Example: a wanted
            // header of 0 x 240 at 24 bits is accepted for a 320 x 240, 24-bit stream; BI_RLE8 is
            // refused.
            if ((lpbiWanted->biWidth != 0 && lpbiWanted->biWidth != own.biWidth) ||
                (lpbiWanted->biHeight != 0 && lpbiWanted->biHeight != own.biHeight) ||
                (lpbiWanted->biBitCount != 0 && lpbiWanted->biBitCount != own.biBitCount) ||
                (lpbiWanted->biCompression != BI_RGB && lpbiWanted->biCompression != BI_BITFIELDS)) {
                lastErrorText = "only the stream's own layout: " + std::to_string(own.biWidth) + " x " +
                                std::to_string(own.biHeight) + " pixels, " + std::to_string(own.biBitCount) +
                                " bits, uncompressed";
                return nullptr;
            }
        }
        // The stream reference is taken only after every check has passed, so a failed open leaves
        // the count unchanged.
        ++pavi->references;
        frame->stream = pavi;
        return frame.release();
    } catch (...) {
        failureCode();
        return nullptr;
    }
}

LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos)
{
    if (!pg)
        return nullptr;
    try {
        // Converts lPos to a zero-based sample in 64 bits, so subtracting the start cannot
        // overflow. Example: start 5 and lPos 7 give sample 2.
        const std::int64_t sample = std::int64_t(lPos) - AVIStreamStart(pg->stream);
        // The buffer belongs to the decoder and stays valid only until the next call on it.
        return const_cast<unsigned char*>(pg->decoder->frame(sample));
    } catch (...) {
        failureCode();
        return nullptr;
    }
}

// A per-thread string; the pointer stays valid until a later failure on this thread changes the
// text.
LPCSTR AVIGetLastErrorText(void) { return lastErrorText.c_str(); }

HRESULT AVIStreamGetFrameClose(PGETFRAME pg)
{
    if (!pg)
        return AVIERR_BADHANDLE;
    // The decoder is destroyed before the stream reference is given back, since that release may
    // delete the stream.
    pg->decoder.reset();
    AVIStreamRelease(pg->stream);
    delete pg;
    return AVIERR_OK;
}

} // extern "C"
#endif
