// File names arrive as wide strings (the caller widened its narrow name with
// mbstowcs) and are opened by their narrow form.
#pragma once

#include "objbase.h"

#include <string>

// The narrow name of `wide` by wcstombs; when the locale cannot express it,
// each wide character below 256 as the byte of that value (the widening the
// "C" locale refuses for bytes above 127 is undone that way). Throws
// wm_error(NS_E_FILE_OPEN_FAILED) for a name that has no narrow form at all.
std::string wm_narrow_name(const WCHAR* wide);
