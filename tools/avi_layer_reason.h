// Why the AVI layer refuses a file, in the layer's own words.
//
// The library reports an AVI failure with its fixed message; the layer
// underneath keeps the reason. The tool links the layer itself and repeats
// the source's steps on the file to show that reason.
#pragma once

#include <cstdint>
#include <string>

// The layer's reason for refusing `name`, or for failing on `frame` (counted
// from the stream's first sample) when frame >= 0; "" when every step works.
std::string aviLayerReason(const std::string& name, std::int32_t frame = -1);

// True for names the library opens as AVI files.
bool isAviName(const std::string& name);
