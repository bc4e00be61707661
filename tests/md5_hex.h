// MD5 digests of test data, to compare with ffmpeg's framemd5 lines.
#pragma once

#include <string>

// The MD5 digest of `bytes` in hexadecimal, as ffmpeg's framemd5 writes it.
std::string md5Hex(const std::string& bytes);
