/*
 * Tracks per thread whether CoInitialize already ran, answering S_FALSE on repeats.
 */
#include "objbase.h"

HRESULT CoInitialize(LPVOID)
{
    thread_local bool initialised = false;
    if (initialised)
        return S_FALSE;
    initialised = true;
    return S_OK;
}
