// An image: a heap buffer of pixel rows together with its format.
//
// The buffer is reference counted so that a frame can be handed on without
// copying it (shareBits): images that share a buffer only read it, and the
// first write access through bits() gives the writer a copy of its own.
#pragma once

#include "tarvo/image/img_fmt.h"

#include <memory>

class img_wrap {
public:
    // Default format (32 x 32, one byte per pixel), buffer allocated.
    img_wrap();
    explicit img_wrap(const img_fmt& format);
    img_wrap(const img_wrap& other);
    img_wrap& operator=(const img_wrap& other);
    ~img_wrap();

    // Keeps buffer, contents and pixel type when the geometry already matches;
    // otherwise takes the new format and a fresh (uncleared) buffer.
    void reformat(const img_fmt& format);

    // Like assignment (same format and pixel-type rule, same bytes), but takes
    // a share of the other's buffer instead of copying it. `other` must have a buffer.
    void shareBits(const img_wrap& other);

    // The buffer for writing; allocated first if there is none, copied first
    // if another image shares it.
    unsigned char* bits();
    // The buffer as it is (possibly null), for reading.
    const unsigned char* rawBits() const { return buffer_.get(); }
    // Copies szImage() bytes from `source` into the buffer.
    void copyBits(const void* source);

    const img_fmt& fmt() const { return format_; }

private:
    void allocate();
    void release();
    // bits() for a caller that writes all szImage() bytes: no copy of a shared buffer.
    unsigned char* bitsToOverwrite();
    void takeFormatOf(const img_wrap& other);

    img_fmt format_;
    std::shared_ptr<unsigned char[]> buffer_;
};
