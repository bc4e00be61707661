#include "test_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <sys/wait.h>
#endif

#ifdef _WIN32
namespace {
FARPROC wineExport(const char* name) { return GetProcAddress(GetModuleHandleA("ntdll.dll"), name); }
}  // namespace
#endif

int runShell(const std::string& command)
{
#ifdef _WIN32
    // Wine's CreateProcess starts a Unix program detached, with no handle to
    // wait on or exit code to read; its ntdll's own spawn waits and returns
    // the exit status (or an NTSTATUS when the program could not start).
    using unix_spawn = LONG(WINAPI*)(char* const* argv, int wait);
    const auto spawn = reinterpret_cast<unix_spawn>(wineExport("__wine_unix_spawnvp"));
    if (!spawn)
        return -1;
    std::string shell = "/bin/sh", option = "-c", text = command;
    char* const argv[] = {&shell[0], &option[0], &text[0], nullptr};
    const LONG status = spawn(argv, 1);
    return status >= 0 && status < 256 ? static_cast<int>(status) : -1;
#else
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

bool underWine()
{
#ifdef _WIN32
    return wineExport("wine_get_version") != nullptr;
#else
    return false;
#endif
}
