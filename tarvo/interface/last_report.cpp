/*
 * Keeps each thread's last failure text; clearing it also drops any pending layer reason.
 */
#include "tarvo/interface/last_report.h"

#include "tarvo/source/layer_reason.h"

namespace last_report {

namespace {
// There is one copy per thread, so a failure on one thread never shows in another's report.
thread_local std::string report;
}

void clear()
{
    report.clear();
    layer_reason::clear();
}

void keep(const std::string& message)
{
    const std::string reason = layer_reason::take();
    report = reason.empty() ? message : message + "\n" + reason;
}

const std::string& text() { return report; }

} // namespace last_report
