// Why a platform layer refused: the AVI layer's last-error text, the Windows
// Media layer's, the capture layer's. A source that fails because its layer
// refused notes the reason before it throws; the exported interface adds it
// to the calling thread's last report. The library's own messages stay as
// they are; the reason is the layer's word beside them.
#pragma once

#include <string>

namespace layer_reason {

// Keeps "the <layer> layer says: <text>" for the calling thread; an empty
// text keeps nothing.
void note(const char* layer, const std::string& text);
// The calling thread's reason ("" when none), which it forgets.
std::string take();
void clear();

} // namespace layer_reason
