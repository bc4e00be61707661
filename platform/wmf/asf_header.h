// The ASF header object, read field by field from its bytes: the file
// properties (flags, play duration, preroll), each stream's average time per
// frame (Extended Stream Properties) and the attributes of the content
// descriptions (Extended Content Description, Metadata, Metadata Library).
//
// Grammar (all numbers little-endian):
//   header   = GUID(Header) QWORD(size) DWORD(count) BYTE BYTE object*
//   object   = GUID QWORD(size >= 24, within its parent) data
//   File Properties: GUID(file id) QWORD(file size) QWORD(creation)
//     QWORD(packets) QWORD(play duration, 100 ns) QWORD(send duration)
//     QWORD(preroll, ms) DWORD(flags: 1 broadcast, 2 seekable) ...
//   Header Extension: GUID WORD DWORD(data size) object*
//   Extended Stream Properties: QWORD QWORD DWORD*6 DWORD(max object size)
//     DWORD(flags) WORD(stream) WORD(language) QWORD(avg time per frame) ...
//   Extended Content Description: WORD(count) { WORD(name bytes) name
//     WORD(type) WORD(value bytes) value }*
//   Metadata, Metadata Library: WORD(count) { WORD WORD(stream)
//     WORD(name bytes) WORD(type) DWORD(value bytes) name value }*
// Names are UTF-16LE, zero-terminated. Every length is checked against what
// holds it before anything is read or allocated.
#pragma once

#include "wmsdkidl.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
    // 0 when the file gives none for the stream.
    REFERENCE_TIME avgTimePerFrame(WORD stream) const;

    // The attribute `name` of `stream` (0: the file): the file properties'
    // "Seekable", "Broadcast" and "Duration" first, then the content
    // descriptions in file order; null when absent.
    const asf_attribute* find(WORD stream, const std::u16string& name) const;
    WORD count(WORD stream) const;

private:
    void readObjects(const unsigned char* at, std::size_t size, std::size_t offset, bool inExtension);
    void readFileProperties(const unsigned char* data, std::size_t size);
    void readExtendedStreamProperties(const unsigned char* data, std::size_t size);
    void readContentDescription(const unsigned char* data, std::size_t size);
    void readMetadata(const unsigned char* data, std::size_t size, const char* object);
    void add(WORD stream, std::u16string name, asf_attribute attribute);

    QWORD size_ = 0;
    bool hasFileProperties_ = false;
    DWORD flags_ = 0;
    QWORD playDuration_ = 0;
    QWORD preroll_ = 0;
    std::map<WORD, REFERENCE_TIME> avgTimePerFrame_;
    using named_attributes = std::vector<std::pair<std::pair<WORD, std::u16string>, asf_attribute>>;
    named_attributes derived_;     // from the file properties
    named_attributes attributes_;  // from the content descriptions, in file order
};

// The header's ASF GUIDs as stored (little-endian fields).
GUID asf_read_guid(const unsigned char* at);
