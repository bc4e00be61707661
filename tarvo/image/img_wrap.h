// An image: a heap buffer of pixel rows together with its format.
//
// The buffer is reference counted so that a frame can be handed on without
// copying it (shareBits): images that share a buffer only read it, and the
// first write access through bits() gives the writer a copy of its own.
#pragma once

#include "tarvo/image/img_fmt.h"

#include <cstddef>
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
    // bits() for a caller that writes all szImage() bytes: a shared buffer is
    // left to its other owners instead of being copied first.
    unsigned char* bitsToOverwrite();
    // Copies szImage() bytes from `source` into the buffer.
    void copyBits(const void* source);

    // An image of `format` whose buffer is `bits`, memory the caller owns and
    // keeps alive (at least szImage() bytes) as long as this image holds it.
    // A reformat to another geometry or a share replaces it by a buffer of
    // the image's own; the caller's memory is never freed here.
    static img_wrap over(const img_fmt& format, unsigned char* bits);

    const img_fmt& fmt() const { return format_; }

private:
    img_wrap(const img_fmt& format, std::nullptr_t);  // no buffer yet
    void allocate();
    void release();
    void takeFormatOf(const img_wrap& other);

    img_fmt format_;
    std::shared_ptr<unsigned char[]> buffer_;
};
