// The Windows Media GUIDs are only declared by the headers, and no MinGW
// library defines them: with <initguid.h> first, this file does.
#include <initguid.h>

#include <wmsdk.h>
