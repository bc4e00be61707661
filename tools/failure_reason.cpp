#include "failure_reason.h"

#include "tarvo.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name ending in a separator is a directory source; the library adds that separator itself.
std::string fileOf(const std::string& name)
{
    std::string file = name;
    while (file.size() > 1 && (file.back() == '/' || file.back() == '\\'))
        file.pop_back();
    return file;
}

// The layer's line of the last report: the line after the report's message,
// "the <layer> layer says: <text>"; "" when no layer gave a reason.
std::string layerReason()
{
    const std::int32_t length = ext_tarvo_lastReport(nullptr, 0);
    if (length <= 0)
        return "";
    std::string report(static_cast<std::size_t>(length) + 1, '\0');
    ext_tarvo_lastReport(&report[0], length + 1);
    report.resize(static_cast<std::size_t>(length));
    const std::string::size_type lineStart = report.rfind('\n');
    if (lineStart == std::string::npos)
        return "";  // the message alone
    const std::string line = report.substr(lineStart + 1);
    return line.compare(0, 4, "the ") == 0 && line.find(" layer says: ") != std::string::npos ? line : "";
}

void tell(const std::string& subject, const std::string& why)
{
    if (!why.empty())
        std::cerr << "tarvo: " << subject << ": " << why << "\n";
}

} // namespace

void explainFailure(const std::string& name)
{
    // Read before anything else calls the library, which would forget the report.
    const std::string layer = layerReason();
    const std::string file = fileOf(name);
    struct stat status;
    if (stat(file.c_str(), &status) != 0 || access(file.c_str(), R_OK) != 0)
        tell(name, std::strerror(errno));
    else
        tell(name, layer);
}

void explainLayerFailure(const std::string& subject) { tell(subject, layerReason()); }
