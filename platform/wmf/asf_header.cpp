/*
 * Parses an ASF header object, from memory or from a file, into an asf_header. parse and read
 * check the outer object's GUID and declared size, then readObjects walks the child objects and
 * hands each recognised GUID to a reader that fills the streams, bit rates, frame times,
 * encryption note or attribute lists. The Header Extension's children are walked by a nested
 * readObjects call. Every reader checks lengths with need, and any break in the grammar throws
 * wm_error with ASF_E_BADFILE through bad. After parsing, find and count answer attribute queries
 * from the derived list first and the stored list second, and setFrameCount adds derived entries.
 */
#include "asf_header.h"

#include "checked_file.h"

#include "asferr.h"
#include "nserror.h"
#include "wm_error.h"

#include <cstdio>
#include <memory>
#include <set>

namespace {

// These are compared with what asf_read_guid decodes from the bytes; an object whose GUID matches
// none of them is stepped over by its size.
constexpr GUID headerObject = {0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr GUID filePropertiesObject = {0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID headerExtensionObject = {0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID contentDescriptionObject = {0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50}};
constexpr GUID extendedStreamPropertiesObject = {0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A}};
constexpr GUID metadataObject = {0xC5F8CBEA, 0x5BAF, 0x4877, {0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA}};
constexpr GUID metadataLibraryObject = {0x44231C94, 0x9498, 0x49D1, {0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54}};
constexpr GUID streamPropertiesObject = {0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID streamBitratePropertiesObject = {0x7BF875CE, 0x468D, 0x11D1, {0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2}};
constexpr GUID contentEncryptionObject = {0x2211B3FB, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}};
constexpr GUID extendedContentEncryptionObject = {0x298AE614, 0x2622, 0x4C17, {0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C}};
constexpr GUID videoMedia = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
constexpr GUID audioMedia = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

// Every object starts with a 16-byte GUID and an 8-byte size, 24 bytes in all; the header object
// adds a DWORD count and two bytes, for 30.
constexpr std::size_t objectHeaderBytes = 24;
constexpr std::size_t headerObjectBytes = 30;

// The values are assembled byte by byte, so they do not depend on alignment or host byte order;
// le32 of 01 02 00 00 is 0x0201.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) { return std::uint32_t(le16(p)) | std::uint32_t(le16(p + 2)) << 16; }
std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

// Every grammar failure ends here, so callers see one error code with a message naming the object
// and the field.
[[noreturn]] void bad(const std::string& what) { throw wm_error(ASF_E_BADFILE, "asf_header - " + what); }

// Checks that `need` bytes remain of `size` at `at`.
void need(std::size_t at, std::size_t need, std::size_t size, const char* object, const char* field)
{
    // Testing need > size - at, rather than at + need > size, keeps a huge need from wrapping; at
    // > size is tested first so the subtraction cannot underflow. With at 20, need 8 and size 24,
    // the check fails because 8 > 4.
    if (at > size || need > size - at)
        bad(std::string(object) + ": " + field + " needs " + std::to_string(need) + " bytes at byte " +
            std::to_string(at) + ", the object has " + std::to_string(size));
}

// Reads UTF-16LE code units, drops an odd last byte and removes trailing zero units (the
// terminators), so "ab" plus a terminator in 6 bytes gives "ab".
std::u16string utf16(const unsigned char* p, std::size_t bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        text += static_cast<char16_t>(le16(p + i));
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

// Appends the low `bytes` bytes of value, lowest first; putLe(out, 0x0102, 2) appends 02 01.
void putLe(std::vector<BYTE>& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A stored value as GetAttributeByName hands it out. File types: 0 text,
// 1 bytes, 2 boolean, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID.
asf_attribute valueOf(std::uint16_t type, const unsigned char* p, std::size_t bytes, const char* object)
{
    asf_attribute a;
    // Fixed-size types need at least `size` bytes and copy only the first `size`, so a DWORD
    // stored in 6 bytes keeps its first 4.
    const auto fixed = [&](WMT_ATTR_DATATYPE t, std::size_t size) {
        if (bytes < size)
            bad(std::string(object) + ": a value of type " + std::to_string(type) + " in " + std::to_string(bytes) +
                " bytes");
        a.type = t;
        a.value.assign(p, p + size);
    };
    switch (type) {
    // utf16 stripped the stored terminators, so one zero WCHAR is appended here; "ab" comes out as
    // 61 00 62 00 00 00 with a 2-byte WCHAR.
    case 0: {
        a.type = WMT_TYPE_STRING;
        for (char16_t c : utf16(p, bytes))
            putLe(a.value, static_cast<std::uint32_t>(static_cast<WCHAR>(c)), sizeof(WCHAR));
        putLe(a.value, 0, sizeof(WCHAR));
        break;
    }
    case 1:
        a.type = WMT_TYPE_BINARY;
        a.value.assign(p, p + bytes);
        break;
    case 2:  // 4 bytes in content descriptions, 2 in metadata objects; always 4 out
        if (bytes < 2)
            bad(std::string(object) + ": a boolean in " + std::to_string(bytes) + " bytes");
        a.type = WMT_TYPE_BOOL;
        // Any nonzero stored value becomes 1, so a 2-byte 0x0100 reads as true.
        putLe(a.value, (bytes >= 4 ? le32(p) : le16(p)) != 0 ? 1 : 0, 4);
        break;
    case 3: fixed(WMT_TYPE_DWORD, 4); break;
    case 4: fixed(WMT_TYPE_QWORD, 8); break;
    case 5: fixed(WMT_TYPE_WORD, 2); break;
    case 6: fixed(WMT_TYPE_GUID, 16); break;
    default: bad(std::string(object) + ": unknown value type " + std::to_string(type));
    }
    return a;
}

} // namespace

std::uint64_t asf_read_qword(const unsigned char* at) { return le64(at); }

// Data1, Data2 and Data3 are little-endian integers, and Data4 is the eight bytes in stored order.
GUID asf_read_guid(const unsigned char* at)
{
    GUID g;
    g.Data1 = le32(at);
    g.Data2 = le16(at + 4);
    g.Data3 = le16(at + 6);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = at[8 + i];
    return g;
}

asf_header asf_header::parse(const unsigned char* bytes, std::size_t size)
{
    // The size test comes first, so the GUID read never runs past the buffer.
    if (size < headerObjectBytes || asf_read_guid(bytes) != headerObject)
        bad("no ASF header object at the start");
    const std::uint64_t declared = le64(bytes + 16);
    // The declared size must cover the header object's own 30 bytes and fit the buffer; any bytes
    // after it are not parsed here.
    if (declared < headerObjectBytes || declared > size)
        bad("the header object claims " + std::to_string(declared) + " bytes, " + std::to_string(size) +
            " are there");
    asf_header h;
    h.size_ = declared;
    // The 30 fixed bytes are skipped, and the object count in them is not used: children are
    // walked by their sizes. Passing 30 as the offset makes error messages give positions from the
    // start of the header.
    h.readObjects(bytes + headerObjectBytes, static_cast<std::size_t>(declared) - headerObjectBytes,
                  headerObjectBytes, false);
    return h;
}

asf_header asf_header::read(const std::string& path)
{
    checked_file file(path);
    if (!file.isOpen())
        throw wm_error(NS_E_FILE_OPEN_FAILED, "asf_header - can't open " + path);
    // Only the fixed part is read first, so the declared size can be checked against the file size
    // before a buffer of that size is allocated.
    unsigned char start[headerObjectBytes];
    if (!file.read(start, sizeof start))
        bad("the file is shorter than a header object");
    if (asf_read_guid(start) != headerObject)
        bad("no ASF header object at the start");
    const std::uint64_t declared = le64(start + 16);
    if (declared < headerObjectBytes || declared > static_cast<std::uint64_t>(file.size()))
        bad("the header object claims " + std::to_string(declared) + " bytes, the file holds " +
            std::to_string(file.size()));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(declared));
    if (!file.readAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size())))
        throw wm_error(NS_E_FILE_READ, "asf_header - can't read the header of " + path);
    // parse checks the GUID and size again, this time on the whole buffer.
    return parse(bytes.data(), bytes.size());
}

void asf_header::readObjects(const unsigned char* at, std::size_t size, std::size_t offset, bool inExtension)
{
    // The loop stops once fewer than 24 bytes are left, and that remainder is ignored. size - pos
    // cannot underflow, because each object was checked to fit before pos moved past it.
    for (std::size_t pos = 0; size - pos >= objectHeaderBytes;) {
        const GUID type = asf_read_guid(at + pos);
        const std::uint64_t objectSize = le64(at + pos + 16);
        // A size under 24 would stall the loop or step it backwards, and one past the parent would
        // read outside it; with 100 bytes left, a claimed 120 throws.
        if (objectSize < objectHeaderBytes || objectSize > size - pos)
            bad("the object at byte " + std::to_string(offset + pos) + " claims " + std::to_string(objectSize) +
                " bytes, " + std::to_string(size - pos) + " are left in its parent");
        const unsigned char* data = at + pos + objectHeaderBytes;
        const std::size_t dataSize = static_cast<std::size_t>(objectSize) - objectHeaderBytes;
        // inExtension separates top-level objects from those inside the Header Extension, so a
        // known GUID at the wrong level is skipped like an unknown one.
        if (!inExtension && type == filePropertiesObject) {
            readFileProperties(data, dataSize);
        } else if (!inExtension && type == headerExtensionObject) {
            // Its fields are a GUID, a WORD and, at byte 18, the DWORD size of the nested objects,
            // which start at byte 22. The offset passed on is the nested objects' position from
            // the start of the header.
            need(0, 22, dataSize, "Header Extension", "its fields");
            const std::uint32_t extensionSize = le32(data + 18);
            need(22, extensionSize, dataSize, "Header Extension", "its objects");
            readObjects(data + 22, extensionSize, offset + pos + objectHeaderBytes + 22, true);
        } else if (!inExtension && type == contentDescriptionObject) {
            readContentDescription(data, dataSize);
        } else if (!inExtension && type == streamPropertiesObject) {
            readStreamProperties(data, dataSize);
        } else if (!inExtension && type == streamBitratePropertiesObject) {
            readStreamBitrates(data, dataSize);
        } else if (!inExtension && encryption_.empty() && type == contentEncryptionObject) {
            encryption_ = "the file's content is encrypted (Content Encryption Object)";
        } else if (!inExtension && encryption_.empty() && type == extendedContentEncryptionObject) {
            encryption_ = "the file's content is encrypted (Extended Content Encryption Object)";
        } else if (inExtension && type == extendedStreamPropertiesObject) {
            readExtendedStreamProperties(data, dataSize);
        } else if (inExtension && type == metadataObject) {
            readMetadata(data, dataSize, "Metadata");
        } else if (inExtension && type == metadataLibraryObject) {
            readMetadata(data, dataSize, "Metadata Library");
        }
        pos += static_cast<std::size_t>(objectSize);
    }
}

void asf_header::readFileProperties(const unsigned char* data, std::size_t size)
{
    // The last field read ends at byte 76; the 80 bytes include the maximum bit rate after it.
    need(0, 80, size, "File Properties", "its fields");
    hasFileProperties_ = true;
    playDuration_ = le64(data + 40);
    preroll_ = le64(data + 56);
    flags_ = le32(data + 64);
    minPacketSize_ = le32(data + 68);
    maxPacketSize_ = le32(data + 72);

    // The attributes the file properties answer, ahead of any stored copy.
    derived_.clear();
    asf_attribute seekable{WMT_TYPE_BOOL, {}}, broadcast{WMT_TYPE_BOOL, {}}, duration{WMT_TYPE_QWORD, {}};
    // Flag bit 2 means seekable and bit 1 broadcast; both are stored as 4-byte booleans, as
    // valueOf stores them.
    putLe(seekable.value, (flags_ & 2) ? 1 : 0, 4);
    putLe(broadcast.value, (flags_ & 1) ? 1 : 0, 4);
    // Play duration is in 100 ns units and preroll in ms, so preroll is scaled by 10000,
    // saturating rather than overflowing. A duration of 50,000,000 with a preroll of 3,000 ms
    // gives 20,000,000.
    const std::uint64_t preroll = preroll_ > UINT64_MAX / 10000 ? UINT64_MAX : preroll_ * 10000;
    // A preroll at or past the play duration gives 0, not a wrapped value.
    putLe(duration.value, playDuration_ > preroll ? playDuration_ - preroll : 0, 8);
    // Stream 0 stands for the file as a whole.
    derived_.emplace_back(std::make_pair(WORD(0), std::u16string(u"Seekable")), std::move(seekable));
    derived_.emplace_back(std::make_pair(WORD(0), std::u16string(u"Broadcast")), std::move(broadcast));
    derived_.emplace_back(std::make_pair(WORD(0), std::u16string(u"Duration")), std::move(duration));
}

void asf_header::readStreamProperties(const unsigned char* data, std::size_t size)
{
    const char* object = "Stream Properties";
    need(0, 54, size, object, "its fields");
    // The type-specific size is the DWORD at byte 40, and its data starts after the 54 fixed
    // bytes; the error correction data after it is not read.
    const std::size_t specificBytes = le32(data + 40);
    need(54, specificBytes, size, object, "the type-specific data");
    const unsigned char* specific = data + 54;
    asf_stream s;
    // Bits 0-6 of the flags WORD give the stream number and bit 15 the encryption flag, so 0x8003
    // is stream 3, encrypted.
    s.number = le16(data + 48) & 0x7F;
    s.encrypted = (le16(data + 48) & 0x8000) != 0;
    // A stream number already seen keeps its first object, so between a top-level Stream
    // Properties object and one embedded in Extended Stream Properties, whichever is met first
    // wins.
    for (const asf_stream& known : streams_)
        if (known.number == s.number)
            return;
    const GUID type = asf_read_guid(data);
    if (type == videoMedia) {
        s.kind = asf_stream_kind::video;
        // Video data starts with the encoded width, the encoded height, a byte, and the WORD
        // format size at byte 9: 11 bytes before the format block.
        need(0, 11, specificBytes, object, "the video format's size");
        const std::size_t formatBytes = le16(specific + 9);
        need(11, formatBytes, specificBytes, object, "the video format");
        if (formatBytes < 40)
            bad(std::string(object) + ": a video format of " + std::to_string(formatBytes) +
                " bytes, a bitmap header alone has 40");
        // Inside the 40-byte BITMAPINFOHEADER, the width is at 4, the height at 8, the bit count
        // at 14 and the compression at 16. The codec data runs from 40 to formatBytes, so a
        // 50-byte format leaves 10 bytes of codec data.
        const unsigned char* bitmap = specific + 11;
        s.width = static_cast<std::int32_t>(le32(bitmap + 4));
        s.height = static_cast<std::int32_t>(le32(bitmap + 8));
        s.bitCount = le16(bitmap + 14);
        s.compression = le32(bitmap + 16);
        s.codecData.assign(bitmap + 40, bitmap + formatBytes);
    } else if (type == audioMedia) {
        s.kind = asf_stream_kind::audio;
        // Only the first 16 bytes of WAVEFORMATEX are required; the channel count is at 2 and the
        // sample rate at 4.
        need(0, 16, specificBytes, object, "the audio format");
        s.channels = le16(specific + 2);
        s.samplesPerSecond = le32(specific + 4);
    }
    // Streams of other types are kept with kind other and no format fields.
    streams_.push_back(std::move(s));
}

void asf_header::readStreamBitrates(const unsigned char* data, std::size_t size)
{
    const char* object = "Stream Bitrate Properties";
    need(0, 2, size, object, "the count");
    // Each record is 6 bytes, a stream WORD and a bit rate DWORD; the whole table is checked
    // before the loop, so a count of 3 needs 18 bytes after the count.
    const unsigned count = le16(data);
    need(2, std::size_t(count) * 6, size, object, "the bit rates");
    for (unsigned i = 0; i < count; ++i)
        bitRate_[le16(data + 2 + 6 * i) & 0x7F] = le32(data + 4 + 6 * i);
}

void asf_header::readExtendedStreamProperties(const unsigned char* data, std::size_t size)
{
    // The 64 fixed bytes hold the bit rate at 16, the stream number at 48, the average time per
    // frame at 52, and the two counts at 60 and 62.
    need(0, 64, size, "Extended Stream Properties", "its fields");
    const WORD stream = le16(data + 48) & 0x7F;
    const std::uint64_t avg = le64(data + 52);
    // A value past INT64_MAX would turn negative as a REFERENCE_TIME, so it is stored as 0, the
    // same answer avgTimePerFrame gives for an unknown stream.
    avgTimePerFrame_[stream] = avg > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<REFERENCE_TIME>(avg);
    const DWORD bitRate = le32(data + 16);
    // A zero rate is not stored, so bitRate keeps answering 0 or a rate from another object.
    if (bitRate)
        bitRate_.emplace(stream, bitRate);

    // Its stream's names and payload extension systems, then, for a stream
    // the header names nowhere else, its Stream Properties object.
    const char* object = "Extended Stream Properties";
    const unsigned names = le16(data + 60), systems = le16(data + 62);
    std::size_t at = 64;
    // Names and systems are only stepped over, each checked before the next length is read, so at
    // never passes size; a 6-byte name moves at by 10.
    for (unsigned i = 0; i < names; ++i) {
        need(at, 4, size, object, "a stream name's length");
        const std::size_t nameBytes = le16(data + at + 2);
        need(at + 4, nameBytes, size, object, "a stream name");
        at += 4 + nameBytes;
    }
    for (unsigned i = 0; i < systems; ++i) {
        need(at, 22, size, object, "a payload extension system");
        const std::size_t infoBytes = le32(data + at + 18);
        need(at + 22, infoBytes, size, object, "a payload extension system's information");
        at += 22 + infoBytes;
    }
    // The embedded object is recognised only by its GUID in the bytes that remain; a GUID that
    // does not match leaves those bytes unread.
    if (size - at >= objectHeaderBytes && asf_read_guid(data + at) == streamPropertiesObject) {
        const std::uint64_t objectSize = le64(data + at + 16);
        if (objectSize < objectHeaderBytes || objectSize > size - at)
            bad(std::string(object) + ": its Stream Properties claim " + std::to_string(objectSize) + " bytes, " +
                std::to_string(size - at) + " are left");
        readStreamProperties(data + at + objectHeaderBytes, static_cast<std::size_t>(objectSize) - objectHeaderBytes);
    }
}

void asf_header::readContentDescription(const unsigned char* data, std::size_t size)
{
    const char* object = "Extended Content Description";
    need(0, 2, size, object, "the count");
    const unsigned count = le16(data);
    std::size_t at = 2;
    // Every record's lengths are checked before it is read. These attributes all belong to stream
    // 0, the file.
    for (unsigned i = 0; i < count; ++i) {
        need(at, 2, size, object, "a name length");
        const std::size_t nameBytes = le16(data + at);
        // The name and the 4 bytes of type and value length after it are checked together.
        need(at + 2, nameBytes + 4, size, object, "a name and value header");
        std::u16string name = utf16(data + at + 2, nameBytes);
        at += 2 + nameBytes;
        const std::uint16_t type = le16(data + at);
        const std::size_t valueBytes = le16(data + at + 2);
        need(at + 4, valueBytes, size, object, "a value");
        add(0, std::move(name), valueOf(type, data + at + 4, valueBytes, object));
        at += 4 + valueBytes;
    }
}

void asf_header::readMetadata(const unsigned char* data, std::size_t size, const char* object)
{
    need(0, 2, size, object, "the count");
    const unsigned count = le16(data);
    std::size_t at = 2;
    for (unsigned i = 0; i < count; ++i) {
        // A record's 12-byte header holds a WORD, the stream at 2, the name length at 4, the type
        // at 6 and a DWORD value length at 8. A record with a 10-byte name and a 4-byte value
        // therefore takes 26 bytes.
        need(at, 12, size, object, "a record header");
        const WORD stream = le16(data + at + 2);
        const std::size_t nameBytes = le16(data + at + 4);
        const std::uint16_t type = le16(data + at + 6);
        const std::size_t valueBytes = le32(data + at + 8);
        need(at + 12, nameBytes, size, object, "a name");
        // The name is checked first, so at + 12 + nameBytes is known to lie within size.
        need(at + 12 + nameBytes, valueBytes, size, object, "a value");
        // These values carry their own stream number, so an attribute can belong to a stream
        // rather than the file.
        add(stream, utf16(data + at + 12, nameBytes), valueOf(type, data + at + 12 + nameBytes, valueBytes, object));
        at += 12 + nameBytes + valueBytes;
    }
}

void asf_header::add(WORD stream, std::u16string name, asf_attribute attribute)
{
    // Attributes keep file order and duplicates; nothing is merged, and find returns the first
    // match.
    attributes_.emplace_back(std::make_pair(stream, std::move(name)), std::move(attribute));
}

REFERENCE_TIME asf_header::avgTimePerFrame(WORD stream) const
{
    const auto found = avgTimePerFrame_.find(stream);
    return found == avgTimePerFrame_.end() ? 0 : found->second;
}

DWORD asf_header::bitRate(WORD stream) const
{
    const auto found = bitRate_.find(stream);
    return found == bitRate_.end() ? 0 : found->second;
}

void asf_header::setFrameCount(WORD stream, QWORD frames)
{
    asf_attribute count{WMT_TYPE_QWORD, {}};
    putLe(count.value, frames, 8);
    // This appends to derived_, so a count set twice for a stream leaves both and find returns the
    // first. readFileProperties clears derived_, but it runs only inside parse.
    derived_.emplace_back(std::make_pair(stream, std::u16string(u"NumberOfFrames")), std::move(count));
}

const asf_attribute* asf_header::find(WORD stream, const std::u16string& name) const
{
    // derived_ is searched before attributes_, so a computed Seekable, Broadcast, Duration or
    // NumberOfFrames hides a stored attribute with the same stream and name. The name match is
    // exact, case included.
    for (const auto* list : {&derived_, &attributes_})
        for (const auto& a : *list)
            if (a.first.first == stream && a.first.second == name)
                return &a.second;
    return nullptr;
}

WORD asf_header::count(WORD stream) const
{
    // Each name is counted once across both lists, so a stored Duration hidden by the derived one
    // is not counted twice; the result saturates at 0xFFFF.
    std::set<std::u16string> names;
    for (const auto* list : {&derived_, &attributes_})
        for (const auto& a : *list)
            if (a.first.first == stream)
                names.insert(a.first.second);
    return static_cast<WORD>(names.size() > 0xFFFF ? 0xFFFF : names.size());
}
