// File names arrive as wide strings (the caller widened its narrow name with
// mbstowcs, or byte by byte where the locale cannot) and are opened by their
// narrow form.
#pragma once

#include "objbase.h"

#include <string>

// The narrow name of `wide` by wcstombs; when the locale cannot express it,
// each lone low surrogate U+DC80 to U+DCFF as the byte 0x80 to 0xFF, and
// each other wide character below 256 as the byte of that value (the
// widening a locale refuses, byte by byte, is undone that way). Throws
// wm_error(NS_E_FILE_OPEN_FAILED) for a name that has no narrow form at all.
std::string wm_narrow_name(const WCHAR* wide);
