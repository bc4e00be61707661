#include "asf_packets.h"

#include "checked_file.h"

#include "asferr.h"
#include "nserror.h"
#include "wm_error.h"

#include <algorithm>
#include <map>

namespace {

constexpr GUID dataObject = {0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr std::size_t dataObjectBytes = 50;

// A media object larger than this cannot be handed to a decoder in one piece.
constexpr std::uint32_t largestObject = 0x7FFFFF00u;

// Where a packet breaks the grammar.
struct damaged {
    std::string what;
};

// Where the file ends inside a packet.
struct cut_short {};

// The fields of one packet, each checked against the bytes the packet has
// left, then against those the file holds of it.
class packet_fields {
public:
    packet_fields(const unsigned char* bytes, std::size_t size, std::size_t held)
        : bytes_(bytes), size_(size), held_(held)
    {
    }

    std::size_t at() const { return at_; }
    std::size_t left() const { return size_ - at_; }
    void limit(std::size_t size) { size_ = size; }

    std::uint32_t byte(const char* field) { return number(1, field); }
    std::uint32_t dword(const char* field) { return number(4, field); }
    // A field whose size a 2-bit length type gives.
    std::uint32_t typed(unsigned type, const char* field)
    {
        static const std::size_t sizes[] = {0, 1, 2, 4};
        return number(sizes[type & 3], field);
    }
    void skip(std::size_t bytes, const char* field)
    {
        check(bytes, field);
        at_ += bytes;
    }

private:
    void check(std::size_t bytes, const char* field) const
    {
        if (bytes > left())
            throw damaged{std::string(field) + " needs " + std::to_string(bytes) + " bytes at byte " +
                          std::to_string(at_) + ", " + std::to_string(left()) + " are left"};
        if (at_ > held_ || bytes > held_ - at_)
            throw cut_short{};
    }
    std::uint32_t number(std::size_t bytes, const char* field)
    {
        check(bytes, field);
        std::uint32_t value = 0;
        for (std::size_t i = bytes; i-- > 0;)
            value = value << 8 | bytes_[at_ + i];
        at_ += bytes;
        return value;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t held_;
    std::size_t at_ = 0;
};

// A part of a media object that a payload carries.
struct object_part {
    WORD stream;
    std::uint32_t number, offset, size;
    std::int64_t pts;
    bool key;
    std::int64_t at;  // in the file
    std::uint32_t bytes;
};

// One stream's media objects as their parts come in.
class object_assembly {
public:
    explicit object_assembly(asf_stream_objects& out) : out_(out) {}

    void add(const object_part& p)
    {
        if (p.offset == 0) {
            dropPending();
            if (p.size == 0)
                return;  // an object of nothing is no frame
            pending_ = true;
            number_ = p.number;
            object_ = asf_media_object{p.pts, p.key, p.size, out_.fragments.size(), 0};
            collected_ = 0;
        } else if (!pending_ || p.number != number_ || p.offset != collected_ || p.size != object_.size) {
            dropPending();  // a part missing or out of order: the object is broken off
            return;
        }
        if (p.bytes > object_.size - collected_) {
            dropPending();
            return;
        }
        if (p.bytes > 0) {
            out_.fragments.push_back({p.at, p.bytes});
            ++object_.fragments;
            collected_ += p.bytes;
        }
        if (collected_ == object_.size) {
            out_.objects.push_back(object_);
            pending_ = false;
        }
    }
    // An object begun and not completed leaves no trace.
    void dropPending()
    {
        if (pending_)
            out_.fragments.resize(object_.firstFragment);
        pending_ = false;
    }

private:
    asf_stream_objects& out_;
    bool pending_ = false;
    std::uint32_t number_ = 0;
    std::uint32_t collected_ = 0;
    asf_media_object object_{};
};

// The parts of media objects that one packet of `size` bytes carries, in
// their order, into `parts`; the file holds `held` bytes of it. Throws
// `damaged` where the packet breaks the grammar, `cut_short` where the file
// ends inside it (the parts before are whole).
void readPacket(const unsigned char* bytes, std::size_t size, std::size_t held, std::int64_t fileOffset,
                std::int64_t preroll, std::vector<object_part>& parts)
{
    packet_fields f(bytes, size, held);
    std::uint32_t lengthTypes = f.byte("the length types");
    if (lengthTypes & 0x80) {
        const std::uint32_t correction = lengthTypes;
        if (correction & 0x60)
            throw damaged{"an error correction of type " + std::to_string((correction >> 5) & 3)};
        f.skip(correction & 0x0F, "the error correction data");
        lengthTypes = f.byte("the length types");
        if (lengthTypes & 0x80)
            throw damaged{"error correction data where the length types belong"};
    }
    const std::uint32_t propertyTypes = f.byte("the property types");
    if ((propertyTypes >> 6) != 1)
        throw damaged{"a stream number of length type " + std::to_string(propertyTypes >> 6)};
    const std::uint32_t packetLength = f.typed(lengthTypes >> 5, "the packet length");
    f.typed(lengthTypes >> 1, "the sequence");
    const std::uint32_t padding = f.typed(lengthTypes >> 3, "the padding length");
    f.skip(6, "the send time and duration");
    // What the packet length leaves of the packet size is padding too.
    const std::size_t length = packetLength == 0 ? size : packetLength;
    if (length > size)
        throw damaged{"a packet length of " + std::to_string(length) + " in packets of " + std::to_string(size)};
    if (length < f.at() || padding > length - f.at())
        throw damaged{"padding of " + std::to_string(padding) + " bytes in a packet of " + std::to_string(length) +
                      " with " + std::to_string(f.at()) + " bytes of fields"};
    f.limit(length - padding);

    const bool several = lengthTypes & 1;
    std::uint32_t payloads = 1, payloadLengthType = 0;
    if (several) {
        const std::uint32_t flags = f.byte("the payload count");
        payloads = flags & 0x3F;
        payloadLengthType = flags >> 6;
    }
    for (std::uint32_t i = 0; i < payloads; ++i) {
        const std::uint32_t streamByte = f.byte("a payload's stream number");
        const WORD stream = static_cast<WORD>(streamByte & 0x7F);
        const bool key = (streamByte & 0x80) != 0;
        const std::uint32_t number = f.typed(propertyTypes >> 4, "a payload's object number");
        const std::uint32_t offset = f.typed(propertyTypes >> 2, "a payload's offset into its object");
        const std::uint32_t replicated = f.typed(propertyTypes, "a payload's replicated data length");
        if (replicated != 1 && replicated < 8)
            throw damaged{"replicated data of " + std::to_string(replicated) + " bytes"};
        std::uint32_t objectSize = 0, time = offset, step = 0;
        if (replicated == 1) {
            step = f.byte("a compressed payload's time step");
        } else {
            objectSize = f.dword("a payload's object size");
            time = f.dword("a payload's presentation time");
            f.skip(replicated - 8, "a payload's replicated data");
        }
        const std::uint32_t data = several ? f.typed(payloadLengthType, "a payload's length")
                                           : static_cast<std::uint32_t>(f.left());
        if (data > f.left())
            throw damaged{"a payload of " + std::to_string(data) + " bytes, " + std::to_string(f.left()) +
                          " are left"};
        if (objectSize > largestObject)
            throw damaged{"a media object of " + std::to_string(objectSize) + " bytes"};
        const std::size_t start = f.at();
        f.skip(data, "a payload's data");
        if (replicated != 1) {
            parts.push_back({stream, number, offset, objectSize, std::int64_t(time) - preroll, key,
                             fileOffset + static_cast<std::int64_t>(start), data});
            continue;
        }
        // Sub-payloads: whole objects, each a time step after the one before.
        packet_fields sub(bytes + start, data, data);
        for (std::uint32_t k = 0; sub.left() > 0; ++k) {
            const std::uint32_t objectBytes = sub.byte("a sub-payload's length");
            const std::size_t at = start + sub.at();
            sub.skip(objectBytes, "a sub-payload");
            parts.push_back({stream, number + k, 0, objectBytes, std::int64_t(time) + std::int64_t(k) * step - preroll,
                             key, fileOffset + static_cast<std::int64_t>(at), objectBytes});
        }
    }
}

} // namespace

asf_media_objects asf_read_media_objects(checked_file& file, const asf_header& header, const std::vector<WORD>& streams)
{
    const std::int64_t start = static_cast<std::int64_t>(header.size());
    unsigned char head[dataObjectBytes];
    if (!file.readAt(start, head, sizeof head))
        throw wm_error(ASF_E_BADFILE, "asf_packets - no data object after the header: the file ends at byte " +
                                          std::to_string(file.size()));
    if (asf_read_guid(head) != dataObject)
        throw wm_error(ASF_E_BADFILE, "asf_packets - no data object after the header, at byte " + std::to_string(start));
    const std::uint64_t packetSize = header.packetSize();
    if (packetSize == 0)
        throw wm_error(ASF_E_BADFILE, "asf_packets - the file properties give no fixed packet size");

    // A data object that claims more than the file holds was cut short: its
    // packets run to the end of the file.
    const std::uint64_t declared = asf_read_qword(head + 16);
    const std::uint64_t available = static_cast<std::uint64_t>(file.size() - start);
    const std::uint64_t end = declared >= dataObjectBytes && declared <= available ? declared : available;

    asf_media_objects result;
    result.streams.reserve(streams.size());
    std::map<WORD, object_assembly> assemblies;
    for (WORD number : streams) {
        result.streams.push_back(asf_stream_objects{number, {}, {}});
        assemblies.emplace(number, object_assembly(result.streams.back()));
    }
    // Times are DWORDs of milliseconds: a larger preroll only makes them all negative.
    const std::int64_t preroll = static_cast<std::int64_t>(std::min<QWORD>(header.prerollMs(), QWORD(1) << 33));
    std::vector<unsigned char> packet;
    std::vector<object_part> parts;
    // The last packet of a file cut short is read as far as the file holds it.
    for (std::uint64_t at = dataObjectBytes; at < end; at += packetSize) {
        const std::uint64_t held = std::min(end - at, packetSize);
        if (packet.empty())
            packet.resize(static_cast<std::size_t>(held));  // within the file
        const std::int64_t offset = start + static_cast<std::int64_t>(at);
        if (!file.readAt(offset, packet.data(), static_cast<std::int64_t>(held)))
            throw wm_error(NS_E_FILE_READ, "asf_packets - can't read the packet at byte " + std::to_string(offset));
        // A packet's parts count only when all of it reads.
        parts.clear();
        bool cut = false;
        try {
            readPacket(packet.data(), static_cast<std::size_t>(packetSize), static_cast<std::size_t>(held), offset,
                       preroll, parts);
        } catch (const damaged& d) {
            result.damage = "packet " + std::to_string(result.packets) + " at byte " + std::to_string(offset) + ": " +
                            d.what;
            break;
        } catch (const cut_short&) {
            cut = true;
        }
        for (const object_part& p : parts) {
            const auto found = assemblies.find(p.stream);
            if (found != assemblies.end())
                found->second.add(p);
        }
        if (cut)
            break;
        ++result.packets;
    }
    for (auto& a : assemblies)
        a.second.dropPending();
    return result;
}
