// The exported functions: the only way into the library. Everything behind
// them throws; here every failure is caught, reported, kept as the calling
// thread's last report and turned into the function's fixed failure value.
//
// A call on a handle holds that handle's lock for its whole work, and no
// other lock: threads on different handles decode in parallel.
#include "tarvo.h"

#include "tarvo/interface/ext_tarvo_interface.h"
#include "tarvo/interface/last_report.h"
#include "tarvo/interface/vs_manager.h"
#include "tarvo/source/diagnostic_line.h"
#include "tarvo/source/registry.h"
#include "tarvo/source/vs_file_util.h"
#include "tarvo/source/vs_grab.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const char noText[] = "<none>";

// Reports the exception being handled: a standard exception with its
// description, a plain text message with its text where the caller takes
// such messages, anything else as "unknown exception". The last report keeps
// a text message's own words in either case.
void reportCaught(bool takesTextMessages)
{
    std::string message = "unknown exception";
    std::string printed = message;
    try {
        throw;
    } catch (const char* text) {
        if (text)
            message = text;
        if (takesTextMessages)
            printed = message;
    } catch (const std::exception& e) {
        printed = message = e.what();
    } catch (...) {
    }
    ext_tarvo_interface(printed);
    last_report::keep(message);
}

// Runs `body`; on any failure reports it and returns `failure`.
template <class Result, class Body>
Result guarded(Result failure, Body body)
{
    last_report::clear();
    try {
        return body();
    } catch (...) {
        reportCaught(false);
    }
    return failure;
}

// Runs `body` on the entry of `handle`, holding its lock.
template <class Result, class Body>
Result onHandle(std::int32_t handle, Result failure, Body body)
{
    return guarded(failure, [&] {
        const std::shared_ptr<VSEntry> entry = vsManager.get(handle);
        std::lock_guard<std::mutex> hold(entry->lock);
        return body(*entry);
    });
}

// The creation exports: the entry line first, whatever follows; then the
// source into the table.
template <class Build>
std::int32_t created(const std::string& entryLine, Build build)
{
    last_report::clear();
    writeDiagnostic(entryLine + "\n");
    try {
        return vsManager.create(build());
    } catch (...) {
        reportCaught(true);
    }
    return -1;
}

template <class Record>
Record& required(Record* record, const char* place)
{
    if (!record)
        throw std::runtime_error(std::string(place) + " - got a null record pointer");
    return *record;
}

} // namespace

extern "C" {

int32_t ext_tarvo_createVSFile(const char* name)
{
    return created(std::string("ext_tarvo_createVSFile: ") + (name ? name : "(null)"), [&]() -> vs_base* {
        if (!name)
            throw std::runtime_error("ext_tarvo_createVSFile - got a null name");
        return vs_file_util::create(name);
    });
}

int32_t ext_tarvo_createVSGrab(const char* /*name*/)
{
    last_report::clear();
    try {
        throw std::runtime_error("ext_tarvo_createGrab: unsupported operation");
    } catch (...) {
        reportCaught(true);
    }
    return -1;
}

int32_t ext_tarvo_createVSLive(const char* kind, int32_t driver, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    return created(std::string("ext_tarvo_createVSLive: ") + (kind ? kind : "(null)"), [&]() -> vs_base* {
        if (!kind)
            throw std::runtime_error("ext_tarvo_createVSLive - got a null kind");
        if (width < 1 || height < 1)
            throw std::runtime_error("ext_tarvo_createVSLive - got a picture of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels");
        img_check_size("ext_tarvo_createVSLive", width, height, bytesPerPixel);
        const img_fmt format(width, height, bytesPerPixel, 0);
        return util::registry::create<vs_grab>(kind, vs_grab_args{&format, driver, 0});
    });
}

int32_t ext_tarvo_lastReport(char* text, int32_t capacity)
{
    const std::string& report = last_report::text();
    if (text && capacity > 0) {
        const std::size_t copied = std::min<std::size_t>(report.size(), static_cast<std::size_t>(capacity) - 1);
        std::memcpy(text, report.data(), copied);
        text[copied] = '\0';
    }
    return static_cast<int32_t>(std::min<std::size_t>(report.size(), std::numeric_limits<int32_t>::max()));
}

int32_t ext_tarvo_destroy(int32_t handle)
{
    return guarded<int32_t>(-1, [&] {
        vsManager.destroy(handle);
        return 0;
    });
}

int32_t ext_tarvo_getFmt(int32_t handle, ext_tarvo_fmt* format)
{
    return onHandle<int32_t>(handle, -1, [&](VSEntry& entry) {
        ext_tarvo_fmt& out = required(format, "ext_tarvo_getFmt");
        entry.source->getFrame(entry.image);
        entry.fetched = true;
        const img_fmt& f = entry.image.fmt();
        out.width = f.width();
        out.height = f.height();
        out.szPixel = f.szPixel();
        out.szLine = f.szLine();
        entry.reportedBytes[std::this_thread::get_id()] = f.szImage();
        return 0;
    });
}

int32_t ext_tarvo_getFrame(int32_t handle, ext_tarvo_frame* frame)
{
    return onHandle<int32_t>(handle, -1, [&](VSEntry& entry) {
        ext_tarvo_frame& out = required(frame, "ext_tarvo_getFrame");
        if (!out.bits)
            throw std::runtime_error("ext_tarvo_getFrame - got a null frame buffer");
        const auto asked = entry.reportedBytes.find(std::this_thread::get_id());
        const std::int64_t reportedBytes = asked == entry.reportedBytes.end() ? -1 : asked->second;  // -1: never asked
        if (entry.fetched) {
            entry.fetched = false;
        } else if (reportedBytes >= 0 && entry.image.fmt().szImage() <= reportedBytes) {
            // Nothing fetched ahead, and the caller's buffer holds the format
            // last reported: a source that keeps that format writes the frame
            // straight into it, without a copy through the handle's image.
            img_wrap direct = img_wrap::over(entry.image.fmt(), out.bits);
            entry.source->getFrame(direct);
            if (direct.rawBits() == out.bits) {
                out.msDayUtc = entry.source->timestamp();
                return 0;
            }
            entry.image.shareBits(direct);  // another format, or the source's own buffer
        } else {
            entry.source->getFrame(entry.image);
        }
        const std::int64_t bytes = entry.image.fmt().szImage();
        if (reportedBytes >= 0 && bytes > reportedBytes)
            throw std::runtime_error("ext_tarvo_getFrame - the frame needs " + std::to_string(bytes) +
                                     " bytes, more than the " + std::to_string(reportedBytes) +
                                     " bytes of the format last reported; ask ext_tarvo_getFmt again");
        // Read access only: the image may share its buffer with the source.
        const unsigned char* bits = entry.image.rawBits() ? entry.image.rawBits() : entry.image.bits();
        std::memcpy(out.bits, bits, static_cast<std::size_t>(bytes));
        out.msDayUtc = entry.source->timestamp();
        return 0;
    });
}

int32_t ext_tarvo_seek(int32_t handle, int32_t position)
{
    return onHandle<int32_t>(handle, -1, [&](VSEntry& entry) {
        entry.source->seek(position);
        entry.fetched = false;  // the fetched frame belongs to the old position
        return 0;
    });
}

int32_t ext_tarvo_tell(int32_t handle)
{
    return onHandle<int32_t>(handle, -1, [](VSEntry& entry) { return entry.source->tell(); });
}

double ext_tarvo_fps(int32_t handle)
{
    return onHandle<double>(handle, 0.0, [](VSEntry& entry) { return entry.source->fps(); });
}

int32_t ext_tarvo_size(int32_t handle)
{
    return onHandle<int32_t>(handle, 0, [](VSEntry& entry) { return entry.source->size(); });
}

const char* ext_tarvo_type(int32_t handle)
{
    return onHandle<const char*>(handle, noText, [](VSEntry& entry) { return entry.source->type(); });
}

const char* ext_tarvo_asciiDescriptor(int32_t handle)
{
    return onHandle<const char*>(handle, noText, [](VSEntry& entry) { return entry.source->asciiDescriptor(); });
}

} // extern "C"
