// Video for Windows as the library includes it on Windows: the system's
// <vfw.h>, which stands on the types of <windows.h> without including it.
#pragma once

#include <windows.h>

#include_next <vfw.h>
