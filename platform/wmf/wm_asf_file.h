// An ASF file: its header, and the frame table of each of its video streams
// from one pass over its data packets at opening. The file stays open for
// reading the frames.
#pragma once

#include "asf_header.h"
#include "asf_packets.h"
#include "checked_file.h"

#include <cstdint>
#include <string>
#include <vector>

// One coded frame (media object) of a video stream, in stored order.
struct wm_coded_frame {
    std::int64_t pts;  // milliseconds from the presentation's start
    bool key;
    int size;          // bytes
    std::size_t firstFragment, fragments;  // where its bytes are: the stream's fragments
};

struct wm_stream_info {
    const asf_stream* properties;  // of the header
    WORD number;                   // the ASF stream number
    asf_stream_kind kind;
    std::vector<wm_coded_frame> frames;  // video only
    std::vector<asf_fragment> fragments;
};

class wm_asf_file {
public:
    // Throws wm_error: NS_E_FILE_OPEN_FAILED when the file cannot be read,
    // ASF_E_BADFILE when it is no ASF file read here, E_ACCESSDENIED
    // when its content is encrypted.
    explicit wm_asf_file(const std::string& path);
    wm_asf_file(const wm_asf_file&) = delete;
    wm_asf_file& operator=(const wm_asf_file&) = delete;

    const asf_header& header() const { return header_; }
    const std::vector<wm_stream_info>& streams() const { return streams_; }
    // Why the packets ended before the data did ("" when they did not).
    const std::string& damage() const { return damage_; }

    // The bytes of stored frame `stored` of `stream`, exactly its size.
    // Throws wm_error(NS_E_FILE_READ) when the file no longer holds them.
    void readFrame(const wm_stream_info& stream, std::size_t stored, unsigned char* bytes);

private:
    asf_header header_;
    checked_file file_;
    std::vector<wm_stream_info> streams_;
    std::string damage_;
};
