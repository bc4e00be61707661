#include "mov_sample_boxes.h"

#include "byte_order.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace {

// A movie box larger than this (a day of video holds some tens of
// megabytes) is left to the demuxer's pass over the packets.
constexpr std::int64_t largestMovieBox = 256LL << 20;

struct span {
    const std::uint8_t* data;
    std::size_t size;
};

std::uint32_t be32(const std::uint8_t* p) { return static_cast<std::uint32_t>(readBE32(p)); }

// A box's size and header length from its first `available` bytes (at
// least 8), the box having `room` bytes (size 0: all of them); a box cut
// short by the end of its room gets what is there, and `cut`. False when
// the header is malformed.
bool boxSize(const std::uint8_t* p, std::size_t available, std::uint64_t room, std::uint64_t& size, std::size_t& header,
             bool& cut)
{
    size = be32(p);
    header = 8;
    if (size == 1) {
        if (available < 16)
            return false;
        size = (std::uint64_t(be32(p + 8)) << 32) | be32(p + 12);
        header = 16;
    } else if (size == 0) {
        size = room;
    }
    cut = size > room;
    size = std::min(size, room);
    return size >= header;
}

// Calls `visit` with each child box of `parent` (type, body) until it
// returns false; a box cut short by the end of its parent is visited with
// what is there, and is the last.
void forEachBox(span parent, const std::function<bool(const char*, span)>& visit)
{
    std::size_t at = 0;
    while (at + 8 <= parent.size) {
        std::uint64_t size = 0;
        std::size_t header = 0;
        bool cut = false;
        if (!boxSize(parent.data + at, parent.size - at, parent.size - at, size, header, cut))
            return;
        const char* type = reinterpret_cast<const char*>(parent.data + at + 4);
        if (!visit(type, span{parent.data + at + header, static_cast<std::size_t>(size) - header}) || cut)
            return;
        at += static_cast<std::size_t>(size);
    }
}

// The first child box of that type; data null when there is none.
span child(span parent, const char* type)
{
    span found{nullptr, 0};
    forEachBox(parent, [&](const char* t, span body) {
        if (std::memcmp(t, type, 4) != 0)
            return true;
        found = body;
        return false;
    });
    return found;
}

span path(span from, std::initializer_list<const char*> types)
{
    for (const char* type : types) {
        from = child(from, type);
        if (!from.data)
            break;
    }
    return from;
}

// The track header's track number (after version and flags, two times of 4 or 8 bytes).
bool trackNumber(span tkhd, std::uint32_t& number)
{
    if (tkhd.size < 4)
        return false;
    const std::size_t at = tkhd.data[0] == 1 ? 4 + 16 : 4 + 8;
    if (tkhd.size < at + 4)
        return false;
    number = be32(tkhd.data + at);
    return true;
}

bool readSizes(span stbl, std::vector<std::uint32_t>& sizes, std::int64_t expected)
{
    if (const span stsz = child(stbl, "stsz"); stsz.data) {
        if (stsz.size < 12)
            return false;
        const std::uint32_t common = be32(stsz.data + 4), count = be32(stsz.data + 8);
        if (count != expected)
            return false;
        if (common != 0) {
            sizes.assign(count, common);
            return true;
        }
        if (std::uint64_t(count) * 4 > stsz.size - 12)
            return false;
        sizes.resize(count);
        for (std::uint32_t k = 0; k < count; ++k)
            sizes[k] = be32(stsz.data + 12 + 4 * std::size_t(k));
        return true;
    }
    if (const span stz2 = child(stbl, "stz2"); stz2.data) {
        if (stz2.size < 12)
            return false;
        const unsigned bits = stz2.data[7];
        const std::uint32_t count = be32(stz2.data + 8);
        if (count != expected || (bits != 4 && bits != 8 && bits != 16) ||
            (std::uint64_t(count) * bits + 7) / 8 > stz2.size - 12)
            return false;
        sizes.resize(count);
        const std::uint8_t* table = stz2.data + 12;
        for (std::uint32_t k = 0; k < count; ++k)
            sizes[k] = bits == 16  ? (std::uint32_t(table[2 * k]) << 8) | table[2 * k + 1]
                       : bits == 8 ? table[k]
                                   : (k % 2 ? table[k / 2] & 0x0F : table[k / 2] >> 4);
        return true;
    }
    return false;
}

// Composition offsets are signed (a version 0 box's are read alike, as
// writers put negative offsets there too).
bool readCompositionOffsets(span stbl, std::size_t samples, std::vector<std::int32_t>& offsets)
{
    const span ctts = child(stbl, "ctts");
    if (!ctts.data)
        return true;
    if (ctts.size < 8)
        return false;
    const std::uint32_t entries = be32(ctts.data + 4);
    if (std::uint64_t(entries) * 8 > ctts.size - 8)
        return false;
    offsets.reserve(samples);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint8_t* entry = ctts.data + 8 + 8 * std::size_t(e);
        const std::uint32_t count = be32(entry);
        if (count > samples - offsets.size())
            return false;
        offsets.insert(offsets.end(), count, static_cast<std::int32_t>(be32(entry + 4)));
    }
    return offsets.size() == samples;
}

// Calls `visit` with each of the file's top-level boxes whose type is
// among `types` (4 characters each), its body read whole (at most
// largestMovieBox bytes; a box cut short by the end of the file with what
// is there), until it returns false; false when a box's header is
// malformed, a wanted box is too large or can't be read.
bool forEachTopBox(checked_file& file, const std::string& types,
                   const std::function<bool(const char*, span)>& visit)
{
    std::vector<std::uint8_t> body;
    // Box headers are read through a window of the file: small boxes follow one another.
    std::vector<std::uint8_t> window(std::size_t(1) << 16);
    std::int64_t windowAt = 0, windowBytes = 0;
    bool cut = false;
    for (std::int64_t at = 0; at + 8 <= file.size() && !cut;) {
        const std::int64_t available = std::min<std::int64_t>(16, file.size() - at);
        if (at < windowAt || at + available > windowAt + windowBytes) {
            windowAt = at;
            windowBytes = std::min<std::int64_t>(static_cast<std::int64_t>(window.size()), file.size() - at);
            if (!file.readAt(windowAt, window.data(), windowBytes))
                return false;
        }
        const std::uint8_t* header = window.data() + (at - windowAt);
        std::uint64_t size = 0;
        std::size_t headerBytes = 0;
        if (!boxSize(header, static_cast<std::size_t>(available), static_cast<std::uint64_t>(file.size() - at), size,
                     headerBytes, cut))
            return false;
        const char* type = reinterpret_cast<const char*>(header + 4);
        for (std::size_t t = 0; t + 4 <= types.size(); t += 4) {
            if (std::memcmp(type, types.data() + t, 4) != 0)
                continue;
            const std::int64_t bodyBytes = static_cast<std::int64_t>(size - headerBytes);
            if (bodyBytes > largestMovieBox)
                return false;
            body.resize(static_cast<std::size_t>(bodyBytes));
            if (!file.readAt(at + static_cast<std::int64_t>(headerBytes), body.data(), bodyBytes))
                return false;
            if (!visit(type, span{body.data(), body.size()}))
                return true;
        }
        at += static_cast<std::int64_t>(size);
    }
    return true;
}

// The samples a track's sample size box names.
std::uint64_t namedSamples(span trak)
{
    const span stbl = path(trak, {"mdia", "minf", "stbl"});
    if (!stbl.data)
        return 0;
    for (const char* type : {"stsz", "stz2"})
        if (const span box = child(stbl, type); box.data && box.size >= 12)
            return be32(box.data + 8);
    return 0;
}

} // namespace

bool mov_read_track_samples(checked_file& file, std::uint32_t trackId, std::int64_t expectedSamples,
                            mov_track_samples& samples)
{
    mov_track_samples found;
    bool ok = false;
    forEachTopBox(file, "moov", [&](const char*, span movie) {
        forEachBox(movie, [&](const char* type, span trak) {
            std::uint32_t number = 0;
            if (std::memcmp(type, "trak", 4) != 0 || !trackNumber(child(trak, "tkhd"), number) || number != trackId)
                return true;
            const span stbl = path(trak, {"mdia", "minf", "stbl"});
            ok = stbl.data && readSizes(stbl, found.sizes, expectedSamples) &&
                 readCompositionOffsets(stbl, found.sizes.size(), found.compositionOffsets);
            return false;
        });
        return false;
    });
    if (ok)
        samples = std::move(found);
    return ok;
}

bool mov_samples_fit(checked_file& file)
{
    // Files of other kinds (Matroska) are not walked as boxes.
    std::uint8_t first[8];
    if (file.size() < 8 || !file.readAt(0, first, 8))
        return true;
    static const char* const topLevel[] = {"ftyp", "styp", "moov", "moof", "mdat", "free",
                                           "skip", "wide", "pnot", "uuid", "sidx"};
    if (std::none_of(std::begin(topLevel), std::end(topLevel),
                     [&](const char* type) { return std::memcmp(first + 4, type, 4) == 0; }))
        return true;
    std::uint64_t named = 0;
    forEachTopBox(file, "moovmoof", [&](const char* type, span box) {
        forEachBox(box, [&](const char* childType, span part) {
            if (std::memcmp(type, "moov", 4) == 0 && std::memcmp(childType, "trak", 4) == 0)
                named += namedSamples(part);
            if (std::memcmp(type, "moof", 4) == 0 && std::memcmp(childType, "traf", 4) == 0)
                forEachBox(part, [&](const char* runType, span run) {
                    if (std::memcmp(runType, "trun", 4) == 0 && run.size >= 8)
                        named += be32(run.data + 4);
                    return true;
                });
            return true;
        });
        return true;
    });
    return named <= static_cast<std::uint64_t>(file.size());
}
