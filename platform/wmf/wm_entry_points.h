// Where decoding a video stream may start so that every picture from a key
// frame on is the one that decoding from the first frame gives.
//
// Most key frames are such places. libavcodec's WMV2 decoder is the
// exception when the stream's codec data turns its loop filter on: an
// intra picture coded in macroblocks filters its block edges as the
// macroblock types stored with its picture buffer say, yet never sets them,
// so it reads those of the picture that used the buffer before it. The
// decoder cycles three buffers (the picture being decoded and the two it
// keeps), and a P picture sets every type from its skip map, which its
// header codes without reference to other pictures. So the key frame comes
// out as in order when a fresh decoder starts three pictures earlier, at a P
// picture, and the pictures before the key frame are discarded; where the
// picture there is itself intra, the start goes three pictures further
// back. A P picture whose macroblocks are all skipped takes no buffer: a
// frame small enough to be one does not count as a picture.
#pragma once

#include "wm_asf_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct wm_entry_point {
    std::int64_t key;    // the stored place of the first frame it gives
    std::int64_t start;  // where a fresh decoder starts (at or before key); the pictures before key are not the frames'
};

// Whether the stream's decoder carries state across key frames (the WMV2
// loop filter above), so that each start needs a fresh decoder: a flushed
// one keeps the tables that state lives in.
bool wmCarriesStateAcrossKeys(AVCodecID codec, const unsigned char* codecData, std::size_t codecBytes);

// The entry points of a stream in stored order, the first frame's first.
// `codecData` is the stream's codec data (the bytes after its bitmap header).
std::vector<wm_entry_point> wmEntryPoints(AVCodecID codec, const unsigned char* codecData, std::size_t codecBytes,
                                          std::int32_t width, std::int32_t height,
                                          const std::vector<wm_coded_frame>& frames);
