/*
 * Lists a directory's entries with the C runtime's find functions and returns them as full paths,
 * sorted by name.
 */
#include "tarvo/sequence/util_fs_dir.h"

#include "tarvo/source/diagnostic_line.h"

#include <io.h>

#include <algorithm>
#include <stdexcept>

namespace util_fs {

bool readDir(const std::string& name, std::vector<std::string>& list)
{
    writeDiagnostic("Beware, util_fs::readDir not tested\n");
    std::string dir = name;
    // The trailing slash lets both the search pattern and each listed path read directory/entry;
    // an empty name becomes "/".
    if (dir.empty() || dir.back() != '/')
        dir += "/";

    struct _finddata64i32_t match;
    const std::intptr_t search = _findfirst64i32((dir + "*.*").c_str(), &match);
    if (search == -1)
        return false;
    do {
        // Skips every name that starts with a dot, "." and ".." among them.
        if (match.name[0] != '.')
            list.push_back(dir + match.name);
    } while (_findnext64i32(search, &match) == 0);
    // Sorts the whole list, including any entries the caller put in before.
    std::sort(list.begin(), list.end());
    _findclose(search);
    return true;
}

bool isDir(const std::string& /*path*/)
{
    throw std::runtime_error("util_fs::isDir not implemented");
}

} // namespace util_fs
