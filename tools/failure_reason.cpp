#include "failure_reason.h"

#include "avi_layer_reason.h"

#include <cerrno>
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

} // namespace

void explainFailure(const std::string& name, std::int32_t frame)
{
    const std::string file = fileOf(name);
    struct stat status;
    std::string why;
    if (stat(file.c_str(), &status) != 0 || access(file.c_str(), R_OK) != 0)
        why = std::strerror(errno);
    else if (isAviName(name) && !(why = aviLayerReason(name, frame)).empty())
        why = "the AVI layer says: " + why;
    if (!why.empty())
        std::cerr << "tarvo: " << name << ": " << why << "\n";
}
