// A few failures are raised as a bare message text instead of an exception
// object: the empty file list, the Sun raster reader's pixel sizes it cannot
// deliver, the BMP writer's pixel size. Callers may tell them apart by kind,
// and the exports do: only source creation reports such a text with its
// wording, every other export reports "unknown exception". Raising them
// through this one function keeps every such site deliberate and findable.
#pragma once

[[noreturn]] inline void throwText(const char* message)
{
    throw message;
}
