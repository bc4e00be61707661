/*
 * Chooses and builds the file source for a name from the vs_file registry, by the name's form and
 * then its extension.
 */
#include "tarvo/source/vs_file_util.h"

#include "tarvo/source/registry.h"
#include "tarvo/source/util_fs.h"

#include <cstring>
#include <stdexcept>

namespace vs_file_util {

vs_file* create(const char* name)
{
    const std::size_t length = std::strlen(name);
    // A name that ends in the platform's directory separator goes to the directory source before
    // any extension test.
    if (length > 0 && name[length - 1] == util_fs::dirSeparator())
        return util::registry::create<vs_file>(directoryKey, vs_file_args{name});
    if (!std::strchr(name, '.'))
        throw std::runtime_error("vs_file_util::create - got file without extension");

    auto creator = util::registry::find<vs_file>(util_fs::extension(name));
    if (creator != util::registry::end<vs_file>())
        return util::registry::create<vs_file>(creator, vs_file_args{name});
    // This is reached only for an extension no creator claims.
    return util::registry::create<vs_file>(stillImageKey, vs_file_args{name});
}

} // namespace vs_file_util
