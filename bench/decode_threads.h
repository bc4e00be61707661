// The library's count of decoding threads, chosen per source: it reads
// TARVO_DECODE_THREADS when a source opens (1 = one thread, unset = every
// core), so setting it just before an opening chooses that source's threads
// and leaves sources already open as they are.
#pragma once

#include <cstdlib>

enum class decode_threads { all, one };

inline void chooseDecodeThreads(decode_threads threads)
{
    if (threads == decode_threads::one)
        setenv("TARVO_DECODE_THREADS", "1", 1);
    else
        unsetenv("TARVO_DECODE_THREADS");
}

inline const char* threadsName(decode_threads threads) { return threads == decode_threads::one ? "1 thread" : "all threads"; }
