// Row converters: one row of `pixels` pixels from `from` (file or decoder
// layout) to `to` (image layout). Readers and sources use them to place file
// rows into images in one pass; img_util's in-place operations are loops over
// them. Blue-first pixels turn red-first by exchanging bytes 0 and 2.
#pragma once

#include <cstddef>

namespace img_rows {

// `to` and `from` must not overlap.
void copyRedFirst3(unsigned char* to, const unsigned char* from, std::size_t pixels);
// Bytes 0 and 2 exchanged, the fourth byte left in place; to == from is allowed.
void copyRedFirst4(unsigned char* to, const unsigned char* from, std::size_t pixels);
// Four-byte blue-first pixels to three-byte red-first ones, the fourth byte
// dropped; `to` and `from` must not overlap.
void copyRedFirstDropFourth(unsigned char* to, const unsigned char* from, std::size_t pixels);
// Two-byte pixels with their bytes exchanged (little-endian values on a
// big-endian host, and back); to == from is allowed.
void copySwapped2(unsigned char* to, const unsigned char* from, std::size_t pixels);
// One index byte per pixel through a 256-entry table; to == from is allowed.
void lookup(unsigned char* to, const unsigned char* from, std::size_t pixels, const unsigned char table[256]);
// One index byte per pixel expanded into three bytes (byte0[k], byte1[k],
// byte2[k]); `to` and `from` must not overlap.
void lookup3(unsigned char* to, const unsigned char* from, std::size_t pixels, const unsigned char byte0[256],
             const unsigned char byte1[256], const unsigned char byte2[256]);

} // namespace img_rows
