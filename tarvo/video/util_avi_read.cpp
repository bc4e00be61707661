/*
 * Wraps the Video for Windows calls that open an AVI file, take its first video stream, read its
 * format record and decode its frames. The constructor obtains the file, stream, stream info,
 * start sample, length, frame decoder and format in that order, each step needing the previous
 * one. Any failure releases what was obtained through close and rethrows. Failures that the layer
 * itself reports first note its reason through layer_reason.
 */
#include "tarvo/video/util_avi_read.h"

#include "tarvo/source/diagnostic_line.h"
#include "tarvo/source/layer_reason.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include "windows_error_text.h"
#endif

namespace util {

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("util::AviRead::AviRead - ") + what); }

// Why the AVI layer refused a call that answered `result` (0 for a call
// that answers only null): the layer's own text. Windows keeps none; there
// the result is worded, and a null answer has no reason.
std::string layerReason(HRESULT result)
{
#ifdef _WIN32
    return windowsErrorText(static_cast<DWORD>(result));
#else
    static_cast<void>(result);
    return AVIGetLastErrorText();
#endif
}

// A step the AVI layer refused: its reason goes with the failure.
[[noreturn]] void layerFail(const char* what, HRESULT result)
{
    // note keeps nothing for an empty text, so in that case an earlier reason on this thread stays
    // in place.
    layer_reason::note("AVI", layerReason(result));
    fail(what);
}

} // namespace

AviRead::AviRead(const char* name) : format_(0)
{
    std::memset(&info_, 0, sizeof info_);
    try {
        const HRESULT opened = AVIFileOpenA(&file_, name, OF_READ, nullptr);
        // Writes the open result, then AVIERR_BADFORMAT and AVIERR_CLASSNOTREG's neighbour
        // REGDB_E_CLASSNOTREG, as signed decimals on one line in the form
        // result:badformat,classnotreg.
        writeDiagnostic(std::to_string(static_cast<std::int32_t>(opened)) + ':' +
                        std::to_string(static_cast<std::int32_t>(AVIERR_BADFORMAT)) + ',' +
                        std::to_string(static_cast<std::int32_t>(REGDB_E_CLASSNOTREG)) + '\n');
        if (opened != AVIERR_OK)
            layerFail("can't open AVI file!", opened);
        // Asks for the first video stream, whatever other streams come before it.
        const HRESULT found = AVIFileGetStream(file_, &stream_, streamtypeVIDEO, 0);
        if (found != AVIERR_OK)
            layerFail("can't open stream!", found);
        const HRESULT described = AVIStreamInfoA(stream_, &info_, sizeof info_);
        if (described != AVIERR_OK)
            layerFail("can't init stream!", described);

        const LONG first = AVIStreamStart(stream_);
        // With a rate, the start is turned into milliseconds, capped at 32767 ms and turned back
        // into a sample. For example, a start at 40000 ms is taken as the sample at 32767 ms.
        if (hasRate())
            startSample_ = AVIStreamTimeToSample(stream_, std::min<LONG>(AVIStreamSampleToTime(stream_, first), 32767));
        else
            startSample_ = first;  // no rate: no time to limit, the start as it stands
        // A negative length from the layer counts as no frames.
        frameCount_ = std::max<LONG>(AVIStreamLength(stream_), 0);

        // This call reports failure only with null, so 0 stands in for the result when the reason
        // is looked up.
        frame_ = AVIStreamGetFrameOpen(stream_, nullptr);
        if (!frame_)
            layerFail("can't initialise stream frame", 0);

        LONG size = 0;
        // A null buffer asks only for the record size, which is checked before the second call
        // reads into block.
        const HRESULT measured = AVIStreamReadFormat(stream_, 0, nullptr, &size);
        if (measured != AVIERR_OK)
            layerFail("error reading file format!", measured);
        // Refusing a negative size or one larger than the record keeps the read below within
        // block.
        if (size < 0 || size > util_bmp_BI::recordBytes)
            fail("unsupported format size!");
        // The record is filled from its first byte on: header, then palette.
        unsigned char block[util_bmp_BI::recordBytes] = {0};
        LONG read = size;
        // A read that returns fewer bytes than announced is refused.
        if (AVIStreamReadFormat(stream_, 0, block, &read) != AVIERR_OK || read != size)
            fail("error reading file format!");
        std::memcpy(format_.header.raw, block, util_bmp_BIH::bytes);
        std::memcpy(format_.paletteArea, block + util_bmp_BIH::bytes, sizeof format_.paletteArea);
        format_.defaultPaletteSize();
        format_.check();
        formatSize_ = size;
    } catch (...) {
        // close skips handles that are still null, so it works after a failure at any step.
        close();
        throw;
    }
}

AviRead::~AviRead() { close(); }

// Releases the handles in reverse order of opening and nulls them, so calling close again does
// nothing.
void AviRead::close()
{
    if (frame_)
        AVIStreamGetFrameClose(frame_);
    if (stream_)
        AVIStreamRelease(stream_);
    if (file_)
        AVIFileRelease(file_);
    frame_ = nullptr;
    stream_ = nullptr;
    file_ = nullptr;
}

double AviRead::fps() const
{
    if (!hasRate())
        return 0.0;
    // For example, a rate of 30000 and a scale of 1001 give about 29.97.
    return static_cast<double>(info_.dwRate) / static_cast<double>(info_.dwScale);
}

std::int32_t AviRead::sampleToTime(std::int32_t sample) const
{
    return hasRate() ? AVIStreamSampleToTime(stream_, sample) : 0;
}

const unsigned char* AviRead::getFrame(std::int64_t sample)
{
    // The range check comes before the narrowing to LONG, so an out-of-range position never wraps
    // into another sample.
    if (sample < INT32_MIN || sample > INT32_MAX)
        throw std::runtime_error("util::AviRead::getFrame - sample " + std::to_string(sample) + " out of range");
    const void* bitmap = AVIStreamGetFrame(frame_, static_cast<LONG>(sample));
    if (!bitmap) {
        // AVIStreamGetFrame answers only with null, so 0 is passed as the result.
        layer_reason::note("AVI", layerReason(0));
        throw std::runtime_error("util::AviRead::getFrame - the decoder yields no picture for sample " +
                                 std::to_string(sample));
    }
    return static_cast<const unsigned char*>(bitmap);
}

} // namespace util
