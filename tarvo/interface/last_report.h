// The calling thread's last failure, as ext_tarvo_lastReport hands it out:
// the failure's message, then the layer's reason on a line of its own where a
// platform layer gave one.
#pragma once

#include <string>

namespace last_report {

// Forgets the last failure and any layer reason noted since; every export
// but ext_tarvo_lastReport begins with it.
void clear();
// Keeps `message`, followed by the layer reason noted during the call.
void keep(const std::string& message);
const std::string& text();

} // namespace last_report
