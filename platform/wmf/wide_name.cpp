/*
 * Turns a wide file name into the narrow path the file is opened by, first through the locale's
 * wcstombs and otherwise by undoing a byte-by-byte widening.
 */
#include "wide_name.h"

#include "native_path.h"
#include "nserror.h"
#include "wm_error.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <vector>

std::string wm_narrow_name(const WCHAR* wide)
{
    if (!wide)
        throw wm_error(E_POINTER, "no file name");
    const std::size_t length = std::wcslen(wide);
    // At most MB_LEN_MAX bytes per character plus a terminator, so the buffer fits any conversion
    // wcstombs can make.
    std::vector<char> narrow(length * MB_LEN_MAX + 1);
    const std::size_t converted = std::wcstombs(narrow.data(), wide, narrow.size());
    std::string name;
    if (converted != static_cast<std::size_t>(-1)) {
        name.assign(narrow.data(), converted);
    } else {
        // Byte by byte: U+DCE9 gives 0xE9, and so does U+00E9.
        for (std::size_t i = 0; i < length; ++i) {
            if (wide[i] >= 0xDC80 && wide[i] <= 0xDCFF)
                name += static_cast<char>(wide[i] - 0xDC00);
            else if (wide[i] >= 0 && wide[i] <= 255)
                name += static_cast<char>(wide[i]);
            else
                throw wm_error(NS_E_FILE_OPEN_FAILED, "a file name with characters the locale cannot express");
        }
    }
    return nativePath(name.c_str());
}
