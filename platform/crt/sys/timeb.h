// Time of day with milliseconds, as the C run time's <sys/timeb.h> gives it.
// This folder comes before the system's directories on the include path, so
// <sys/timeb.h> is this header, not the C library's: the library uses only
// _ftime64 and __timeb64, which the C library's header does not have.
#pragma once

#include <cstdint>

struct __timeb64 {
    std::int64_t time;       // seconds since 1970-01-01 00:00:00 UTC
    unsigned short millitm;  // milliseconds, 0 to 999
    short timezone;          // minutes west of UTC; always 0 here
    short dstflag;           // always 0 here
};

void _ftime64(struct __timeb64* now);
