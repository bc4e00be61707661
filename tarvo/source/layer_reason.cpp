/*
 * Keeps one pending reason per thread, so a reason noted on one thread never shows up on another.
 */
#include "tarvo/source/layer_reason.h"

namespace layer_reason {

namespace {
thread_local std::string reason;
}

void note(const char* layer, const std::string& text)
{
    if (!text.empty())
        reason = std::string("the ") + layer + " layer says: " + text;
}

std::string take()
{
    std::string taken;
    // The swap empties the stored reason, so a second take returns "".
    taken.swap(reason);
    return taken;
}

void clear() { reason.clear(); }

} // namespace layer_reason
