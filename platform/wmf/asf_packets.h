// The data object of an ASF file: its packets, read field by field, and the
// media objects (coded frames) of chosen streams put together from the
// payloads that carry their parts.
//
// Grammar (all numbers little-endian; "(t)" is a field whose size a 2-bit
// length type t gives: absent (0), BYTE (1), WORD (2), DWORD (3)):
//   data     = GUID(Data) QWORD(size) GUID(file id) QWORD(packets) WORD packet*
//              (the object follows the header object; a size of 0 or one
//              past the file's end: the packets run to the end of the file)
//   packet   = [correction] parsing payloads padding, exactly the File
//              Properties' packet size (its minimum, equal to its maximum)
//   correction = BYTE(bit 7 set; bits 0-3 length, bits 5-6 type 0) BYTE*length
//              (absent when the first byte's bit 7 is clear: it starts parsing)
//   parsing  = BYTE(bit 0 several payloads, bits 1-2 sequence type, 3-4 padding
//              length type, 5-6 packet length type, 7 clear)
//              BYTE(bits 0-1 replicated length type, 2-3 offset type, 4-5
//              object number type, 6-7 stream number type = 1)
//              packet length(t) sequence(t) padding length(t)
//              DWORD(send time) WORD(duration)
//   payloads = payload data                 (one payload: its data runs to the
//                                            padding)
//            | BYTE(bits 0-5 count, 6-7 payload length type)
//              { payload length(t) data }*count
//   payload  = BYTE(bits 0-6 stream, bit 7 key frame) object number(t)
//              offset into the object(t) replicated length(t) replicated data
//   replicated data, 8 bytes or more: DWORD(object size) DWORD(presentation
//              time, ms) extension data
//   replicated length 1 (compressed payload): the offset field holds the
//              presentation time, the byte the time step, and the data is
//              { BYTE(length) object }*, each a whole media object
// A packet length below the packet size leaves the rest as padding. A
// media object is complete when its parts, in order of their offsets, make
// its size; one broken off by a part missing or out of order is no frame.
// Every length is checked against what holds it before it is read; a
// packet that breaks the grammar ends the data there.
#pragma once

#include "asf_header.h"

#include <cstdint>
#include <string>
#include <vector>

class checked_file;

// Bytes of a media object where the file holds them.
struct asf_fragment {
    std::int64_t at;
    std::uint32_t bytes;
};

struct asf_media_object {
    std::int64_t pts;  // milliseconds, the preroll taken off
    bool key;
    std::uint32_t size;
    std::size_t firstFragment;  // into the stream's fragments
    std::size_t fragments;
};

struct asf_stream_objects {
    WORD number;
    std::vector<asf_media_object> objects;  // complete ones, in stored order
    std::vector<asf_fragment> fragments;
};

struct asf_media_objects {
    std::vector<asf_stream_objects> streams;  // in the order asked for
    std::uint64_t packets = 0;                // read, up to the end or the damage
    std::string damage;                       // why the data ended before its end ("" if it did not)
};

// The complete media objects of `streams` in the data object after the
// header. Throws wm_error(ASF_E_BADFILE) when no data object follows the
// header or the packet size is missing; NS_E_FILE_READ when the file
// cannot be read.
asf_media_objects asf_read_media_objects(checked_file& file, const asf_header& header, const std::vector<WORD>& streams);
