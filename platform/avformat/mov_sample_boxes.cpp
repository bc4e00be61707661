#include "mov_sample_boxes.h"

#include "byte_order.h"

#include <algorithm>
#include <cstring>
#include <functional>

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
// least 8), the box having `room` bytes at most (size 0: all of them);
// false when they don't fit.
bool boxSize(const std::uint8_t* p, std::size_t available, std::uint64_t room, std::uint64_t& size, std::size_t& header)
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
    return size >= header && size <= room;
}

// Calls `visit` with each child box of `parent` (type, body) until it
// returns false; false when a box's size runs past its parent.
bool forEachBox(span parent, const std::function<bool(const char*, span)>& visit)
{
    std::size_t at = 0;
    while (at + 8 <= parent.size) {
        std::uint64_t size = 0;
        std::size_t header = 0;
        if (!boxSize(parent.data + at, parent.size - at, parent.size - at, size, header))
            return false;
        const char* type = reinterpret_cast<const char*>(parent.data + at + 4);
        if (!visit(type, span{parent.data + at + header, static_cast<std::size_t>(size) - header}))
            return true;
        at += static_cast<std::size_t>(size);
    }
    return true;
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

} // namespace

bool mov_read_track_samples(checked_file& file, std::uint32_t trackId, std::int64_t expectedSamples,
                            mov_track_samples& samples)
{
    // The movie box, among the file's top-level boxes.
    std::vector<std::uint8_t> movie;
    for (std::int64_t at = 0; at + 8 <= file.size();) {
        std::uint8_t header[16];
        const std::int64_t available = std::min<std::int64_t>(16, file.size() - at);
        std::uint64_t size = 0;
        std::size_t headerBytes = 0;
        if (!file.readAt(at, header, available) ||
            !boxSize(header, static_cast<std::size_t>(available), static_cast<std::uint64_t>(file.size() - at), size,
                     headerBytes))
            return false;
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            const std::int64_t body = static_cast<std::int64_t>(size - headerBytes);
            if (body > largestMovieBox)
                return false;
            movie.resize(static_cast<std::size_t>(body));
            if (!file.readAt(at + static_cast<std::int64_t>(headerBytes), movie.data(), body))
                return false;
            break;
        }
        at += static_cast<std::int64_t>(size);
    }
    if (movie.empty())
        return false;

    mov_track_samples found;
    bool ok = false;
    forEachBox(span{movie.data(), movie.size()}, [&](const char* type, span trak) {
        std::uint32_t number = 0;
        if (std::memcmp(type, "trak", 4) != 0 || !trackNumber(child(trak, "tkhd"), number) || number != trackId)
            return true;
        const span stbl = path(trak, {"mdia", "minf", "stbl"});
        ok = stbl.data && readSizes(stbl, found.sizes, expectedSamples) &&
             readCompositionOffsets(stbl, found.sizes.size(), found.compositionOffsets);
        return false;
    });
    if (ok)
        samples = std::move(found);
    return ok;
}
