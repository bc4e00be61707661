// The ASF header object, read field by field from its bytes: the file
// properties (flags, play duration, preroll, packet size), the streams (Stream
// Properties: kind, number, format), each stream's average time per frame and
// bit rate, the attributes of the content descriptions (Extended Content
// Description, Metadata, Metadata Library) and whether the content is
// encrypted.
//
// Grammar (all numbers little-endian):
//   header   = GUID(Header) QWORD(size) DWORD(count) BYTE BYTE object*
//   object   = GUID QWORD(size >= 24, within its parent) data
//   File Properties: GUID(file id) QWORD(file size) QWORD(creation)
//     QWORD(packets) QWORD(play duration, 100 ns) QWORD(send duration)
//     QWORD(preroll, ms) DWORD(flags: 1 broadcast, 2 seekable)
//     DWORD(min packet size) DWORD(max packet size) DWORD(max bit rate)
//   Stream Properties: GUID(stream type) GUID(error correction type)
//     QWORD(time offset) DWORD(type-specific bytes) DWORD(error correction
//     bytes) WORD(flags: 0-6 stream number, 15 encrypted) DWORD
//     type-specific data, error correction data
//   video type-specific data: DWORD(encoded width) DWORD(encoded height) BYTE
//     WORD(format bytes >= 40) BITMAPINFOHEADER codec data (the rest)
//   audio type-specific data: WAVEFORMATEX (WORD tag, WORD channels,
//     DWORD samples per second, ... at least 16 bytes)
//   Stream Bitrate Properties: WORD(count) { WORD(0-6 stream) DWORD(bit rate) }*
//   Content Encryption, Extended Content Encryption: present = encrypted
//   Header Extension: GUID WORD DWORD(data size) object*
//   Extended Stream Properties: QWORD QWORD DWORD(bit rate) DWORD*5 DWORD(max
//     object size) DWORD(flags) WORD(stream) WORD(language) QWORD(avg time per
//     frame) WORD(names) WORD(systems) { WORD WORD(bytes) name }*names
//     { GUID WORD DWORD(bytes) information }*systems [Stream Properties object]
//   Extended Content Description: WORD(count) { WORD(name bytes) name
//     WORD(type) WORD(value bytes) value }*
//   Metadata, Metadata Library: WORD(count) { WORD WORD(stream)
//     WORD(name bytes) WORD(type) DWORD(value bytes) name value }*
// Names are UTF-16LE, zero-terminated. Every length is checked against what
// holds it before anything is read or allocated.
#pragma once

#include "wmsdkidl.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class asf_stream_kind { video, audio, other };

// One Stream Properties object.
struct asf_stream {
    WORD number = 0;  // 1 to 127
    asf_stream_kind kind = asf_stream_kind::other;
    bool encrypted = false;
    // video: the format block's bitmap header and the codec data after it
    std::int32_t width = 0, height = 0;
    DWORD compression = 0;
    WORD bitCount = 0;
    std::vector<BYTE> codecData;
    // audio
    WORD channels = 0;
    DWORD samplesPerSecond = 0;
};

struct asf_attribute {
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> value;  // as GetAttributeByName hands it out
};

class asf_header {
public:
    // The header object at the start of `bytes`. Throws wm_error(ASF_E_BADFILE)
    // naming the object and the field that does not fit.
    static asf_header parse(const unsigned char* bytes, std::size_t size);
    // The header object of a file: never more bytes than the file holds.
    // Throws wm_error (NS_E_FILE_OPEN_FAILED, ASF_E_BADFILE).
    static asf_header read(const std::string& path);

    // Bytes of the header object (where the data object starts).
    QWORD size() const { return size_; }
    bool hasFileProperties() const { return hasFileProperties_; }
    DWORD flags() const { return flags_; }
    QWORD playDuration() const { return playDuration_; }
    QWORD prerollMs() const { return preroll_; }
    // The data packets' size: the File Properties' minimum, which must equal
    // its maximum (0 when the file gives none).
    DWORD packetSize() const { return minPacketSize_ == maxPacketSize_ ? minPacketSize_ : 0; }
    // The streams in the order of their Stream Properties objects; a number
    // met again is ignored.
    const std::vector<asf_stream>& streams() const { return streams_; }
    // 0 when the file gives none for the stream.
    REFERENCE_TIME avgTimePerFrame(WORD stream) const;
    DWORD bitRate(WORD stream) const;
    // Why the content cannot be read ("" when it can): the object that says
    // it is encrypted.
    const std::string& encryption() const { return encryption_; }

    // A stream's "NumberOfFrames" as counted in the data packets: answered
    // ahead of any stored one.
    void setFrameCount(WORD stream, QWORD frames);

    // The attribute `name` of `stream` (0: the file): the file properties'
    // "Seekable", "Broadcast" and "Duration" first, then the content
    // descriptions in file order; null when absent.
    const asf_attribute* find(WORD stream, const std::u16string& name) const;
    WORD count(WORD stream) const;

private:
    void readObjects(const unsigned char* at, std::size_t size, std::size_t offset, bool inExtension);
    void readFileProperties(const unsigned char* data, std::size_t size);
    void readStreamProperties(const unsigned char* data, std::size_t size);
    void readStreamBitrates(const unsigned char* data, std::size_t size);
    void readExtendedStreamProperties(const unsigned char* data, std::size_t size);
    void readContentDescription(const unsigned char* data, std::size_t size);
    void readMetadata(const unsigned char* data, std::size_t size, const char* object);
    void add(WORD stream, std::u16string name, asf_attribute attribute);

    QWORD size_ = 0;
    bool hasFileProperties_ = false;
    DWORD flags_ = 0;
    QWORD playDuration_ = 0;
    QWORD preroll_ = 0;
    DWORD minPacketSize_ = 0, maxPacketSize_ = 0;
    std::vector<asf_stream> streams_;
    std::map<WORD, REFERENCE_TIME> avgTimePerFrame_;
    std::map<WORD, DWORD> bitRate_;
    std::string encryption_;
    using named_attributes = std::vector<std::pair<std::pair<WORD, std::u16string>, asf_attribute>>;
    named_attributes derived_;     // from the file properties and the data packets
    named_attributes attributes_;  // from the content descriptions, in file order
};

// The header's ASF GUIDs as stored (little-endian fields).
GUID asf_read_guid(const unsigned char* at);
// A QWORD field as stored.
std::uint64_t asf_read_qword(const unsigned char* at);
