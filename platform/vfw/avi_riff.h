// Reading RIFF files: checked reads and the chunk headers found in them. Every read is bounded by the file's size, so a lying size
// field can never make us allocate or read beyond the file.
//
//   chunk  := fourcc, size (32-bit LE), data, one pad byte if size is odd
//   list   := 'LIST' or 'RIFF', size, form fourcc, chunks
#pragma once

#include "checked_file.h"
#include "vfw.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure inside the AVI layer: the result code its calls report, and why.
class avi_error : public std::runtime_error {
public:
    avi_error(HRESULT code, const std::string& what) : std::runtime_error(what), code(code) {}
    HRESULT code;
};

constexpr DWORD avi_fourcc(const char (&s)[5])
{
    return DWORD(BYTE(s[0])) | DWORD(BYTE(s[1])) << 8 | DWORD(BYTE(s[2])) << 16 | DWORD(BYTE(s[3])) << 24;
}

std::string avi_fourcc_text(DWORD fourcc);

// Exactly `bytes` bytes at `offset`; throws avi_error AVIERR_FILEREAD when
// they lie beyond the file or cannot be read.
void avi_read(checked_file& file, std::int64_t offset, void* buffer, std::size_t bytes);

struct avi_chunk {
    DWORD id;
    std::int64_t data;       // offset of the first data byte
    std::uint32_t size;      // size as the header declares it
    std::int64_t next;       // offset of the next chunk header (data + size + pad)
    bool isList() const;     // 'LIST' or 'RIFF': data starts with the form fourcc
    DWORD form;              // the form of a list, else 0
};

// The chunk whose header starts at `offset`, if its header lies before
// `end`; false when fewer than 8 bytes remain. The data may reach beyond
// `end` (a truncated or lying chunk): callers check `data + size` themselves.
bool avi_read_chunk(checked_file& file, std::int64_t offset, std::int64_t end, avi_chunk& chunk);
