#include "tarvo/image/img_rows.h"

namespace img_rows {

namespace {

// Byte j of a run of 3-byte pixels takes source byte j + 2, j or j - 2 as j
// is 0, 1 or 2 modulo 3. Written as three masked copies over blocks of 16
// pixels the loop needs no byte shuffles, and compilers turn it into vector
// code; a loop over pixels stays byte by byte and takes several times longer.
constexpr std::size_t blockBytes = 48;

struct blockMasks {
    constexpr blockMasks() : fromNext{}, fromSame{}, fromPrevious{}
    {
        for (std::size_t j = 0; j < blockBytes; ++j) {
            fromNext[j] = j % 3 == 0 ? 0xFF : 0;
            fromSame[j] = j % 3 == 1 ? 0xFF : 0;
            fromPrevious[j] = j % 3 == 2 ? 0xFF : 0;
        }
    }
    unsigned char fromNext[blockBytes], fromSame[blockBytes], fromPrevious[blockBytes];
};

constexpr blockMasks masks;

// Where the compiler can build the loop twice, once for 256-bit vectors and
// picked at load time on processors that have them, it does: a third less
// time per frame than 128-bit vectors, close to a plain copy.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define TARVO_WIDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef TARVO_WIDE_VECTOR_CLONES
#define TARVO_WIDE_VECTOR_CLONES
#endif

void copyPixel3(unsigned char* to, const unsigned char* from)
{
    const unsigned char blue = from[0], green = from[1], red = from[2];
    to[0] = red;
    to[1] = green;
    to[2] = blue;
}

} // namespace

TARVO_WIDE_VECTOR_CLONES
void copyRedFirst3(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    if (pixels == 0)
        return;
    const std::size_t bytes = pixels * 3;
    copyPixel3(to, from);
    // Blocks start at pixel 1, so that byte j - 2 lies in the row, and end
    // where byte j + 2 still does.
    std::size_t at = 3;
    for (; at + blockBytes + 2 <= bytes; at += blockBytes) {
        const unsigned char *previous = from + at - 2, *same = from + at, *next = from + at + 2;
        unsigned char* target = to + at;
        for (std::size_t j = 0; j < blockBytes; ++j)
            target[j] = static_cast<unsigned char>((next[j] & masks.fromNext[j]) | (same[j] & masks.fromSame[j]) |
                                                   (previous[j] & masks.fromPrevious[j]));
    }
    for (; at < bytes; at += 3)
        copyPixel3(to + at, from + at);
}

void copyRedFirst4(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, to += 4, from += 4) {
        const unsigned char blue = from[0], green = from[1], red = from[2], fourth = from[3];
        to[0] = red;
        to[1] = green;
        to[2] = blue;
        to[3] = fourth;
    }
}

void copyRedFirstDropFourth(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, to += 3, from += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

void copySwapped2(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, to += 2, from += 2) {
        const unsigned char low = from[0], high = from[1];
        to[0] = high;
        to[1] = low;
    }
}

void lookup(unsigned char* to, const unsigned char* from, std::size_t pixels, const unsigned char table[256])
{
    for (std::size_t i = 0; i < pixels; ++i)
        to[i] = table[from[i]];
}

void lookup3(unsigned char* to, const unsigned char* from, std::size_t pixels, const unsigned char byte0[256],
             const unsigned char byte1[256], const unsigned char byte2[256])
{
    for (std::size_t i = 0; i < pixels; ++i, to += 3) {
        const unsigned char k = from[i];
        to[0] = byte0[k];
        to[1] = byte1[k];
        to[2] = byte2[k];
    }
}

} // namespace img_rows
