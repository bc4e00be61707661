// The handle table of open sources, shared by every thread of the process.
//
// The table has its own lock, held only to insert, find or remove an entry;
// each entry has a lock of its own, which a caller holds across its work on
// that handle. So threads on different handles never wait for each other's
// decoding, and calls on one handle are served one after the other. An entry
// is held by shared ownership: a handle destroyed while another thread works
// on it goes when that work ends.
#pragma once

#include "tarvo/image/img_wrap.h"
#include "tarvo/source/vs_base.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct VSEntry {
    explicit VSEntry(boost::shared_ptr<vs_base> source) : source(std::move(source)) {}
    VSEntry(const VSEntry&) = delete;
    VSEntry& operator=(const VSEntry&) = delete;

    std::mutex lock;                      // held by the one call working on this handle
    bool fetched = false;                 // image holds a frame that getFrame has not handed out
    // Bytes of the frame format that getFmt last reported to each thread. A
    // caller sizes its buffer from that answer, so getFrame never copies more
    // for it, whatever size another thread sharing the handle was told.
    std::map<std::thread::id, std::int64_t> reportedBytes;
    boost::shared_ptr<vs_base> source;    // the only owner
    img_wrap image;                       // every frame of this handle lands here
};

class VSManager {
public:
    explicit VSManager(std::int32_t firstHandle = 0) : next(firstHandle) {}

    // Takes ownership of `source` (also when it throws) and stores it under
    // the next handle number; no number is handed out twice.
    std::int32_t create(vs_base* source);
    // Throws "VSManager::get - illegal index" for a handle not in the table.
    std::shared_ptr<VSEntry> get(std::int32_t handle) const;
    // A handle not in the table is ignored.
    void destroy(std::int32_t handle);

    static constexpr std::int32_t lastHandle = std::numeric_limits<std::int32_t>::max() - 1;

private:
    mutable std::mutex tableLock;
    std::map<std::int32_t, std::shared_ptr<VSEntry>> table;
    std::int32_t next;
};

// The process-wide table, defined first among the library's static objects.
extern VSManager vsManager;
