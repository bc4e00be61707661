/*
 * Turns a Windows error code into the system's message text. FormatMessage allocates the buffer
 * and it is freed here, trailing line ends and spaces are trimmed, and a hex form of the code is
 * used when no text results.
 */
#include "windows_error_text.h"

#include <cstdio>

std::string windowsErrorText(DWORD code)
{
    if (code == 0)
        return "";
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string worded;
    if (length > 0 && text)
        worded.assign(text, length);
    if (text)
        LocalFree(text);
    // Strips the CR, LF and spaces that can end the system text.
    while (!worded.empty() && (worded.back() == '\n' || worded.back() == '\r' || worded.back() == ' '))
        worded.pop_back();
    if (worded.empty()) {
        char hex[32];
        // This is also reached when FormatMessage fails; %08lX pads the code, so 0x1F becomes
        // "error 0x0000001F".
        std::snprintf(hex, sizeof hex, "error 0x%08lX", static_cast<unsigned long>(code));
        worded = hex;
    }
    return worded;
}
