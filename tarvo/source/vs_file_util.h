#pragma once

#include "tarvo/source/vs_file.h"

namespace vs_file_util {

// The registry keys of the two sources a name's form chooses: the directory
// (a trailing backslash) and the still image (an extension no file source
// claims). Each holds a dot, which an extension (the text after the last
// dot) never does, so no name's extension finds them.
constexpr const char* directoryKey = ".directory";
constexpr const char* stillImageKey = ".still";

// Opens the source a name stands for: a trailing backslash is a directory, a
// registered extension its product, any other extension a still image.
// The caller owns the result.
vs_file* create(const char* name);

} // namespace vs_file_util
