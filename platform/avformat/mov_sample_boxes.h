// The per-sample tables of one track of an MP4 or QuickTime file, read from
// its movie box: what the demuxer's index lacks to order a track's samples
// by presentation time without reading them.
#pragma once

#include "checked_file.h"

#include <cstdint>
#include <vector>

struct mov_track_samples {
    std::vector<std::uint32_t> sizes;              // stored order
    std::vector<std::int32_t> compositionOffsets;  // presentation minus decoding time; empty: none
};

// False when the file has no movie box, no such track, tables that are
// damaged or do not cover every sample, or other than `expectedSamples`
// samples (the demuxer's count, which bounds what is read); `samples` is
// then left as it was.
bool mov_read_track_samples(checked_file& file, std::uint32_t trackId, std::int64_t expectedSamples,
                            mov_track_samples& samples);

// Whether the samples the file's sample tables and fragment runs name are
// no more than its bytes: the demuxer gives each named sample an index
// entry, so a few bytes naming billions would take gigabytes. True for a
// file of other boxes (a Matroska file) and for boxes too large to check.
bool mov_samples_fit(checked_file& file);
