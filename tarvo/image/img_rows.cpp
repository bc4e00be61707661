#include "tarvo/image/img_rows.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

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
// time per frame than 128-bit vectors, close to a plain copy. Windows
// executables have no load-time choice of a function (no ifunc).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__has_attribute) && !defined(_WIN32)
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

// Where the processor has a byte shuffle (SSSE3), one shuffle per 16 bytes
// turns pixels red first: about twice as fast as the masked copies on rows
// that are still in the cache, as a decoder's are. Each function converts a
// leading run of whole pixels and returns how many; the caller does the rest.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TARVO_BYTE_SHUFFLE 1

bool haveByteShuffle()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// 5 pixels per step. Each step stores 16 bytes: the 16th, the next pixel's
// first byte as stored, is written again by the next step or by the caller.
__attribute__((target("ssse3"))) std::size_t shuffleRedFirst3(unsigned char* to, const unsigned char* from,
                                                               std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    const std::size_t bytes = pixels * 3;
    std::size_t at = 0;
    for (; at + 16 <= bytes; at += 15)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)), order));
    return at / 3;
}

// 4 pixels per step; each step reads its 16 bytes before it writes them, so `to` may be `from`.
__attribute__((target("ssse3"))) std::size_t shuffleRedFirst4(unsigned char* to, const unsigned char* from,
                                                               std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    std::size_t done = 0;
    for (; done + 4 <= pixels; done += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * done),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * done)), order));
    return done;
}

// 4 pixels per step into 12 bytes; each step stores 16, the last 4 written
// again by the next step or by the caller.
__attribute__((target("ssse3"))) std::size_t shuffleRedFirstDropFourth(unsigned char* to, const unsigned char* from,
                                                                        std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t done = 0;
    for (; 3 * done + 16 <= 3 * pixels && done + 4 <= pixels; done += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * done),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * done)), order));
    return done;
}
#endif

} // namespace

TARVO_WIDE_VECTOR_CLONES
void copyRedFirst3(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
#ifdef TARVO_BYTE_SHUFFLE
    if (haveByteShuffle()) {
        const std::size_t done = shuffleRedFirst3(to, from, pixels);
        for (std::size_t i = done; i < pixels; ++i)
            copyPixel3(to + 3 * i, from + 3 * i);
        return;
    }
#endif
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
#ifdef TARVO_BYTE_SHUFFLE
    if (haveByteShuffle()) {
        const std::size_t done = shuffleRedFirst4(to, from, pixels);
        to += 4 * done;
        from += 4 * done;
        pixels -= done;
    }
#endif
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
#ifdef TARVO_BYTE_SHUFFLE
    if (haveByteShuffle()) {
        const std::size_t done = shuffleRedFirstDropFourth(to, from, pixels);
        to += 3 * done;
        from += 4 * done;
        pixels -= done;
    }
#endif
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
