/*
 * Keeps a per-thread copy of the last error text for WMGetLastErrorText.
 */
#include "wm_error.h"
#include "wmsdkidl.h"

#include <string>

namespace {
thread_local std::string lastErrorText;
}

void wm_keep_last_error(const char* text) { lastErrorText = text; }

LPCSTR WMGetLastErrorText(void) { return lastErrorText.c_str(); }
