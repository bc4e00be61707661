/*
 * Reads checked byte ranges and RIFF chunk headers: avi_read throws on a short read,
 * avi_read_chunk returns false, and avi_fourcc_text renders a fourcc for messages.
 */
#include "avi_riff.h"

#include "byte_order.h"

std::string avi_fourcc_text(DWORD fourcc)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, matching the characters as stored; unprintable bytes show as '?'.
        const unsigned char c = static_cast<unsigned char>(fourcc >> (8 * i));
        text += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return text;
}

void avi_read(checked_file& file, std::int64_t offset, void* buffer, std::size_t bytes)
{
    if (!file.readAt(offset, buffer, static_cast<std::int64_t>(bytes)))
        throw avi_error(AVIERR_FILEREAD, "can't read " + std::to_string(bytes) + " bytes at offset " +
                                             std::to_string(offset) + " of a file of " + std::to_string(file.size()) +
                                             " bytes");
}

bool avi_chunk::isList() const { return id == avi_fourcc("LIST") || id == avi_fourcc("RIFF"); }

bool avi_read_chunk(checked_file& file, std::int64_t offset, std::int64_t end, avi_chunk& chunk)
{
    unsigned char header[12];
    if (offset < 0 || end - offset < 8 || !file.readAt(offset, header, 8))
        return false;
    chunk.id = static_cast<DWORD>(readLE32(header));
    chunk.size = static_cast<std::uint32_t>(readLE32(header + 4));
    chunk.data = offset + 8;
    // Odd sizes are followed by a pad byte: a 5-byte chunk at offset 100 has data at 108 and the
    // next header at 114.
    chunk.next = chunk.data + chunk.size + (chunk.size & 1);
    chunk.form = 0;
    if (chunk.isList()) {
        // A list must hold its 4-byte form fourcc, read into the header's last 4 bytes.
        if (chunk.size < 4 || !file.readAt(chunk.data, header + 8, 4))
            return false;
        chunk.form = static_cast<DWORD>(readLE32(header + 8));
    }
    return true;
}
